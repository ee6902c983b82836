#include "utils/side_menu_state.h"

#include "utils/shared_pref/preferences.h"

namespace velmora {

bool SideMenuRules::hasAccess(Role role, const QStringList &dental, const QStringList &optical) {
    return role == Role::Admin || !dental.isEmpty() || !optical.isEmpty();
}

bool SideMenuRules::canSwitch(Role role, const QStringList &dental, const QStringList &optical) {
    return role == Role::Admin || (!dental.isEmpty() && !optical.isEmpty());
}

QString SideMenuRules::pageEntry(Page page) { return QStringLiteral("menu_%1").arg(pageIndex(page)); }

Department SideMenuRules::switchTarget(std::optional<Department> department) {
    return department == Department::Dental ? Department::Optical : Department::Dental;
}

QStringList SideMenuRules::visibleEntries(Role role, std::optional<Department> department, bool hasAccess,
                                          bool canSwitch, bool inventoryExpanded) {
    const bool admin = role == Role::Admin;
    const bool branchHead = role == Role::BranchHead;
    QStringList out{pageEntry(Page::Home)};
    if (hasAccess)
        out << pageEntry(Page::AllPatients) << pageEntry(Page::PatientsToday) << pageEntry(Page::NewPatient);
    if (department == Department::Dental && (admin || role == Role::Supervisor))
        out << pageEntry(Page::InventoryDental);
    if (department == Department::Optical && hasAccess)
        out << QStringLiteral("menu_inventory");
    if (inventoryExpanded && hasAccess)
        out << pageEntry(Page::Frames) << pageEntry(Page::Lenses);
    if (admin && hasAccess)
        out << pageEntry(Page::Branches);
    if ((admin || branchHead) && hasAccess)
        out << pageEntry(Page::Sales);
    if (hasAccess && (admin || role == Role::Receptionist || role == Role::Supervisor || branchHead))
        out << pageEntry(Page::Expenses);
    if ((admin || branchHead) && hasAccess)
        out << pageEntry(Page::Financials);
    if (hasAccess)
        out << pageEntry(Page::Users);
    if (canSwitch)
        out << QStringLiteral("menu_switch");
    return out;
}

SideMenuState SideMenuState::fromPreferences() {
    const Preferences &store = Preferences::store();
    SideMenuState s;
    s.role = roleFromText(store.text(QStringLiteral("role")).value_or(QString()));
    s.department = departmentFromText(store.text(QStringLiteral("department")).value_or(QString()));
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
