#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// Texts that stand for a choice, never for a branch: the patient list's "All"
// (every branch, for an administrator) and "Branch", the choice not made yet.
// "Branch" stands first in a branch dropdown and is told by that position, not
// by its text: a branch that already bears the name stays choosable.
inline const QString kAllBranchesChoice = QStringLiteral("All");
inline const QString kNoBranchChoice = QStringLiteral("Branch");
// The choice not made yet of the expense book and the financial summary, told
// by its position in the same way.
inline const QString kSelectBranchChoice = QStringLiteral("Select Branch");

// Whether `name` (trimmed) may not name a branch. Compared without letter
// case, as the database compares branch names.
inline bool isReservedBranchName(const QString &name) {
    const QString trimmed = name.trimmed();
    return trimmed.compare(kAllBranchesChoice, Qt::CaseInsensitive) == 0 ||
           trimmed.compare(kNoBranchChoice, Qt::CaseInsensitive) == 0;
}

// A branch dropdown's choices are its placeholder, then the branches. The
// place that shows `branch`: the placeholder's for an empty one, else the
// branch's own, looked for after the placeholder (so a branch bearing the
// placeholder's text is shown as itself); -1 when it is not offered.
inline int choiceOfBranch(const QStringList &choices, const QString &branch) {
    if (branch.isEmpty())
        return choices.isEmpty() ? -1 : 0;
    return int(choices.indexOf(branch, 1));
}

} // namespace velmora
