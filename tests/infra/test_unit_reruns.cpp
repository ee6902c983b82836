// When a unit of work runs again, whole: the one policy, driven by the
// service's clock, against the real TLS server and the cutting proxy.
#include "engine/infra/mysql_service.h"
#include "engine/infra/rerun_policy.h"
#include "engine/infra/unit_run.h"
#include "tests/support/db_fixture.h"
#include "tests/support/fault_proxy.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(lcReruns, "velmora.reruns")

using namespace velmora;
using namespace velmora::test;

namespace {

const char *kScratch = "CREATE TABLE scratch (id INT AUTO_INCREMENT PRIMARY KEY, i BIGINT) ENGINE=InnoDB;"
                       "INSERT INTO scratch (i) VALUES (0);";

// Holds the lock on scratch row 1 for `ms` from another connection.
std::shared_ptr<bool> holdRow(MySQLService &holder, int ms) {
    holder.limits().statementMs = ms + 5000;
    holder.limits().actionMs = ms + 5000;
    return startTask([&holder, ms]() -> QCoro::Task<void> {
        co_await holder.transaction([ms](Transaction &tx) -> QCoro::Task<void> {
            co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 100 WHERE id = 1"));
            co_await tx.execute(QStringLiteral("SELECT SLEEP(:s)"), {{QStringLiteral("s"), ms / 1000.0}});
        });
    });
}

bool holding(const TestDatabase &db) {
    return db.adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                        "WHERE INFO LIKE 'SELECT SLEEP%'")) != QStringLiteral("0");
}

bool waitingForLock(const TestDatabase &db) {
    return db.adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                        "WHERE INFO LIKE 'UPDATE scratch SET i = i + 1 %'")) != QStringLiteral("0");
}

} // namespace

class TestUnitReruns : public QObject {
    Q_OBJECT
private slots:
    // Which answers of the server undo a unit whole, so that it runs again.
    void whichFailuresRerun_data() {
        QTest::addColumn<uint>("number");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("earlier"); // runs before that the same number ended
        QTest::addColumn<int>("refused"); // runs in a row whose connection was refused
        QTest::addColumn<bool>("reruns");
        QTest::newRow("deadlock") << 1213u << false << false << 0 << 0 << true;
        QTest::newRow("deadlock again") << 1213u << false << false << 3 << 0 << true;
        QTest::newRow("lock wait") << 1205u << false << false << 0 << 0 << true;
        QTest::newRow("cluster conflict abort") << 1317u << false << false << 0 << 0 << true;
        QTest::newRow("lost before COMMIT") << 2013u << true << false << 0 << 0 << true;
        QTest::newRow("refused once") << 2003u << true << false << 0 << 1 << true;
        QTest::newRow("refused twice in a row") << 2003u << true << false << 1 << 2 << false;
        QTest::newRow("duplicate of the checked row") << 1062u << false << true << 0 << 0 << true;
        QTest::newRow("other duplicate") << 1062u << false << false << 0 << 0 << false;
        QTest::newRow("first syntax error") << 1064u << false << false << 0 << 0 << true;
        QTest::newRow("second syntax error") << 1064u << false << false << 1 << 0 << false;
        QTest::newRow("refused value") << 1264u << false << false << 0 << 0 << false;
        QTest::newRow("the unit's own") << 0u << false << false << 0 << 0 << false;
    }
    void whichFailuresRerun() {
        QFETCH(uint, number);
        QFETCH(bool, lost);
        QFETCH(bool, checked);
        QFETCH(int, earlier);
        QFETCH(int, refused);
        QFETCH(bool, reruns);
        UnitFailure failure{number, lost, checked, earlier};
        failure.noConnection = refused > 0;
        failure.refusedInARow = refused;
        QCOMPARE(RerunPolicy::reruns(failure), reruns);
    }

