#pragma once

#include <QString>

namespace velmora {

// Texts that stand for a choice, never for a branch: the patient list's "All"
// (every branch, for an administrator) and "Branch", the choice not made yet.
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
