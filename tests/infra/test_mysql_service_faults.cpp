// The database service with its connection cut or stalled by a proxy on
// loopback, against the real TLS server.
#include "engine/infra/mysql_service.h"
#include "tests/support/db_fixture.h"
#include "tests/support/fault_proxy.h"

#include <QElapsedTimer>
#include <QTest>
#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

const char *kScratch = "CREATE TABLE scratch (id INT AUTO_INCREMENT PRIMARY KEY, i BIGINT) ENGINE=InnoDB;"
                       "INSERT INTO scratch (i) VALUES (0);";

// Inserts one row, then lets `atCommit` act on the proxy just before the COMMIT goes out.
QCoro::Task<void> insertThen(Transaction &tx, std::function<void()> atCommit) {
    co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (42)"));
    atCommit();
}

// Reads the scratch rows into `count`, then lets `atCommit` act on the proxy.
QCoro::Task<void> readThen(Transaction &tx, std::shared_ptr<QString> count, std::function<void()> atCommit) {
    const QueryResult rows = co_await tx.execute(QStringLiteral("SELECT COUNT(*) FROM scratch"));
    *count = rows.first().at(0).value_or(QString());
    atCommit();
}

QCoro::Task<void> lockRowThenStall(Transaction &tx, FaultProxy *proxy) {
    co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = 1"));
    proxy->stallAll();
    co_await tx.execute(QStringLiteral("SELECT 1"));
}

// A loopback port on which nothing listens: a connection there is refused.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool running(const TestDatabase &db, unsigned long thread) {
    return db.adminValue(
               QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(thread)) !=
           QStringLiteral("0");
}

} // namespace

