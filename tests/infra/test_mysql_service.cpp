// The database service against the real TLS server.
#include "engine/infra/mysql_service.h"
#include "tests/support/db_fixture.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// One column for each kind of value the tests store: text, double, 64-bit integer, boolean,
// datetime with milliseconds and binary data.
const char *kScratch =
    "CREATE TABLE scratch (id INT AUTO_INCREMENT PRIMARY KEY, txt MEDIUMTEXT, num DOUBLE, i BIGINT, "
    "b BOOLEAN, dt DATETIME(3), sig MEDIUMTEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;";

} // namespace

// Each test builds its own TestDatabase under its own name, and talks to it through a MySQLService
// built from that database's settings.
class TestMySQLService : public QObject {
    Q_OBJECT
private slots:
    void valuesStoredAndReadBack() {
        TestDatabase db(QStringLiteral("values"));
        db.admin(QString::fromLatin1(kScratch));
        MySQLService service(db.settings());
        // The text holds a quote, a backslash, a percent sign, a NUL character, a four-byte UTF-8
        // character, doubled quotes and an escaped quote, all of which must survive escaping
        // unchanged.
        const QString text =
            QStringLiteral("O'Neil \\ 100%") + QChar(0) + QString::fromUtf8(" Zoë \xF0\x9F\xA6\xB7 '' \\'");
        // Binary bytes; the service reads a binary cell back as a bracketed list of decimal byte
        // values, as the check on sig shows.
        const QByteArray png("\x89PNG\r\n\x1a\n", 8);
        // Midnight local time; DATETIME(3) reads back with three fractional digits.
        const QDateTime dt(QDate(2025, 3, 4), QTime(0, 0), Qt::LocalTime);
        const QString insert =
            QStringLiteral("INSERT INTO scratch (txt, num, i, b, dt, sig) VALUES (:txt, :num, :i, :b, :dt, :sig)");
        const Params params{{"txt", text}, {"num", 12.5}, {"i", qint64(-42)}, {"b", true}, {"dt", dt}, {"sig", png}};
        QCOMPARE(await(service.execute(insert, params)).affectedRows, quint64(1));
        // The same values under NO_BACKSLASH_ESCAPES: the connection's own escaping follows the mode.
        await(service.execute(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')")));
        await(service.execute(insert, params));
        // A null QVariant must be stored as SQL NULL and not as an empty string.
        await(service.execute(QStringLiteral("INSERT INTO scratch (txt) VALUES (:t)"), {{"t", QVariant()}}));

        const QueryResult r = await(service.execute(QStringLiteral("SELECT * FROM scratch ORDER BY id")));
        QCOMPARE(int(r.rows.size()), 3);
        // Only the first two rows carry the full parameters; the third is the NULL row.
        for (int k = 0; k < 2; ++k) {
            const QueryRow &row = r.rows[size_t(k)];
            QCOMPARE(*row.value("txt"), text);
            QCOMPARE(*row.value("num"), QStringLiteral("12.5"));
            QCOMPARE(*row.value("i"), QStringLiteral("-42"));
            QCOMPARE(*row.value("b"), QStringLiteral("1"));
            QCOMPARE(*row.value("dt"), QStringLiteral("2025-03-04 00:00:00.000"));
            QCOMPARE(*row.value("sig"), QStringLiteral("[137, 80, 78, 71, 13, 10, 26, 10]"));
        }
        // NULL reads back as an empty optional, told apart from a present but empty string.
        QVERIFY(!r.rows[2].value("txt").has_value());
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch WHERE txt IS NULL")), QStringLiteral("1"));
    }

    // A result of many rows: every cell reads back as the server sent it,
    // NULL apart from empty, whatever the cells before it held.
    void manyRowsReadBack() {
        TestDatabase db(QStringLiteral("many"));
        MySQLService service(db.settings());
        // The recursive query yields i from 0 to 999, and i % 3 picks the kind of cell: for
        // example i = 8 gives 8 % 3 = 2, so t is one ñ (8 % 7 = 1) followed by "8", and pad is 8 %
        // 11 = 8 x's.
        const QueryResult r = await(service.execute(QString::fromUtf8(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
            "SELECT i, IF(i % 3 = 0, NULL, IF(i % 3 = 1, '', CONCAT(REPEAT('\xC3\xB1', i % 7), i))) AS t, "
            "REPEAT('x', i % 11) AS pad FROM n ORDER BY i")));
        QCOMPARE(int(r.rows.size()), 1000);
        for (int i = 0; i < 1000; ++i) {
            const QueryRow &row = r.rows[size_t(i)];
            QCOMPARE(row.text("i"), QString::number(i));
            const SqlText t = row.value("t");
            if (i % 3 == 0) {
                QVERIFY(!t.has_value());
            } else {
                QVERIFY(t.has_value());
                // For i % 3 == 1 the cell is present but empty, and QString() compares equal to
                // that empty text.
                QCOMPARE(*t, i % 3 == 1 ? QString() : QString(i % 7, QChar(0xF1)) + QString::number(i));
            }
            QCOMPARE(row.text("pad"), QString(i % 11, u'x'));
        }
    }

    void affectedRowsAndMissingParameter() {
        TestDatabase db(QStringLiteral("affected"));
        db.admin(QString::fromLatin1(kScratch) + " INSERT INTO scratch (i) VALUES (1), (2), (3);");
        MySQLService service(db.settings());
        // A SELECT reports zero affected rows; the UPDATE reports all three.
        QCOMPARE(await(service.execute(QStringLiteral("SELECT * FROM scratch"))).affectedRows, quint64(0));
        QCOMPARE(await(service.execute(QStringLiteral("UPDATE scratch SET i = i + 10"))).affectedRows, quint64(3));
        // The server thread id shows below that neither error replaced the connection.
        const unsigned long thread = service.currentThreadId();

        // A named parameter with no value is refused before anything is sent, so the row count
        // stays at 3.
        QCOMPARE(
            errorOf(service.execute(QStringLiteral("INSERT INTO scratch (i, txt) VALUES (:i, :gone)"), {{"i", 9}})),
            QStringLiteral("There is no parameter with name: gone"));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch")), QStringLiteral("3"));
        // A server error passes through unchanged and keeps the connection.
        QVERIFY(errorOf(service.execute(QStringLiteral("SELEC 1"))).contains(QLatin1String("SQL syntax")));
        await(service.execute(QStringLiteral("SELECT 1")));
        QCOMPARE(service.currentThreadId(), thread);
    }

    void firstConnectionIsShared() {
        TestDatabase db(QStringLiteral("shared"));
        MySQLService service(db.settings());
        // Both statements are submitted before either is awaited, yet only one connection is
        // opened for them.
        auto a = service.execute(QStringLiteral("SELECT 1 AS a"));
        auto b = service.execute(QStringLiteral("SELECT 2 AS b"));
        QCOMPARE(*await(std::move(a)).first().value("a"), QStringLiteral("1"));
        QCOMPARE(*await(std::move(b)).first().value("b"), QStringLiteral("2"));
        QCOMPARE(service.connectionsMade(), 1);
    }

    void idleLimit() {
        TestDatabase db(QStringLiteral("idle"));
        MySQLService service(db.settings());
        // The injected clock counts in microseconds: 300'000'000 is 300 s.
        qint64 clock = 1'000'000'000;
        service.setClock([&clock] { return clock; });
        await(service.execute(QStringLiteral("SELECT 1")));
        const unsigned long first = service.currentThreadId();
        // The idle limit includes its boundary: 300 s after the last statement the connection is
        // kept.
        clock += 300'000'000; // exactly 300 s: still fresh
        await(service.execute(QStringLiteral("SELECT 1")));
        QCOMPARE(service.currentThreadId(), first);
        QCOMPARE(service.connectionsMade(), 1);
        // Now 301 s have passed since the last statement, one more than the limit, so a new
        // connection is opened.
        clock += 301'000'000; // 301 s since that statement: replaced
        await(service.execute(QStringLiteral("SELECT 1")));
        QVERIFY(service.currentThreadId() != first);
        QCOMPARE(service.connectionsMade(), 2);
        // Probes alone do not count as use.
        clock += 200'000'000;
        // The warm-up at 200 s does not reset the idle time, so 400 s after the last statement the
        // next execute replaces the connection.
        await(service.warmUp());
        clock += 200'000'000;
        const unsigned long third = service.currentThreadId();
        await(service.execute(QStringLiteral("SELECT 1")));
        QVERIFY(service.currentThreadId() != third);
    }

    void slowStatementTriedTwiceThenTimeout() {
        TestDatabase db(QStringLiteral("slow"));
        MySQLService service(db.settings());
        // limits() is assigned through here, so it gives the service's own limits, and the change
        // applies to later calls.
        service.limits().statementMs = 1000; // short limits: the rules are the same
        await(service.execute(QStringLiteral("SELECT 1")));
        QElapsedTimer t;
        t.start();
        // A 1.3 s sleep exceeds the 1 s limit on each try; two tries put the failure between about
        // 2 s and 4.5 s and leave two connections made.
        const QString error = errorOf(service.execute(QStringLiteral("SELECT SLEEP(1.3)")));
        QVERIFY2(error.contains(QLatin1String("timeout"), Qt::CaseInsensitive), qPrintable(error));
        QVERIFY2(t.elapsed() >= 2000 && t.elapsed() < 4500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(service.connectionsMade(), 2);
        // And the service works at once afterwards.
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT 7"))).first().at(0), QStringLiteral("7"));
    }

    // A write that ran out of time is neither sent again nor left running on
    // the server: its server thread is ended, so it stores nothing and holds no lock.
    void slowWriteIsNotSentTwiceAndEnded() {
        TestDatabase db(QStringLiteral("slowwrite"));
        db.admin(QString::fromLatin1(kScratch));
        MySQLService service(db.settings());
        service.limits().statementMs = 1000;
        const QString error =
            errorOf(service.execute(QStringLiteral("INSERT INTO scratch (i) SELECT 1 FROM (SELECT SLEEP(1.5)) AS s")));
        QVERIFY2(error.contains(QLatin1String("timeout"), Qt::CaseInsensitive), qPrintable(error));
        // Counts this database's connections other than the admin query's own; it must fall to 0
        // once the timed-out thread is killed.
        const QString others = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' AND "
                                              "ID <> CONNECTION_ID()")
                                   .arg(db.name());
        // The connection is held until a side connection's KILL is answered,
        // which on a busy server may take that connection's whole handshake.
        const int endedWithinMs = service.limits().handshakeMs + service.limits().probeMs + 2000;
        QTRY_COMPARE_WITH_TIMEOUT(db.adminValue(others), QStringLiteral("0"), endedWithinMs);
        // A count of 0 after the sleep would have ended shows the insert was neither finished on
        // the server nor sent again.
        spin(1500); // past the time the statement would have finished
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch")), QStringLiteral("0"));
    }

    void killedConnectionReplacedSilently() {
        TestDatabase db(QStringLiteral("killed"));
        MySQLService service(db.settings());
        await(service.execute(QStringLiteral("SELECT 1")));
        const unsigned long thread = service.currentThreadId();
        // The admin connection kills the service's thread; the next execute must still succeed, on
        // a new connection, without reporting an error.
        adminQuery(QStringLiteral("KILL %1").arg(thread));
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT 5"))).first().at(0), QStringLiteral("5"));
        QVERIFY(service.currentThreadId() != thread);
        // The warm-up notices a dead connection too and replaces it.
        const unsigned long killed = service.currentThreadId();
        adminQuery(QStringLiteral("KILL %1").arg(killed));
        await(service.warmUp());
        QVERIFY(service.currentThreadId() != killed);
        await(service.execute(QStringLiteral("SELECT 1")));
    }

    // On a connection the server has dropped, a write waits for the probes'
    // answers, so it is sent only on the new connection and stored once.
    void writeAfterDroppedConnectionStoredOnce() {
        TestDatabase db(QStringLiteral("killedwrite"));
        db.admin(QString::fromLatin1(kScratch));
        MySQLService service(db.settings());
        await(service.execute(QStringLiteral("SELECT 1")));
        adminQuery(QStringLiteral("KILL %1").arg(service.currentThreadId()));
        // One affected row and one stored row: the insert ran only on the new connection.
        QCOMPARE(await(service.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (1)"))).affectedRows, quint64(1));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch")), QStringLiteral("1"));
    }

    void resetStartsFreshQueue() {
        TestDatabase db(QStringLiteral("fresh"));
        MySQLService service(db.settings());
        // The probe limit, 600 ms, is far below the slow statement's 1.6 s, while the statement
        // limit leaves the slow one room to finish.
        service.limits().probeMs = 600;
        service.limits().statementMs = 3000;
        await(service.execute(QStringLiteral("SELECT 1")));
        QElapsedTimer t;
        t.start();
        qint64 slowDone = -1, quickDone = -1;
        // The slow statement holds the connection; the quick one's probe runs out
        // of its limit, resets, and the quick statement runs on a fresh queue.
        auto slow = [](MySQLService &s, qint64 &done, QElapsedTimer &t) -> QCoro::Task<void> {
            co_await s.execute(QStringLiteral("SELECT SLEEP(1.6)"));
            done = t.elapsed();
        };
        auto quick = [](MySQLService &s, qint64 &done, QElapsedTimer &t) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(200)); // the slow one is running by now
            co_await s.execute(QStringLiteral("SELECT 2"));
            done = t.elapsed();
        };
        auto a = slow(service, slowDone, t);
        auto b = quick(service, quickDone, t);
        await(std::move(a));
        await(std::move(b));
        QVERIFY2(quickDone < slowDone, qPrintable(QStringLiteral("%1 %2").arg(quickDone).arg(slowDone)));
        // The quick statement waits 200 ms and then its 600 ms probe limit before running, so it
        // cannot finish much before 800 ms; 750 leaves some slack.
        QVERIFY(quickDone >= 750);
    }

    void untrustedServerRefused() {
        TestDatabase db(QStringLiteral("tls"));
        DbSettings s = db.settings();
        // A CA that did not sign the server's certificate, so the TLS handshake must fail.
        s.caFile = TestServer::get().value(QStringLiteral("VELMORA_DB_OTHER_CA"));
        MySQLService service(s);
        QElapsedTimer t;
        t.start();
        const QString error = errorOf(service.execute(QStringLiteral("SELECT 1")));
        QVERIFY2(error.contains(QLatin1String("certificate"), Qt::CaseInsensitive) ||
                     error.contains(QLatin1String("TLS"), Qt::CaseInsensitive) ||
                     error.contains(QLatin1String("SSL"), Qt::CaseInsensitive),
                 qPrintable(error));
        // The refusal comes within 5 s rather than after waiting out timeouts.
        QVERIFY(t.elapsed() < 5000);

        // With no CA file configured the service refuses to connect and says a certificate
        // authority is needed.
        s.caFile.clear();
        MySQLService noCa(s);
        QVERIFY(errorOf(noCa.execute(QStringLiteral("SELECT 1"))).contains(QLatin1String("certificate authority")));
        // A host name the certificate does not name is refused too.
        DbSettings wrongName = db.settings();
        // An address the server's certificate does not name.
        wrongName.host = QStringLiteral("127.0.0.2");
        MySQLService other(wrongName);
        QVERIFY(!errorOf(other.execute(QStringLiteral("SELECT 1"))).isEmpty());
    }

    void silentServerFailsWithinTheLimit() {
        // Accepted sockets are kept in held so the connections stay open and the client sees only
        // silence.
        QTcpServer silent; // accepts and never speaks
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] { held.append(silent.nextPendingConnection()); });
        DbSettings s = TestServer::get().appSettings(QStringLiteral("velmoradb"));
        s.port = silent.serverPort();
        MySQLService service(s);
        // Each of the three attempts ends at the 800 ms handshake limit, about 2.4 s in all, which
        // is under the 4 s bound.
        service.limits().handshakeMs = 800;
        QElapsedTimer t;
        t.start();
        const QString error = errorOf(service.execute(QStringLiteral("SELECT 1")));
        QVERIFY2(error.contains(QLatin1String("timeout"), Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(t.elapsed() < 4000); // three attempts of 0.8 s
        QCOMPARE(service.connectionsMade(), 3);
        // The held sockets belong to the test and are deleted here.
        qDeleteAll(held);
    }

    void transactions() {
        TestDatabase db(QStringLiteral("tx"));
        db.admin(QString::fromLatin1(kScratch));
        MySQLService service(db.settings());
        // Committed as one.
        await(service.transaction([](Transaction &tx) -> QCoro::Task<void> {
            co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (1)"));
            co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (:i)"), {{"i", 2}});
        }));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch")), QStringLiteral("2"));

        // A failure inside rolls the whole unit back and reaches the caller.
        bool failed = false;
        try {
            await(service.transaction([](Transaction &tx) -> QCoro::Task<void> {
                co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (3)"));
                // The missing table raises DbError, so the first insert of this unit is rolled
                // back and the count stays at 2.
                co_await tx.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
            }));
        } catch (const DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch")), QStringLiteral("2"));

        // The connection killed half way: nothing of the unit is committed, and
        // the service goes on with a fresh connection.
        failed = false;
        try {
            await(service.transaction([](Transaction &tx) -> QCoro::Task<void> {
                co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (4)"));
                const QueryResult id = co_await tx.execute(QStringLiteral("SELECT CONNECTION_ID()"));
                // The unit kills its own connection from the admin side, so the next statement
                // fails.
                adminQuery(QStringLiteral("KILL %1").arg(*id.first().at(0)));
                co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (5)"));
            }));
        } catch (const DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        // Neither 4 nor 5 was committed, although 4 ran before the kill.
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch WHERE i >= 4")), QStringLiteral("0"));
        // The service itself, not the admin connection, answers right after, on a fresh
        // connection.
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT COUNT(*) FROM scratch"))).first().at(0),
                 QStringLiteral("2"));

        // Statements submitted during a transaction wait for it.
        QStringList order;
        // The transaction is started first and sleeps 0.3 s; the plain statement submitted after
        // it must wait until the unit ends.
        auto tx = service.transaction([&order](Transaction &tx) -> QCoro::Task<void> {
            co_await tx.execute(QStringLiteral("SELECT SLEEP(0.3)"));
            order << QStringLiteral("tx");
        });
        auto later = [](MySQLService &s, QStringList &order) -> QCoro::Task<void> {
            co_await s.execute(QStringLiteral("SELECT 1"));
            order << QStringLiteral("later");
        }(service, order);
        await(std::move(tx));
        await(std::move(later));
        // "later" comes second, so the plain statement did not run in the middle of the
        // transaction.
        QCOMPARE(order, (QStringList{"tx", "later"}));
    }
};

QTEST_GUILESS_MAIN(TestMySQLService)
#include "test_mysql_service.moc"
