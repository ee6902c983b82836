#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// What an account may do. Stored as text in users.role; a text that names no
// role (an empty or foreign value) reads as Role::None and grants nothing.
enum class Role { None, Doctor, Receptionist, Supervisor, BranchHead, Admin };

// "Doctor", "Receptionist", "Supervisor", "Branch Head", "Admin"; empty for None.
QString roleText(Role role);
Role roleFromText(const QString &text);

} // namespace velmora
