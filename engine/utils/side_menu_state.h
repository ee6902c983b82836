#pragma once

#include "engine/model/department.h"
#include "engine/model/page.h"
#include "engine/model/role.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// An entry of the side menu: one opens a page, the others are the optical
// inventory group and the department switch.
struct SideMenuEntry {
    QString name;             // its object name
    std::optional<Page> page; // the page it opens; absent for the group and the switch
};

// What the side menu may offer a user, as names of its entries in menu order.
// Entries that open a page are "menu_<page number>", in the pages' menu places;
// the optical inventory group "menu_inventory" stands before the first page of
// the group, the department switch "menu_switch" last. "Logout" is always there
// and not part of the list.
struct SideMenuRules {
    // Every entry, shown or not, in menu order.
    static QList<SideMenuEntry> entries();
    // Administrators, and users with a branch in either department.
    static bool hasAccess(Role role, const QStringList &dental, const QStringList &optical);
    // Administrators, and users with branches in both departments.
    static bool canSwitch(Role role, const QStringList &dental, const QStringList &optical);
    // `department` absent: a stored text that names neither department.
    static QStringList visibleEntries(Role role, std::optional<Department> department, bool hasAccess, bool canSwitch,
                                      bool inventoryExpanded);
    // The department the switch leads to: from any but the dental one, the dental one.
    static Department switchTarget(std::optional<Department> department);
    // The name of the entry that opens `page`.
    static QString pageEntry(Page page);
};

// The side menu's own values, read from the preferences store when the menu is
// made. An absent or unknown role reads as Role::None, an absent or unknown
// department ("None" for an account without branches) as absent, an absent
// list as empty.
struct SideMenuState {
    Role role = Role::None;
    std::optional<Department> department;
    bool hasAccess = false;
    bool inventoryExpanded = false;

    static SideMenuState fromPreferences();
    // Stored permission lists, read afresh each time the menu is drawn.
    static bool canSwitchNow(Role role);
};

} // namespace velmora
