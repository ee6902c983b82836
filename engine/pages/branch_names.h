#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <optional>

namespace velmora {

// The names in the branches table, in the order the server sends them (rows
// without a name left out); absent when the server refuses. The registration's
// and the patient list's branch choices are made from them.
QCoro::Task<std::optional<QStringList>> readBranchNames();

// The `branch` of every row of "SELECT * FROM branches;", in the order the
// server sends them (a NULL as an empty text): the branch lists of the
// expense book and the financial summary. A failure passes to the caller.
QCoro::Task<QStringList> readBranchRows();

} // namespace velmora
