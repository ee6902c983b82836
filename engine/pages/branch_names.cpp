/*
 * Reads the branch names from the branches table in two ways: readBranchNames catches a failure
 * and returns it as the text staff are shown, with no list, while readBranchRows lets the failure
 * pass to its caller.
 */
#include "engine/pages/branch_names.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/texts/messages.h"

namespace velmora {

QCoro::Task<BranchNames> readBranchNames() {
    QStringList names;
    try {
        const QueryResult result =
            co_await MySQLService::instance().execute(QStringLiteral("SELECT branch FROM branches"));
        // Unlike readBranchRows, the count here can fall below the number of rows returned, since
        // a skipped row adds nothing.
        for (const QueryRow &row : result.rows)
            if (const SqlText &b = row.value(QStringLiteral("branch")))
                names << *b;
    } catch (const std::exception &e) {
        co_return BranchNames{std::nullopt, readFailureText(e, messages::genericError())};
    }
    co_return BranchNames{names, QString()};
}

QCoro::Task<QStringList> readBranchRows() {
    const QueryResult result = co_await MySQLService::instance().execute(QStringLiteral("SELECT * FROM branches;"));
    QStringList names;
    for (const QueryRow &row : result.rows)
        names.append(row.text(QStringLiteral("branch")));
    co_return names;
}

} // namespace velmora
