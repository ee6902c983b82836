/*
 * Maps each role to its stored text and back. roleFromText compares against roleText for each of
 * the five named roles, so the two directions always agree.
 */
#include "engine/model/role.h"

namespace velmora {

QString roleText(Role role) {
    switch (role) {
    case Role::Doctor: return QStringLiteral("Doctor");
    case Role::Receptionist: return QStringLiteral("Receptionist");
    case Role::Supervisor: return QStringLiteral("Supervisor");
    case Role::BranchHead: return QStringLiteral("Branch Head");
    case Role::Admin: return QStringLiteral("Admin");
    case Role::None: break;
    }
    // None, or any value outside the enum, gives an empty text.
    return {};
}

Role roleFromText(const QString &text) {
    for (Role role : {Role::Doctor, Role::Receptionist, Role::Supervisor, Role::BranchHead, Role::Admin})
        if (text == roleText(role))
            return role;
    return Role::None;
}

} // namespace velmora