    // Runs that got no connection wait longer, growing pauses with a random
    // part, so that desks that lost their connections at once do not all
    // come back at once; other runs keep their short pauses.
    void connectionAttemptsArePaced() {
        const RerunPolicy policy;
        UnitFailure lost{2013u, true, false, 0};
        lost.noConnection = true;
        const UnitFailure deadlock{1213u, false, false, 0};
        QSet<int> seen;
        for (int k = 0; k < 50; ++k) {
            const int first = policy.pauseBeforeNext(lost, 1, 0, 0, 0).value_or(-1);
            QVERIFY2(first >= policy.connectPauseMs / 2 && first <= policy.connectPauseMs * 3 / 2,
                     qPrintable(QString::number(first)));
            seen.insert(first);
            const int fourth = policy.pauseBeforeNext(lost, 4, 0, 0, 0).value_or(-1);
            QVERIFY2(fourth >= policy.connectPauseMs * 4, qPrintable(QString::number(fourth)));
            QVERIFY(policy.pauseBeforeNext(deadlock, 1, 0, 0, 0).value_or(-1) <= policy.pauseMs * 3 / 2);
        }
        QVERIFY(seen.size() > 5);
    }

    // A syntax error inside a unit (a cluster's conflict abort can show as
    // one) runs the unit once more: a statement refused only the first time
    // is saved once; a truly malformed one fails after the second run, its
    // detail logged, with nothing of either run kept.
    void syntaxErrorRunsOnceMore() {
        TestDatabase db(QStringLiteral("syntax"));
        db.admin(QString::fromLatin1(kScratch));
        MySQLService desk(db.settings());
        auto runs = std::make_shared<int>(0);
        auto unit = [runs](bool malformedEveryRun) {
            return [runs, malformedEveryRun](Transaction &tx) -> QCoro::Task<void> {
                ++*runs;
                co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = 1"));
                co_await tx.execute(malformedEveryRun || *runs == 1
                                        ? QStringLiteral("UPDATE scratch SET i = WHERE id = 1")
                                        : QStringLiteral("UPDATE scratch SET i = i + 10 WHERE id = 1"));
            };
        };
        await(desk.transaction(unit(false)));
        QCOMPARE(*runs, 2);
        QCOMPARE(db.adminValue(QStringLiteral("SELECT i FROM scratch WHERE id = 1")), QStringLiteral("11"));

        *runs = 0;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the malformed unit: .*near 'WHERE id = 1'"));
        const auto failure = await(runUnit(desk, unit(true), UnitTexts{QStringLiteral("Could not save."), {}},
                                           lcReruns(), QStringLiteral("the malformed unit")));
        QCOMPARE(failure.value_or(QString()), QStringLiteral("Could not save."));
        QCOMPARE(*runs, 2);
        QCOMPARE(db.adminValue(QStringLiteral("SELECT i FROM scratch WHERE id = 1")), QStringLiteral("11"));
    }

    // A lock held at another desk: the unit runs again as often as the policy
    // allows and no more; between its runs the service's other statements go
    // on; and the user reads words to act on.
    void lockWaitRunsUpToTheLimit() {
        TestDatabase db(QStringLiteral("limit"));
        db.admin(QString::fromLatin1(kScratch));
        MySQLService holder(db.settings()), desk(db.settings());
        desk.limits().connection.lockWaitSeconds = 1;
        desk.limits().rerun.runs = 5;
        desk.limits().rerun.budgetMs = 60000;
        desk.limits().actionMs = 60000;
        await(desk.execute(QStringLiteral("SELECT 1")));
        // Held past every run of the unit (five lock waits of 1 s and their pauses).
        auto held = holdRow(holder, 10000);
        QVERIFY(waitFor([&] { return holding(db); }));
        auto runs = std::make_shared<int>(0);
        QString text = QStringLiteral("(running)");
        auto unitDone = startTask([&desk, runs, &text]() -> QCoro::Task<void> {
            const auto failure = co_await runUnit(
                desk,
                [runs](Transaction &tx) -> QCoro::Task<void> {
                    ++*runs;
                    co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = 1"));
                },
                UnitTexts{QStringLiteral("Could not save."), {}, QStringLiteral("Held at another desk.")}, lcReruns(),
                QStringLiteral("the held unit"));
            text = failure.value_or(QString());
        });
        QVERIFY(waitFor([&] { return waitingForLock(db); }));
        // Another screen's read, asked while the first run waits for the lock.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the held unit: .*Lock wait timeout"));
        const QString read = *await(desk.execute(QStringLiteral("SELECT 7"))).first().at(0);
        const bool readBetweenRuns = !*unitDone && *runs < 5;
        // The unit and the holder end before anything is judged: a check that
        // left early would drop the database under the holder's lock.
        QVERIFY(waitFor([&] { return *unitDone; }));
        QVERIFY(waitFor([&] { return *held; }));
        QCOMPARE(read, QStringLiteral("7"));
        QVERIFY2(readBetweenRuns, "the read waited for every run of the unit");
        QCOMPARE(*runs, 5);
        QCOMPARE(text, QStringLiteral("Held at another desk."));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT i FROM scratch WHERE id = 1")), QStringLiteral("100"));
    }

