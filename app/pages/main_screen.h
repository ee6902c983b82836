#pragma once

#include "engine/pages/main_screen_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace velmora {

class Navigator;
class SideMenu;

// From sign-in to log-out: the side menu on the left and one page beside it.
// Every selection, of the page shown too, makes the page anew so it loads again.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    // `page`: the page shown first (the welcome page by default).
    explicit MainScreen(QWidget *parent = nullptr, Page page = Page::Home);

    // The patient list as the main screen's own page, with the side menu: the
    // main screen under every screen opened over it comes back (a new one when
    // there is none), so the user is never left on a list without the menu and
    // Logout. The navigator's route to the patient list (Navigator::setPatientList).
    static void showPatientList(Navigator &nav);

    const MainScreenState &state() const { return _state; }
    SideMenu *sideMenu() const { return _sideMenu; }
    QWidget *currentPage() const { return _page; }

    void changePage(Page page);
    // The page for `page`, its property "pageKey" set to `key`.
    static QWidget *buildPage(Page page, const QString &key);

private:
    void showPage();

    MainScreenState _state;
    SideMenu *_sideMenu = nullptr;
    QHBoxLayout *_row = nullptr;
    QPointer<QWidget> _page;
};

} // namespace velmora
