#include "pages/main_screen.h"

#include "pages/all_patients.h"
#include "pages/app_users.h"
#include "pages/branches.h"
#include "pages/expenses.h"
#include "pages/financials/financials.h"
#include "pages/patients_today/patients_today.h"
#include "pages/sales_today/sales_today.h"
#include "pages/home_page.h"
#include "pages/inventory/inventory_dental.h"
#include "pages/inventory/inventory_frames.h"
#include "pages/inventory/inventory_lenses.h"
#include "pages/new_patient.h"
#include "utils/navigator.h"
#include "utils/side_menu.h"

#include <QHBoxLayout>

namespace velmora {

QString MainScreenState::pagePrefix(int index) {
    switch (index) {
    case 1: return QStringLiteral("allpx_");
    case 2: return QStringLiteral("pxtoday_");
    case 3: return QStringLiteral("newpx_");
    case 4: return QStringLiteral("invD_");
    case 5: return QStringLiteral("frames_");
    case 6: return QStringLiteral("lenses_");
    case 7: return QStringLiteral("branches_");
    case 8: return QStringLiteral("sales_");
    case 9: return QStringLiteral("expenses_");
    case 10: return QStringLiteral("financials_");
    case 11: return QStringLiteral("users_");
    default: return QStringLiteral("home_");
    }
}

MainScreen::MainScreen(QWidget *parent, int page) : QWidget(parent) {
    setObjectName(QStringLiteral("mainScreen"));
    _state.selectedIndex = page;
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _sideMenu = new SideMenu(_state.selectedIndex, [this](int index) { changePage(index); }, this);
    _sideMenu->setFixedWidth(220);
    _row->addWidget(_sideMenu);
    showPage();
}

QWidget *MainScreen::buildPage(int index, const QString &key) {
    QWidget *page = nullptr;
    switch (index) {
    case 1:
        page = new AllPatients;
        break;
    case 3:
        page = new NewPatient;
        break;
    case 4:
        page = new InventoryDental;
        break;
    case 5:
        page = new InventoryFrames;
        break;
    case 6:
        page = new InventoryLenses;
        break;
    case 7:
        page = new Branches;
        break;
    case 11:
        page = new AppUsers;
        break;
    case 2:
        page = new PatientsToday;
        break;
    case 8:
        page = new SalesToday;
        break;
    case 9:
        page = new Expenses;
        break;
    case 10:
        page = new Financials;
        break;
    // The pages still to come (2 patients today, 4 dental supplies, 5 frames,
    // 6 lenses, 8 sales, 9 expenses, 10 financial summary) show the welcome page.
    case 0:
    default:
        page = new HomePage;
        break;
    }
    page->setProperty("pageKey", key);
    return page;
}

MainScreen *MainScreen::showPatientList() {
    Navigator *nav = Navigator::instance();
    if (!nav)
        return nullptr;
    MainScreen *main = nullptr;
    for (int i = nav->count() - 1; i >= 0 && !main; --i)
        main = qobject_cast<MainScreen *>(nav->widget(i));
    if (!main) {
        main = new MainScreen(nullptr, 1);
        nav->replaceAll(main);
        return main;
    }
    while (nav->top() && nav->top() != main)
        nav->pop();
    main->changePage(1);
    return main;
}

void MainScreen::changePage(int index) {
    _state.changePage(index);
    _sideMenu->setSelectedIndex(index);
    showPage();
}

void MainScreen::showPage() {
    if (_page) {
        // The page before goes; it may be the sender of the selection, so later.
        _row->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
    }
    _page = buildPage(_state.selectedIndex, _state.pageKey());
    _row->addWidget(_page, 1);
}

} // namespace velmora
