#include "engine/pages/branch_names.h"

#include "engine/infra/mysql_service.h"

namespace velmora {

QCoro::Task<std::optional<QStringList>> readBranchNames() {
    QStringList names;
    try {
        const QueryResult result =
            co_await MySQLService::instance().execute(QStringLiteral("SELECT branch FROM branches"));
        for (const QueryRow &row : result.rows)
            if (const SqlText &b = row.value(QStringLiteral("branch")))
                names << *b;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    co_return names;
}

QCoro::Task<QStringList> readBranchRows() {
    const QueryResult result = co_await MySQLService::instance().execute(QStringLiteral("SELECT * FROM branches;"));
    QStringList names;
    for (const QueryRow &row : result.rows)
        names.append(row.text(QStringLiteral("branch")));
    co_return names;
}

} // namespace velmora
