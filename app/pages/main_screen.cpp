/*
 * Holds the signed-in layout: a side menu fixed at 220 px and, to its right, the single widget of
 * the selected Page. Every selection goes through changePage, which updates MainScreenState, then
 * the menu's highlight, and then showPage. showPage drops the old page and builds a fresh one with
 * buildPage and the state's page key. showPatientList finds the main screen nearest the top of the
 * navigator and pops what lies above it, or starts a new main screen when there is none.
 */
#include "app/pages/main_screen.h"

#include "app/pages/all_patients.h"
#include "app/pages/app_users.h"
#include "app/pages/branches.h"
#include "app/pages/home_page.h"
#include "app/pages/inventory/inventory_dental.h"
#include "app/pages/inventory/inventory_frames.h"
#include "app/pages/inventory/inventory_lenses.h"
#include "app/pages/new_patient.h"
#include "app/pages/reports/expenses.h"
#include "app/pages/reports/financials/financials.h"
#include "app/pages/reports/patients_today/patients_today.h"
#include "app/pages/reports/sales_today/sales_today.h"
#include "app/utils/navigator.h"
#include "app/utils/side_menu.h"

#include <QHBoxLayout>

namespace velmora {

MainScreen::MainScreen(QWidget *parent, Page page) : QWidget(parent) {
    setObjectName(QStringLiteral("mainScreen"));
    // Set before the side menu is built, so the menu starts with this page selected.
    _state.selected = page;
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _sideMenu = new SideMenu(
        _state.selected, [this](Page chosen) { changePage(chosen); }, this);
    _sideMenu->setFixedWidth(220);
    _row->addWidget(_sideMenu);
    showPage();
}

QWidget *MainScreen::buildPage(Page page, const QString &key) {
    // The screen of each page of the registry (model/page.h); the switch names
    // every page, so a page added there without its screen draws a warning.
    QWidget *built = nullptr;
    switch (page) {
    case Page::Home: built = new HomePage; break;
    case Page::AllPatients: built = new AllPatients; break;
    case Page::PatientsToday: built = new PatientsToday; break;
    case Page::NewPatient: built = new NewPatient; break;
    case Page::InventoryDental: built = new InventoryDental; break;
    case Page::Frames: built = new InventoryFrames; break;
    case Page::Lenses: built = new InventoryLenses; break;
    case Page::Branches: built = new Branches; break;
    case Page::Sales: built = new SalesToday; break;
    case Page::Expenses: built = new Expenses; break;
    case Page::Financials: built = new Financials; break;
    case Page::Users: built = new AppUsers; break;
    }
    // A Page value outside the cases above leaves `built` null, and it falls back to the welcome
    // page.
    if (!built) // a number that names no page: the welcome page
        built = new HomePage;
    built->setProperty("pageKey", key);
    return built;
}

void MainScreen::showPatientList(Navigator &nav) {
    MainScreen *main = nullptr;
    // Walks from the top of the stack down, so the nearest main screen wins.
    for (int i = nav.count() - 1; i >= 0 && !main; --i)
        main = qobject_cast<MainScreen *>(nav.widget(i));
    if (!main) {
        nav.replaceAll(new MainScreen(nullptr, Page::AllPatients));
        return;
    }
    // Pops until `main` is on top; the loop also stops if the stack runs empty.
    while (nav.top() && nav.top() != main)
        nav.pop();
    main->changePage(Page::AllPatients);
}

void MainScreen::changePage(Page page) {
    _state.changePage(page);
    _sideMenu->setSelected(page);
    showPage();
}

void MainScreen::showPage() {
    // _page is a QPointer, so it is null on the first call and after the old page has been
    // deleted.
    if (_page) {
        // The page before goes; it may be the sender of the selection, so later.
        _row->removeWidget(_page);
        _page->hide();
        // Deleted later rather than at once, because the old page may still be running the code
        // that asked for the change.
        _page->deleteLater();
    }
    _page = buildPage(_state.selected, _state.pageKey());
    // Stretch 1 gives the page all the width the menu leaves.
    _row->addWidget(_page, 1);
}

} // namespace velmora