class TestMySQLServiceFaults : public QObject {
    Q_OBJECT
private slots:
    // The connector's own words for a lost connection do not always say
    // "connection": the numbers decide.
    void connectionErrorsByNumber_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<uint>("number");
        QTest::addColumn<bool>("lost");
        QTest::newRow("gone away") << "Server has gone away" << 2006u << true;
        QTest::newRow("lost") << "Lost connection to server during query" << 2013u << true;
        QTest::newRow("lost, extended") << "Lost server at 'handshake: reading initial communication packet', "
                                           "system error: 104"
                                        << 2055u << true;
        QTest::newRow("own time limit") << "Statement timeout: no answer" << 0u << true;
        QTest::newRow("syntax") << "You have an error in your SQL syntax" << 1064u << false;
        QTest::newRow("duplicate") << "Duplicate entry '1' for key 'PRIMARY'" << 1062u << false;
    }
    void connectionErrorsByNumber() {
        QFETCH(QString, message);
        QFETCH(uint, number);
        QFETCH(bool, lost);
        QCOMPARE(MySQLService::isConnectionError(message, number), lost);
    }

    // A read whose connection is cut under it is sent again on a new
    // connection; a write is not, and the service starts afresh.
    void cutUnderAStatement() {
        TestDatabase db(QStringLiteral("cut"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService service(throughProxy(db.settings(), proxy));
        await(service.execute(QStringLiteral("SELECT 1")));

        auto read = service.execute(QStringLiteral("SELECT SLEEP(0.8), 7 AS seven"));
        const unsigned long first = service.currentThreadId();
        QTRY_VERIFY_WITH_TIMEOUT(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                              "WHERE ID = %1 AND INFO LIKE 'SELECT SLEEP%'")
                                                   .arg(first)) == QStringLiteral("1"),
                                 5000);
        proxy.cutAll();
        QCOMPARE(*await(std::move(read)).first().value(QStringLiteral("seven")), QStringLiteral("7"));
        QVERIFY(service.currentThreadId() != first);

        auto write = service.execute(QStringLiteral("INSERT INTO scratch (i) SELECT 5 FROM (SELECT SLEEP(0.8)) AS s"));
        const unsigned long second = service.currentThreadId();
        QTRY_VERIFY_WITH_TIMEOUT(
            running(db, second) &&
                db.adminValue(
                    QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE "
                                   "'INSERT%'")
                        .arg(second)) == QStringLiteral("1"),
            5000);
        proxy.cutAll();
        bool failed = false;
        try {
            await(std::move(write));
        } catch (const DbError &e) {
            failed = MySQLService::isConnectionError(e.message(), e.errorNumber());
        }
        QVERIFY(failed);
        spin(1200);
        QVERIFY(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch WHERE i = 5")).toInt() <= 1);
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT 3"))).first().at(0), QStringLiteral("3"));
    }

    // A desk stalled inside a transaction: once its statement times out, its
    // server thread is ended, so the row it locked is free for the others at
    // once and nothing of it is kept.
    void stalledTransactionFreesItsLocks() {
        TestDatabase db(QStringLiteral("stall"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService stalled(throughProxy(db.settings(), proxy)), other(db.settings());
        stalled.limits().statementMs = 1500;
        await(stalled.execute(QStringLiteral("SELECT 1")));
        const unsigned long thread = stalled.currentThreadId();
        FaultProxy *p = &proxy;
        const QString error = errorOf(stalled.transaction([p](Transaction &tx) { return lockRowThenStall(tx, p); }));
        QVERIFY2(error.contains(QLatin1String("timeout"), Qt::CaseInsensitive), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(!running(db, thread), 2000);
        // The other desk's lock wait would otherwise run out.
        await(other.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")));
        QCOMPARE(await(other.execute(QStringLiteral("UPDATE scratch SET i = i + 10 WHERE id = 1"))).affectedRows,
                 quint64(1));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT i FROM scratch WHERE id = 1")), QStringLiteral("10"));
        proxy.resume();
    }

    // A desk whose network stalls in the middle of a unit, so that not even
    // a side connection gets through to end its server thread: it is told
    // when the action's time is up, not after a clean-up, and the server
    // ends the transaction it left open, so another desk gets the row within
    // the idle limit instead of the connection's ten minutes.
    void vanishedHolderFreesItsRows() {
        TestDatabase db(QStringLiteral("vanished"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService stalled(throughProxy(db.settings(), proxy)), other(db.settings());
        stalled.limits().actionMs = 2000;
        stalled.limits().connection.idleTransactionSeconds = 3;
        await(stalled.execute(QStringLiteral("SELECT 1")));
        FaultProxy *p = &proxy;
        QElapsedTimer told;
        told.start();
        const QString error = errorOf(stalled.transaction([p](Transaction &tx) -> QCoro::Task<void> {
            co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = 1"));
            p->delayNewConnections(std::chrono::minutes(5));
            p->stallAll();
            co_await tx.execute(QStringLiteral("SELECT 1"));
        }));
        QVERIFY2(MySQLService::isConnectionError(error), qPrintable(error));
        QVERIFY2(told.elapsed() < stalled.limits().actionMs + 750, qPrintable(QString::number(told.elapsed())));

        QElapsedTimer freed;
        freed.start();
        bool written = false;
        while (!written && freed.elapsed() < 20000) {
            try {
                await(other.write(QStringLiteral("UPDATE scratch SET i = i + 10 WHERE id = 1")));
                written = true;
            } catch (const DbError &e) {
                QVERIFY2(RerunPolicy::isHeldElsewhere(e.errorNumber()), qPrintable(e.message()));
            }
        }
        QVERIFY2(written, "the row stayed locked");
        QVERIFY2(freed.elapsed() < 12000, qPrintable(QString::number(freed.elapsed())));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT i FROM scratch WHERE id = 1")), QStringLiteral("10"));
        proxy.delayNewConnections({});
        proxy.resume();
    }

    // A connection that nothing answers (a stopped server, a node that is
    // down) is a certain answer: reads and writes alike say so at once
    // instead of trying again for the whole action.
    void refusedConnectionAnswersAtOnce_data() {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void refusedConnectionAnswersAtOnce() {
        QFETCH(bool, write);
        TestDatabase db(QStringLiteral("refused"));
        DbSettings settings = db.settings();
        settings.port = closedPort();
        MySQLService service(settings);
        QElapsedTimer t;
        t.start();
        QString error;
        try {
            if (write)
                await(service.write(QStringLiteral("INSERT INTO commitTokens(token, madeAt) VALUES('x', NOW())")));
            else
                await(service.execute(QStringLiteral("SELECT 1")));
        } catch (const DbError &e) {
            QVERIFY2(DbConnection::isRefusal(e.message(), e.errorNumber()), qPrintable(e.message()));
            error = e.message();
        }
        QVERIFY(!error.isEmpty());
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(service.connectionsMade() <= 3);
    }

    // The first action of a desk whose handshake took nearly all of the
    // action's time (a busy machine): its statements still get theirs.
    void firstActionBehindASlowHandshake_data() {
        QTest::addColumn<bool>("unit");
        QTest::newRow("unit") << true;
        QTest::newRow("read") << false;
    }
    void firstActionBehindASlowHandshake() {
        QFETCH(bool, unit);
        TestDatabase db(QStringLiteral("slowhandshake"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService service(throughProxy(db.settings(), proxy));
        service.limits().actionMs = 4000;
        service.limits().afterConnectMs = 2500;
        proxy.delayNewConnections(std::chrono::milliseconds(3000));
        // Each takes over a second of statements, more than the handshake leaves.
        if (unit) {
            const QString error = errorOf(service.transaction([](Transaction &tx) -> QCoro::Task<void> {
                for (int k = 0; k < 4; ++k)
                    co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 + SLEEP(0.3) WHERE id = 1"));
            }));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(db.adminValue(QStringLiteral("SELECT i FROM scratch WHERE id = 1")), QStringLiteral("4"));
        } else {
            auto result = std::make_shared<QueryResult>();
            const QString error = errorOf([](MySQLService &s, std::shared_ptr<QueryResult> out) -> QCoro::Task<void> {
                *out = co_await s.execute(QStringLiteral("SELECT SLEEP(1.2) + 7"));
            }(service, result));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(*result->first().at(0), QStringLiteral("7"));
        }
        QCOMPARE(service.connectionsMade(), 1);
    }

    // Every connection waits for a row lock for less than the client's own
    // statement limit, and ends when abandoned.
    void connectionLimits() {
        TestDatabase db(QStringLiteral("limits"));
        MySQLService service(db.settings());
        const QueryRow row =
            await(service.execute(
                      QStringLiteral("SELECT @@session.innodb_lock_wait_timeout AS w, @@session.wait_timeout AS idle, "
                                     "@@session.sql_mode AS mode")))
                .first();
        QVERIFY(row.value(QStringLiteral("w"))->toInt() * 1000 < service.limits().statementMs);
        QVERIFY(row.value(QStringLiteral("idle"))->toInt() * 1'000'000LL > service.limits().idleMicros);
        QVERIFY(row.value(QStringLiteral("idle"))->toInt() < 28800); // below the server's default
        // A transaction left idle ends a little after the action's time.
        const int idleTransaction =
            await(service.execute(QStringLiteral("SELECT @@session.idle_transaction_timeout"))).first().at(0)->toInt();
        QVERIFY(idleTransaction * 1000 > service.limits().actionMs);
        QVERIFY(idleTransaction * 1000 < service.limits().actionMs + 5000);
        QVERIFY(row.value(QStringLiteral("mode"))->contains(QLatin1String("STRICT_TRANS_TABLES")));
    }

    // A COMMIT whose answer is lost: the service finds out whether it
    // happened, reports that truthfully, and a held COMMIT can no longer
    // reach the server afterwards.
    void commitOutcomeSettled_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("COMMIT held back") << 0;
        QTest::newRow("answer held back") << 1;
        QTest::newRow("cut after COMMIT") << 2;
    }
    void commitOutcomeSettled() {
        QFETCH(int, fault);
        TestDatabase db(QStringLiteral("commit"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService service(throughProxy(db.settings(), proxy));
        service.limits().statementMs = 1500;
        FaultProxy *p = &proxy;
        const QString error = errorOf(service.transaction([p, fault](Transaction &tx) {
            return insertThen(tx, [p, fault] {
                if (fault == 0)
                    p->stallUpstream();
                else if (fault == 1)
                    p->stallRepliesAfterNextRequest();
                else
                    p->cutAfterNextRequest();
            });
        }));
        proxy.resume(); // whatever was held goes on now
        spin(500);
        const QString rows = db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch WHERE i = 42"));
        if (fault == 0) {
            QVERIFY(!error.isEmpty());
            QCOMPARE(rows, QStringLiteral("0"));
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error)); // the server did commit it
            QCOMPARE(rows, QStringLiteral("1"));
        }
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM commitTokens")),
                 QString::fromLatin1(fault == 0 ? "0" : "1"));
        // And the service goes on.
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT COUNT(*) FROM scratch"))).first().at(0),
                 QString::fromLatin1(fault == 0 ? "1" : "2"));
    }

    // A snapshot whose COMMIT never answers has settled nothing to settle: it
    // wrote nothing, no token either, and the rows it read stand at once,
    // without the time a write's settling takes; the service goes on.
    void snapshotSettlesNothing_data() {
        QTest::addColumn<bool>("cut");
        QTest::newRow("answer held back") << false;
        QTest::newRow("cut after COMMIT") << true;
    }
    void snapshotSettlesNothing() {
        QFETCH(bool, cut);
        TestDatabase db(QStringLiteral("snapshot"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService service(throughProxy(db.settings(), proxy));
        service.limits().statementMs = 1500;
        service.limits().settleMs = 30000;
        FaultProxy *p = &proxy;
        auto count = std::make_shared<QString>();
        QElapsedTimer took;
        took.start();
        const QString error = errorOf(service.snapshot([p, cut, count](Transaction &tx) {
            return readThen(tx, count, [p, cut] {
                if (cut)
                    p->cutAfterNextRequest();
                else
                    p->stallRepliesAfterNextRequest();
            });
        }));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(*count, QStringLiteral("1"));
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
        proxy.resume();
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM commitTokens")), QStringLiteral("0"));
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT COUNT(*) FROM scratch"))).first().at(0),
                 QStringLiteral("1"));
    }

    // A COMMIT whose answer is held until the action's time is up, while
    // new connections take longer than a moment to get through (a busy
    // network): settling it has time of its own, finds it stored and says
    // so, instead of "not confirmed".
    void commitHeldPastTheActionIsSettled() {
        TestDatabase db(QStringLiteral("late"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService service(throughProxy(db.settings(), proxy));
        service.limits().actionMs = 2500;
        await(service.execute(QStringLiteral("SELECT 1")));
        FaultProxy *p = &proxy;
        const QString error = errorOf(service.transaction([p](Transaction &tx) -> QCoro::Task<void> {
            co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) SELECT 42 FROM (SELECT SLEEP(1.5)) AS s"));
            p->stallRepliesAfterNextRequest();
            p->delayNewConnections(std::chrono::milliseconds(2000));
        }));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch WHERE i = 42")), QStringLiteral("1"));
        proxy.delayNewConnections({});
        proxy.resume();
    }

    // A unit the server rolls back for a deadlock runs again, whole.
    void deadlockedUnitRunsAgain() {
        TestDatabase db(QStringLiteral("deadlock"));
        db.admin(QString::fromLatin1(kScratch) + " INSERT INTO scratch (i) VALUES (0);");
        MySQLService a(db.settings()), b(db.settings());
        auto runs = std::make_shared<int>(0);
        // Each takes one row and then wants the other's.
        auto unit = [](Transaction &tx, int first, int second, std::shared_ptr<int> runs) -> QCoro::Task<void> {
            ++*runs;
            co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = :id"), {{"id", first}});
            co_await tx.execute(QStringLiteral("SELECT SLEEP(0.3)"));
            co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = :id"), {{"id", second}});
        };
        auto one = a.transaction([unit, runs](Transaction &tx) { return unit(tx, 1, 2, runs); });
        auto two = b.transaction([unit, runs](Transaction &tx) { return unit(tx, 2, 1, runs); });
        await(std::move(one));
        await(std::move(two));
        QCOMPARE(*runs, 3);
        QCOMPARE(db.adminValue(QStringLiteral("SELECT GROUP_CONCAT(i ORDER BY id) FROM scratch")),
                 QStringLiteral("2,2"));

        // A unit that swallows the deadlock and goes on writes nothing on its
        // own: the server ended its transaction, so nothing after it runs.
        auto swallowing = [](Transaction &tx, int first, int second) -> QCoro::Task<void> {
            co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = :id"), {{"id", first}});
            co_await tx.execute(QStringLiteral("SELECT SLEEP(0.3)"));
            bool failed = false;
            try {
                co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = :id"), {{"id", second}});
            } catch (const DbError &) {
                failed = true;
            }
            if (failed) {
                try {
                    co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (99)"));
                } catch (const DbError &) {
                }
            }
        };
        auto three = a.transaction([swallowing](Transaction &tx) { return swallowing(tx, 1, 2); });
        auto four = b.transaction([swallowing](Transaction &tx) { return swallowing(tx, 2, 1); });
        await(std::move(three));
        await(std::move(four));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch WHERE i = 99")), QStringLiteral("0"));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT GROUP_CONCAT(i ORDER BY id) FROM scratch")),
                 QStringLiteral("4,4"));
    }
};

QTEST_GUILESS_MAIN(TestMySQLServiceFaults)
#include "test_mysql_service_faults.moc"