    // One time budget for all the runs of one action, on the service's
    // clock: a run that would end past it is not started.
    void runsStopAtTheBudget() {
        TestDatabase db(QStringLiteral("budget"));
        db.admin(QString::fromLatin1(kScratch));
        MySQLService holder(db.settings()), desk(db.settings());
        desk.limits().connection.lockWaitSeconds = 1;
        desk.limits().rerun.runs = 10;
        desk.limits().rerun.budgetMs = 5000;
        auto clock = std::make_shared<qint64>(1'000'000'000);
        desk.setClock([clock] { return *clock; });
        await(desk.execute(QStringLiteral("SELECT 1")));
        auto held = holdRow(holder, 5000);
        QVERIFY(waitFor([&] { return holding(db); }));
        auto runs = std::make_shared<int>(0);
        // Each run takes 2 s by the service's clock: the second would end at
        // 4 s, a third at 6 s, past the budget.
        const QString error = errorOf(desk.transaction([runs, clock](Transaction &tx) -> QCoro::Task<void> {
            ++*runs;
            *clock += 2'000'000;
            co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = 1"));
        }));
        QVERIFY2(error.contains(QLatin1String("Lock wait")), qPrintable(error));
        QCOMPARE(*runs, 2);
        QVERIFY(waitFor([&] { return *held; }));
    }

    // A connection lost before the COMMIT was sent: the server rolls the unit
    // back, so it runs again whole on a fresh connection and is saved once.
    void lostBeforeCommitRunsAgain_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("cut before a statement") << 0;
        QTest::newRow("cut after a statement reached the server") << 1;
        QTest::newRow("stalled") << 2;
    }
    void lostBeforeCommitRunsAgain() {
        QFETCH(int, fault);
        TestDatabase db(QStringLiteral("lost"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService service(throughProxy(db.settings(), proxy));
        service.limits().statementMs = 1000;
        await(service.execute(QStringLiteral("SELECT 1")));
        auto runs = std::make_shared<int>(0);
        FaultProxy *p = &proxy;
        const QString error = errorOf(service.transaction([runs, p, fault](Transaction &tx) -> QCoro::Task<void> {
            ++*runs;
            co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (42)"));
            if (*runs == 1) {
                if (fault == 0)
                    p->cutAll();
                else if (fault == 1)
                    p->cutAfterNextRequest();
                else
                    p->stallAll();
            }
            co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = 1"));
        }));
        proxy.resume();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(*runs, 2);
        QVERIFY(waitFor([&] {
            return db.adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                "WHERE INFO LIKE 'UPDATE scratch%'")) == QStringLiteral("0");
        }));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch WHERE i = 42")), QStringLiteral("1"));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT i FROM scratch WHERE id = 1")), QStringLiteral("1"));
    }

    // A statement ended by the server (as a cluster node ends the loser of
    // a conflict) undoes the unit: it runs again.
    void interruptedStatementRunsAgain() {
        TestDatabase db(QStringLiteral("interrupted"));
        db.admin(QString::fromLatin1(kScratch));
        MySQLService holder(db.settings()), desk(db.settings());
        desk.limits().connection.lockWaitSeconds = 5; // the second run waits for the holder, not past it
        await(desk.execute(QStringLiteral("SELECT 1")));
        auto held = holdRow(holder, 1500);
        QVERIFY(waitFor([&] { return holding(db); }));
        auto runs = std::make_shared<int>(0);
        auto unitDone = startTask([&desk, runs]() -> QCoro::Task<void> {
            co_await desk.transaction([runs](Transaction &tx) -> QCoro::Task<void> {
                ++*runs;
                co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = 1"));
            });
        });
        QVERIFY(waitFor([&] { return waitingForLock(db); }));
        db.admin(QStringLiteral("KILL QUERY %1").arg(desk.currentThreadId()));
        QVERIFY(waitFor([&] { return *unitDone; }));
        QCOMPARE(*runs, 2);
        QVERIFY(waitFor([&] { return *held; }));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT i FROM scratch WHERE id = 1")), QStringLiteral("101"));
    }

    // A unit that creates a row it has just found absent: when the row
    // arrives meanwhile, the duplicate key runs the unit again, which finds it.
    void checkedRowArrivingRunsAgain() {
        TestDatabase db(QStringLiteral("arrived"));
        db.admin(QStringLiteral("CREATE TABLE counts (k INT PRIMARY KEY, n INT NOT NULL) ENGINE=InnoDB"));
        MySQLService desk(db.settings());
        auto runs = std::make_shared<int>(0);
        const TestDatabase *other = &db;
        await(desk.transaction([runs, other](Transaction &tx) -> QCoro::Task<void> {
            ++*runs;
            const QueryResult found = co_await tx.execute(QStringLiteral("SELECT n FROM counts WHERE k = 1"));
            if (*runs == 1) // another desk creates it now
                other->admin(QStringLiteral("INSERT INTO counts (k, n) VALUES (1, 10)"));
            if (found.isEmpty())
                co_await tx.insertChecked(QStringLiteral("INSERT INTO counts (k, n) VALUES (1, 1)"));
            else
                co_await tx.execute(QStringLiteral("UPDATE counts SET n = n + 1 WHERE k = 1"));
        }));
        QCOMPARE(*runs, 2);
        QCOMPARE(db.adminValue(QStringLiteral("SELECT n FROM counts WHERE k = 1")), QStringLiteral("11"));

        // Any other duplicate is the unit's own failure.
        *runs = 0;
        const QString error = errorOf(desk.transaction([runs](Transaction &tx) -> QCoro::Task<void> {
            ++*runs;
            co_await tx.execute(QStringLiteral("INSERT INTO counts (k, n) VALUES (1, 1)"));
        }));
        QVERIFY(error.contains(QLatin1String("Duplicate")));
        QCOMPARE(*runs, 1);
    }

    // Whatever stalls, one call waits no longer than the action's limit in
    // all, even where each wait alone would allow far more.
    void aStallEndsAtTheActionLimit() {
        TestDatabase db(QStringLiteral("stalled"));
        db.admin(QString::fromLatin1(kScratch));
        FaultProxy proxy(db.settings().port);
        MySQLService service(throughProxy(db.settings(), proxy));
        service.limits().statementMs = 120000;
        service.limits().probeMs = 120000;
        service.limits().handshakeMs = 120000;
        service.limits().settleMs = 120000;
        service.limits().actionMs = 1500;
        await(service.execute(QStringLiteral("SELECT 1")));
        FaultProxy *p = &proxy;
        // A stall before the COMMIT, then one at the COMMIT, then one under a plain statement.
        for (int fault = 0; fault < 3; ++fault) {
            bool ended = false;
            auto done = startTask([&service, p, fault, &ended]() -> QCoro::Task<void> {
                try {
                    if (fault < 2) {
                        co_await service.transaction([p, fault](Transaction &tx) -> QCoro::Task<void> {
                            if (fault == 0)
                                p->stallAll();
                            co_await tx.execute(QStringLiteral("UPDATE scratch SET i = i + 1 WHERE id = 1"));
                            if (fault == 1)
                                p->stallAll();
                        });
                    } else {
                        p->stallAll();
                        co_await service.execute(QStringLiteral("SELECT 1"));
                    }
                } catch (const DbError &) {
                }
                ended = true;
            });
            QVERIFY2(waitFor([&] { return *done; }, 10000), "the call waited past its limit");
            QVERIFY(ended);
            proxy.resume();
        }
    }
};

QTEST_GUILESS_MAIN(TestUnitReruns)
#include "test_unit_reruns.moc"
