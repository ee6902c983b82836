#pragma once

#include "engine/model/page.h"

#include <QString>

namespace velmora {

// The main screen's own values: the page shown and how many selections were made.
struct MainScreenState {
    Page selected = Page::Home;
    int refreshCounter = 0;

    // Every selection counts, of the page shown too: the page is made anew.
    void changePage(Page page);
    // The key the page built for the last selection carries ("allpx_3").
    QString pageKey() const;
};

} // namespace velmora
