#pragma once

#include <QString>

namespace velmora {

// Texts that stand for a choice, never for a branch: the patient list's "All"
// (every branch, for an administrator) and "Branch", the choice not made yet.
// "Branch" stands first in a branch dropdown and is told by that position, not
// by its text: a branch that already bears the name stays choosable.
inline const QString kAllBranchesChoice = QStringLiteral("All");
inline const QString kNoBranchChoice = QStringLiteral("Branch");

// Whether `name` (trimmed) may not name a branch. Compared without letter
// case, as the database compares branch names.
inline bool isReservedBranchName(const QString &name) {
    const QString trimmed = name.trimmed();
    return trimmed.compare(kAllBranchesChoice, Qt::CaseInsensitive) == 0 ||
           trimmed.compare(kNoBranchChoice, Qt::CaseInsensitive) == 0;
}

} // namespace velmora
