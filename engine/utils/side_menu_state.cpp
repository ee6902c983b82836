/*
 * Decides which side-menu entries a user may see and builds the menu's starting values from the
 * preferences store. entries() lays out every entry in menu order. visibleEntries() walks that
 * list and applies one rule per kind of entry: page, inventory group or switch. fromPreferences()
 * reads role, department and both permission lists once, while canSwitchNow() rereads the lists on
 * every call.
 */
#include "engine/utils/side_menu_state.h"

#include "engine/utils/shared_pref/preferences.h"

namespace velmora {

bool SideMenuRules::hasAccess(Role role, const QStringList &dental, const QStringList &optical) {
    // A non-administrator with one dental branch and no optical ones passes here.
    return role == Role::Admin || !dental.isEmpty() || !optical.isEmpty();
}

bool SideMenuRules::canSwitch(Role role, const QStringList &dental, const QStringList &optical) {
    // Both lists must be non-empty, so a user with only dental branches has access but cannot
    // switch.
    return role == Role::Admin || (!dental.isEmpty() && !optical.isEmpty());
}

QString SideMenuRules::pageEntry(Page page) { return QStringLiteral("menu_%1").arg(pageIndex(page)); }

Department SideMenuRules::switchTarget(std::optional<Department> department) {
    // Only Dental leads to Optical; Optical and an absent department both lead to Dental.
    return department == Department::Dental ? Department::Optical : Department::Dental;
}

QList<SideMenuEntry> SideMenuRules::entries() {
    QList<SideMenuEntry> out;
    // Makes sure the group header is added just once, before the first page of the group, even if
    // later group pages follow other pages.
    bool group = false;
    for (const PageRow &r : pagesInMenu()) {
        if (r.group == MenuGroup::OpticalInventory && !group) {
            out << SideMenuEntry{QStringLiteral("menu_inventory"), std::nullopt};
            group = true;
        }
        out << SideMenuEntry{pageEntry(r.page), r.page};
    }
    // The switch always comes last, after every page.
    out << SideMenuEntry{QStringLiteral("menu_switch"), std::nullopt};
    return out;
}

QStringList SideMenuRules::visibleEntries(Role role, std::optional<Department> department, bool hasAccess,
                                          bool canSwitch, bool inventoryExpanded) {
    QStringList out;
    for (const SideMenuEntry &e : entries()) {
        bool shown = false;
        // An entry without a page is either the inventory header or the switch, so the last branch
        // covers the switch.
        if (e.page)
            shown = pageRow(*e.page).shownTo(role, department, hasAccess, inventoryExpanded);
        else if (e.name == QLatin1String("menu_inventory"))
            shown = department == Department::Optical && hasAccess;
        else
            shown = canSwitch;
        if (shown)
            out << e.name;
    }
    return out;
}

SideMenuState SideMenuState::fromPreferences() {
    const Preferences &store = Preferences::store();
    SideMenuState s;
    s.role = roleFromText(store.text(QStringLiteral("role")).value_or(QString()));
    s.department = departmentFromText(store.text(QStringLiteral("department")).value_or(QString()));
    // Only access is stored here; switching is decided later by canSwitchNow from the lists as
    // they are then.
    s.hasAccess =
        SideMenuRules::hasAccess(s.role, store.list(QStringLiteral("dentalPermissions")).value_or(QStringList()),
                                 store.list(QStringLiteral("opticalPermissions")).value_or(QStringList()));
    return s;
}

bool SideMenuState::canSwitchNow(Role role) {
    const Preferences &store = Preferences::store();
    return SideMenuRules::canSwitch(role, store.list(QStringLiteral("dentalPermissions")).value_or(QStringList()),
                                    store.list(QStringLiteral("opticalPermissions")).value_or(QStringList()));
}

} // namespace velmora
