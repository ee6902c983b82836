/*
 * Keeps the page shown and a selection count; together they form the page's key.
 */
#include "engine/pages/main_screen_state.h"

namespace velmora {

void MainScreenState::changePage(Page page) {
    selected = page;
    ++refreshCounter;
}

QString MainScreenState::pageKey() const { return pageKeyPrefix(selected) + QString::number(refreshCounter); }

} // namespace velmora
