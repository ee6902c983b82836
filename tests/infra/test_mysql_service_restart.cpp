// The database service across a restart of the server, on a server of its own.
#include "engine/infra/mysql_service.h"
#include "tests/support/db_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs the scripts/localdb helper with a command and the server directory, merging stdout and
// stderr so a failure can log both; it waits up to two minutes, and a timeout or a nonzero exit
// code counts as failure.
bool localdb(const QString &command, const QString &dir) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VELMORA_SOURCE_DIR "/scripts/localdb"), {command, dir});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning("localdb %s failed: %s", qPrintable(command), p.readAll().constData());
        return false;
    }
    return true;
}

// Builds connection settings from the assignments in the env file inside the server directory.
DbSettings settingsFrom(const QString &envFile) {
    return Settings::dbFromAssignments(Settings::readAssignments(envFile));
}

} // namespace

// Every test case here shares one server, started in initTestCase under a temporary directory and
// destroyed in cleanupTestCase.
class TestMySQLServiceRestart : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp{QDir::tempPath() + QStringLiteral("/vrestart-XXXXXX")};
    // The server's directory inside _tmp; it is empty until initTestCase sets it, so admin and
    // settingsFrom are used only after that.
    QString _dir;

    // Runs statements as the administrator of this test's own server.
    bool admin(const QString &sql) const {
        // Uses the mariadb client with the my.cnf in the server directory, so statements reach
        // this test's server and not another one; it waits up to thirty seconds.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("mariadb"),
                {QStringLiteral("--defaults-file=") + _dir + QStringLiteral("/my.cnf"), QStringLiteral("-e"), sql});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            qWarning("admin statement failed: %s", p.readAll().constData());
            return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        _dir = _tmp.path() + QStringLiteral("/db");
        // A failed start stops the whole test case, since no test can run without the server.
        QVERIFY(localdb(QStringLiteral("start"), _dir));
    }
    void cleanupTestCase() { localdb(QStringLiteral("destroy"), _dir); }

    void restartIsInvisibleToTheCaller() {
        MySQLService service(settingsFrom(_dir + QStringLiteral("/env")));
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT COUNT(*) FROM users"))).first().at(0),
                 QStringLiteral("0"));
        // Taken before the restart, so the checks afterwards can show that exactly one new
        // connection was made.
        const int madeBefore = service.connectionsMade();
        const unsigned long before = service.currentThreadId();
        // A zero id would mean the service holds no connection yet, and the restart would then
        // test nothing.
        QVERIFY(before != 0);
        QVERIFY(localdb(QStringLiteral("restart"), _dir));
        // The caller sees its answer; under it the dead connection was replaced
        // by one new connection, and the statement ran on that one (a restarted
        // server counts its thread ids afresh, so the ids alone prove nothing).
        const auto row = await(service.execute(QStringLiteral("SELECT 2, CONNECTION_ID()"))).first();
        QCOMPARE(*row.at(0), QStringLiteral("2"));
        QCOMPARE(service.connectionsMade(), madeBefore + 1);
        QCOMPARE(row.at(1)->toULong(), service.currentThreadId());
    }

    // A server whose own mode is lax still refuses a value it would cut.
    void laxServerStillStrict() {
        // SET GLOBAL affects only sessions opened afterwards, so the service's connection below
        // starts from the lax global mode unless it sets a strict mode of its own.
        QVERIFY(
            admin(QStringLiteral("SET GLOBAL sql_mode = ''; CREATE TABLE IF NOT EXISTS velmoradb.narrow (t VARCHAR(3), "
                                 "n TINYINT) ENGINE=InnoDB;"
                                 // The program's account has rights table by table.
                                 "GRANT SELECT, INSERT ON velmoradb.narrow TO 'velmora_app'@'127.0.0.1';")));
        MySQLService service(settingsFrom(_dir + QStringLiteral("/env")));
        // 'abcdef' is longer than VARCHAR(3) and 1000 is outside TINYINT's range of -128 to 127;
        // in a lax mode each would be cut or clipped with a warning instead of refused.
        for (const QString &sql : {QStringLiteral("INSERT INTO narrow (t) VALUES ('abcdef')"),
                                   QStringLiteral("INSERT INTO narrow (n) VALUES (1000)")}) {
            bool refused = false;
            try {
                await(service.execute(sql));
            } catch (const DbError &) {
                refused = true;
            }
            QVERIFY2(refused, qPrintable(sql));
        }
        // A count of zero shows that neither value was stored in a cut form.
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT COUNT(*) FROM narrow"))).first().at(0),
                 QStringLiteral("0"));
        QVERIFY(admin(QStringLiteral("SET GLOBAL sql_mode = DEFAULT; DROP TABLE velmoradb.narrow;")));
    }

    void stoppedServerFailsInSeconds() {
        MySQLService service(settingsFrom(_dir + QStringLiteral("/env")));
        await(service.execute(QStringLiteral("SELECT 1")));
        // The service now holds a connection to a server that is gone, so the next statement must
        // find that out.
        QVERIFY(localdb(QStringLiteral("stop"), _dir));
        QElapsedTimer t;
        t.start();
        QString error;
        try {
            await(service.execute(QStringLiteral("SELECT 1")));
        } catch (const DbError &e) {
            error = e.message();
        }
        QVERIFY2(MySQLService::isConnectionError(error), qPrintable(error));
        QVERIFY(t.elapsed() < 10000);
        // After a fresh start, the same service object answers again without being rebuilt.
        QVERIFY(localdb(QStringLiteral("start"), _dir));
        QCOMPARE(*await(service.execute(QStringLiteral("SELECT 3"))).first().at(0), QStringLiteral("3"));
    }
};

QTEST_GUILESS_MAIN(TestMySQLServiceRestart)
#include "test_mysql_service_restart.moc"
