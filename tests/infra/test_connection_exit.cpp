// The end of the process: connection threads are joined, not left running
// into the TLS library's clean-up.
#include "engine/infra/db_connection.h"
#include "engine/infra/mysql_service.h"
#include "tests/support/db_fixture.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestConnectionExit : public QObject {
    Q_OBJECT
private slots:
    void threadsJoinedEvenMidStatement() {
        TestDatabase db(QStringLiteral("exit"));
        MySQLService idle(db.settings()), busy(db.settings());
        await(idle.execute(QStringLiteral("SELECT 1")));
        await(busy.execute(QStringLiteral("SELECT 1")));
        QVERIFY(DbConnection::liveThreads() >= 2);
        // One connection blocked in a long statement, one idle.
        auto sleeping = busy.execute(QStringLiteral("SELECT SLEEP(60)"));
        QTRY_COMPARE_WITH_TIMEOUT(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                               "WHERE ID = %1 AND INFO LIKE 'SELECT SLEEP%'")
                                                    .arg(busy.currentThreadId())),
                                  QStringLiteral("1"), 5000);

        QCOMPARE(DbConnection::shutDownAll(), 0); // every thread ended and joined
        QCOMPARE(DbConnection::liveThreads(), 0);

        // Nothing opens any more, and saying so is an ordinary failure.
        MySQLService late(db.settings());
        bool refused = false;
        try {
            await(late.execute(QStringLiteral("SELECT 1")));
        } catch (const DbError &e) {
            refused = e.message().contains(QLatin1String("ending"));
        }
        QVERIFY(refused);
        adminQuery(QStringLiteral("KILL %1").arg(busy.currentThreadId()));
    }
};

QTEST_GUILESS_MAIN(TestConnectionExit)
#include "test_connection_exit.moc"
