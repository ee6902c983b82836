/*
 * Holds the one table of main screen pages and the lookups over it. pageRows() builds the table
 * once as a function-local static. pageRow, pageFromIndex and pageKeyPrefix search it linearly,
 * and pagesInMenu returns a copy ordered by menu place. shownTo decides visibility from a row's
 * fields through a chain of checks, each of which can only hide the entry.
 */
#include "engine/model/page.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velmora {

bool PageRow::shownTo(Role role, std::optional<Department> userDepartment, bool hasAccess,
                      bool inventoryExpanded) const {
    // Access comes first: a row that needs access stays hidden whatever the role.
    if (needsAccess && !hasAccess)
        return false;
    if (!roles.isEmpty() && !roles.contains(role))
        return false;
    // A row without a department skips this check. A row with one hides the entry from users whose
    // department differs, and from users with no department.
    if (department && userDepartment != department)
        return false;
    // Optical inventory rows show only while that group is open; every Top row passes.
    return group != MenuGroup::OpticalInventory || inventoryExpanded;
}

const QList<PageRow> &pageRows() {
    using R = Role;
    using G = MenuGroup;
    // The empty optional passed for rows that users of either department see.
    const std::optional<Department> either;
    auto row = [](Page page, const char *text, const char *prefix, const char *icon, QList<Role> roles,
                  std::optional<Department> department, bool needsAccess, MenuGroup group, int place) {
        return PageRow{page,
                       QString::fromLatin1(text),
                       QString::fromLatin1(prefix),
                       QString::fromLatin1(icon),
                       std::move(roles),
                       department,
                       needsAccess,
                       group,
                       place};
    };
    // An empty role list lets every role through shownTo.
    const QList<Role> everyone;
    const QList<Role> reports{R::Admin, R::BranchHead};
    // Built once on first call. Pages must be distinct, since pageRow and pageFromIndex return the
    // first match. The places here equal the page numbers.
    static const QList<PageRow> rows{
        row(Page::Home, "Home", "home_", "home", everyone, either, false, G::Top, 0),
        row(Page::AllPatients, "All Patients", "allpx_", "group", everyone, either, true, G::Top, 1),
        row(Page::PatientsToday, "Patients Today", "pxtoday_", "group", everyone, either, true, G::Top, 2),
        row(Page::NewPatient, "New Patient", "newpx_", "person_add", everyone, either, true, G::Top, 3),
        row(Page::InventoryDental, "Inventory", "invD_", "inventory", {R::Admin, R::Supervisor}, Department::Dental,
            false, G::Top, 4),
        row(Page::Frames, "Frames", "frames_", "arrow", everyone, either, true, G::OpticalInventory, 5),
        row(Page::Lenses, "Lenses", "lenses_", "arrow", everyone, either, true, G::OpticalInventory, 6),
        row(Page::Branches, "Branches", "branches_", "village", {R::Admin}, either, true, G::Top, 7),
        row(Page::Sales, "Sales", "sales_", "money", reports, either, true, G::Top, 8),
        row(Page::Expenses, "Expenses", "expenses_", "wallet",
            {R::Admin, R::Receptionist, R::Supervisor, R::BranchHead}, either, true, G::Top, 9),
        row(Page::Financials, "Financials", "financials_", "chart", reports, either, true, G::Top, 10),
        row(Page::Users, "Users", "users_", "account", everyone, either, true, G::Top, 11),
    };
    return rows;
}

const PageRow &pageRow(Page page) {
    const QList<PageRow> &rows = pageRows();
    const auto it = std::find_if(rows.cbegin(), rows.cend(), [page](const PageRow &r) { return r.page == page; });
    // Throws rather than return a default, because the caller receives a reference into the table.
    if (it == rows.cend())
        throw std::logic_error("no row for page " + std::to_string(pageIndex(page)) + " in the registry");
    return *it;
}

QList<PageRow> pagesInMenu() {
    QList<PageRow> rows = pageRows();
    // stable_sort keeps registry order among rows that share a place.
    std::stable_sort(rows.begin(), rows.end(), [](const PageRow &a, const PageRow &b) { return a.place < b.place; });
    return rows;
}

std::optional<Page> pageFromIndex(int index) {
    // A number that has no row, such as one read from stale preferences, gives nullopt instead of
    // an unchecked enum cast.
    for (const PageRow &r : pageRows())
        if (pageIndex(r.page) == index)
            return r.page;
    return std::nullopt;
}

QString pageKeyPrefix(Page page) { return pageRow(page).keyPrefix; }

} // namespace velmora
