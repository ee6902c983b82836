#pragma once

#include "engine/model/department.h"
#include "engine/model/role.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// The main screen's pages. The numbers are the ones remembered in the
// preferences ("page") and must not change.
enum class Page {
    Home = 0,
    AllPatients = 1,
    PatientsToday = 2,
    NewPatient = 3,
    InventoryDental = 4,
    Frames = 5,
    Lenses = 6,
    Branches = 7,
    Sales = 8,
    Expenses = 9,
    Financials = 10,
    Users = 11,
};

// Where a page's entry stands in the side menu.
enum class MenuGroup {
    Top,              // an entry of its own
    OpticalInventory, // under the optical "Inventory" group: indented, shown while the group is open
};

// One page of the main screen, as the side menu, the main screen and the tests
// know it. The screen that shows it is made by MainScreen::buildPage, whose
// switch names every page.
struct PageRow {
    // Its number, remembered in the preferences.
    Page page;
    // Its side menu entry's text ("All Patients").
    QString text;
    // The prefix of the key each built page carries ("allpx_"), so that a page
    // rebuilt for the same choice is told from the one before.
    QString keyPrefix;
    // Its entry's picture, by name ("group").
    QString icon;
    // The roles that see its entry; empty: every role.
    QList<Role> roles;
    // The department whose users see it; absent: either.
    std::optional<Department> department;
    // Seen only with access: an administrator, or a branch in either department.
    bool needsAccess = true;
    MenuGroup group = MenuGroup::Top;
    // Its position in the side menu.
    int place = 0;

    // Whether a user of `role` in `department` sees the entry; `inventoryExpanded`:
    // the optical inventory group is open.
    bool shownTo(Role role, std::optional<Department> department, bool hasAccess, bool inventoryExpanded) const;
};

// Every page, by number.
const QList<PageRow> &pageRows();
// The row of `page`; throws std::logic_error when the registry has none.
const PageRow &pageRow(Page page);
// The pages in the order of their side menu entries.
QList<PageRow> pagesInMenu();

constexpr int pageIndex(Page page) { return static_cast<int>(page); }
// The page a remembered number stands for; absent for a number that names none.
std::optional<Page> pageFromIndex(int index);
// The prefix of the key each built page carries ("allpx_").
QString pageKeyPrefix(Page page);

} // namespace velmora
