#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// The names in the branches table, in the order the server sends them (rows
// without a name left out), or, when the server refuses, what staff are told
// of it. The registration's and the patient list's branch choices are made
// from them.
struct BranchNames {
    std::optional<QStringList> names;
    QString failure; // empty when read
};
QCoro::Task<BranchNames> readBranchNames();

// The `branch` of every row of "SELECT * FROM branches;", in the order the
// server sends them (a NULL as an empty text): the branch lists of the
// expense book and the financial summary. A failure passes to the caller.
QCoro::Task<QStringList> readBranchRows();

} // namespace velmora
