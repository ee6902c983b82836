#pragma once
// What the server says about sessions held up by another's locks.

#include "support/db_fixture.h"

namespace velmora::test {

// How many sessions on `db` wait now for a row lock another transaction holds.
inline int lockWaiters(const TestDatabase &db) {
    return db
        .adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX t JOIN "
                                   "information_schema.PROCESSLIST p ON p.ID = t.trx_mysql_thread_id "
                                   "WHERE t.trx_state = 'LOCK WAIT' AND p.DB = %1")
                        .arg(sqlText(db.name())))
        .toInt();
}

} // namespace velmora::test
