/*
 * Gives each test its own database on the local test server and the tools to drive it:
 * administrator connections over the server's socket, a scratch database built from a schema file
 * and dropped on destruction, a long-lived root session for holding locks, and helpers that run
 * the program's asynchronous database work to the end on nested event loops. The administrator
 * helpers open a new connection for each call, so no session state is shared between calls. Setup
 * failures go through die and abort the process.
 */
#include "tests/support/db_fixture.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <QThread>
#include <mysql.h>

namespace velmora::test {

namespace {

// Writes to stderr and aborts, so a setup failure ends the whole test program, not only the
// current case.
[[noreturn]] void die(const QString &what) {
    std::fprintf(stderr, "test database: %s\n", qPrintable(what));
    std::abort();
}

MYSQL *adminConnect(const QString &database) {
    // call_once initialises the client library exactly once per process, even when several threads
    // arrive here together.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
    const TestServer &server = TestServer::get();
    MYSQL *m = mysql_init(nullptr);
    const QByteArray socket = server.value(QStringLiteral("VELMORA_DB_SOCKET")).toUtf8();
    const QByteArray db = database.toUtf8();
    unsigned int protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    // utf8mb4 on the connection matches the character set the test databases are created with.
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // CLIENT_MULTI_STATEMENTS lets one call carry a whole schema file or the DROP/CREATE pair,
    // which runAll then walks result by result; an empty database name connects with no default
    // database.
    if (!mysql_real_connect(m, "localhost", "root", nullptr, database.isEmpty() ? nullptr : db.constData(), 0,
                            socket.constData(), CLIENT_MULTI_STATEMENTS))
        die(QStringLiteral("admin connection failed: %1").arg(QString::fromUtf8(mysql_error(m))));
    return m;
}

QList<QList<std::optional<QString>>> runAll(MYSQL *m, const QByteArray &sql) {
    QList<QList<std::optional<QString>>> last;
    // A failure of the first statement aborts with at most 300 bytes of the SQL, so a schema file
    // is not dumped whole.
    if (mysql_real_query(m, sql.constData(), (unsigned long)sql.size()))
        die(QStringLiteral("admin statement failed: %1: %2")
                .arg(QString::fromUtf8(mysql_error(m)), QString::fromUtf8(sql.left(300))));
    // Walks every result of a multi-statement call; each result set replaces the one before, so
    // only the rows of the last statement that returned rows are kept. Example: "INSERT ...;
    // SELECT 1; SELECT 2" returns [["2"]].
    for (;;) {
        MYSQL_RES *res = mysql_store_result(m);
        if (res) {
            last.clear();
            const unsigned int n = mysql_num_fields(res);
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                // The column lengths are used so a value holding zero bytes is read whole, not cut
                // at the first one.
                unsigned long *len = mysql_fetch_lengths(res);
                QList<std::optional<QString>> r;
                for (unsigned int i = 0; i < n; ++i)
                    r.append(row[i] ? std::optional<QString>(QString::fromUtf8(row[i], qsizetype(len[i])))
                                    : std::nullopt);
                last.append(r);
            }
            mysql_free_result(res);
        } else if (mysql_field_count(m) != 0) {
            die(QStringLiteral("admin result failed: %1").arg(QString::fromUtf8(mysql_error(m))));
        }
        // mysql_next_result gives 0 when another result follows, -1 when none is left, and a
        // positive value when a later statement failed.
        const int next = mysql_next_result(m);
        if (next > 0)
            die(QStringLiteral("admin statement failed: %1").arg(QString::fromUtf8(mysql_error(m))));
        if (next < 0)
            break;
    }
    return last;
}

} // namespace

const TestServer &TestServer::get() {
    // Read once on first use and kept for the process; an empty map means the file was missing,
    // unreadable or empty, and aborts the run.
    static TestServer server = [] {
        TestServer s;
        const QString path = qEnvironmentVariable("VELMORA_TEST_ENV");
        s.env = Settings::readAssignments(path);
        if (s.env.isEmpty())
            die(QStringLiteral("cannot read the test server's env file '%1' (is the localdb fixture running?)")
                    .arg(path));
        return s;
    }();
    return server;
}

DbSettings TestServer::appSettings(const QString &database) const {
    // The connection settings come from the same env file; only the database name is replaced.
    DbSettings s = Settings::dbFromAssignments(env);
    s.database = database;
    return s;
}

QList<QList<std::optional<QString>>> adminQuery(const QString &sql, const QString &database) {
    MYSQL *m = adminConnect(database);
    auto rows = runAll(m, sql.toUtf8());
    mysql_close(m);
    return rows;
}

TestDatabase::TestDatabase(const QString &tag, const QString &schemaFile) {
    // The process id and a per-process counter keep names apart across parallel test programs and
    // within one; e.g. the third database of process 4711 tagged "orders" is vtest_4711_2_orders.
    // left(20) bounds the tag's share of the name.
    static std::atomic<int> counter{0};
    _name = QStringLiteral("vtest_%1_%2_%3")
                .arg(QCoreApplication::applicationPid())
                .arg(counter.fetch_add(1))
                .arg(tag.isEmpty() ? QStringLiteral("db") : tag.left(20));
    QByteArray sql;
    if (!schemaFile.isEmpty()) {
        QFile schema(schemaFile);
        if (!schema.open(QIODevice::ReadOnly))
            die(QStringLiteral("cannot read %1").arg(schemaFile));
        sql = schema.readAll();
    }
    // Dropping first clears a leftover of the same name; the database must exist before the schema
    // runs, because the connection made next selects it by name.
    adminQuery(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1` CHARACTER SET utf8mb4 "
                              "COLLATE utf8mb4_general_ci;")
                   .arg(_name));
    // An empty schema file name and an empty file both leave the database without tables.
    if (sql.isEmpty())
        return;
    MYSQL *m = adminConnect(_name);
    runAll(m, sql);
    mysql_close(m);
}

// A thread the server is still ending (a connection a test killed, say) can
// hold a file of the database for a moment, and the drop then fails with
// "Directory not empty": try again for a while, and leave the database to
// the run's server, which is thrown away whole, rather than fail the test.
// A drop that waits for a lock still held (by a connection a failed test left
// in a transaction) gives up after a while too: waiting for it without end
// would hold up every other test whose statements queue behind the drop.
TestDatabase::~TestDatabase() {
    MYSQL *m = adminConnect(QString());
    // Set before the drop, so a drop waiting on a lock gives up after 20 seconds.
    const char *bounded = "SET SESSION lock_wait_timeout = 20";
    mysql_real_query(m, bounded, (unsigned long)std::strlen(bounded));
    const QByteArray drop = QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(_name).toUtf8();
    // Up to 51 tries with 100 ms between them, about five seconds of retrying; error 1205 ends the
    // loop at its first occurrence with no retry.
    for (int attempt = 0;; ++attempt) {
        if (!mysql_real_query(m, drop.constData(), (unsigned long)drop.size()))
            break;
        if (attempt == 50 || mysql_errno(m) == 1205) {
            std::fprintf(stderr, "test database: %s left behind: %s\n", drop.constData(), mysql_error(m));
            break;
        }
        QThread::msleep(100);
    }
    mysql_close(m);
}

QList<QList<std::optional<QString>>> TestDatabase::admin(const QString &sql) const { return adminQuery(sql, _name); }

// Empty for no rows and for a NULL first value alike, so here a NULL cannot be told from an empty
// string.
QString TestDatabase::adminValue(const QString &sql) const {
    const auto rows = admin(sql);
    if (rows.isEmpty() || rows.first().isEmpty() || !rows.first().first())
        return QString();
    return *rows.first().first();
}

// WaitForMoreEvents with a 50 ms cap lets the loop sleep between events yet check the deadline at
// least that often; a missed deadline ends the program through qFatal instead of hanging the run.
void detail::runUntilDone(AwaitState &state, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!state.done) {
        if (clock.elapsed() > limitMs)
            qFatal("a task did not finish within %d ms", limitMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

// The service gets this database's settings before the pointer is returned; releasing the pointer
// drops the database while the service still holds those settings.
std::unique_ptr<TestDatabase> useTestDatabase(const QString &tag) {
    auto db = std::make_unique<TestDatabase>(tag);
    MySQLService::instance().setSettings(db->settings());
    return db;
}

// Backslashes are doubled and single quotes doubled; e.g. O'Brien becomes 'O''Brien' and a\b
// becomes 'a\\b'.
QString sqlText(const QString &s) {
    return QStringLiteral("'") +
           QString(s).replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(u'\'', QLatin1String("''")) +
           QStringLiteral("'");
}

QStringList column(const TestDatabase &db, const QString &sql) {
    QStringList out;
    for (const auto &row : db.admin(sql))
        out << row.value(0).value_or(QStringLiteral("NULL"));
    return out;
}

QStringList rowsOf(const TestDatabase &db, const QString &sql) {
    QStringList out;
    for (const auto &row : db.admin(sql)) {
        QStringList cells;
        for (const auto &cell : row)
            cells << cell.value_or(QStringLiteral("NULL"));
        // Example: a row (1, NULL, 'x') becomes "1|NULL|x".
        out << cells.join(u'|');
    }
    return out;
}

// The connection opens here and stays open until destruction, so statements sent through run or
// handle share one session and its transaction.
RootSession::RootSession(const QString &database) : _m(adminConnect(database)) {}

RootSession::~RootSession() { mysql_close(_m); }

QString upgradeSchemaTo(RootSession &root, int version) {
    // Steps are taken in the order schema::steps gives, stopping at the first one above `version`,
    // which relies on ascending versions. Each step's script runs and then its version is
    // recorded; the first error ends the walk and leaves the earlier steps applied.
    for (const schema::Step &step : schema::steps()) {
        if (step.version > version)
            break;
        QString error = schema::runScript(root.handle(), step.sql);
        if (error.isEmpty())
            error = schema::recordVersion(root.handle(), step.version);
        if (!error.isEmpty())
            return step.name + QStringLiteral(": ") + error;
    }
    return {};
}

void RootSession::run(const QString &sql) {
    const QByteArray bytes = sql.toUtf8();
    // Any failure aborts the program and prints the statement.
    if (mysql_real_query(_m, bytes.constData(), (unsigned long)bytes.size()))
        die(QStringLiteral("root session: %1: %2").arg(QString::fromUtf8(mysql_error(_m)), sql));
    // Only the first result is fetched and freed, which leaves the connection ready for a
    // single-statement call to follow.
    if (MYSQL_RES *res = mysql_store_result(_m))
        mysql_free_result(res);
}

bool killServiceWhileRunning(const TestDatabase &db, const QString &prefix, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        // A thread id of 0 is treated as no connection yet, and polling goes on.
        const unsigned long id = MySQLService::instance().currentThreadId();
        if (id != 0) {
            // Matching both the id and the statement prefix makes the kill land while the
            // connection is inside that statement; the prefix goes into LIKE as it is, so % or _
            // in it act as wildcards.
            const QString running = db.adminValue(
                QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE '%2%'")
                    .arg(id)
                    .arg(prefix));
            if (running == QLatin1String("1")) {
                db.admin(QStringLiteral("KILL CONNECTION %1").arg(id));
                return true;
            }
        }
        // Polls every 20 ms while the event loop runs, so the service's own statement can move
        // forward meanwhile.
        spin(20);
    }
    return false;
}

void finishStatements() {
    try {
        await(MySQLService::instance().execute(QStringLiteral("SELECT 1")));
    } catch (const std::exception &) {
        // The answer does not matter, only that the ones before it came.
    }
}

// Unlike runUntilDone this polls with a 10 ms cap and no WaitForMoreEvents, and reports a timeout
// as false instead of ending the program.
bool waitFor(const std::function<bool()> &done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

namespace {
// The flag is shared, so it stays valid after the caller has dropped its copy; it is set only when
// work ends without throwing, since a throw from co_await skips the assignment.
QCoro::Task<void> runAndFlag(std::function<QCoro::Task<void>()> work, std::shared_ptr<bool> flag) {
    co_await work();
    *flag = true;
}
} // namespace

std::shared_ptr<bool> startTask(std::function<QCoro::Task<void>()> work) {
    auto done = std::make_shared<bool>(false);
    // The returned task object is not kept; the flag is the only sign that work has ended.
    runAndFlag(std::move(work), done);
    return done;
}

void spin(int ms) {
    // A local loop quit by a single-shot timer returns after about `ms` while timers, signals and
    // sockets keep being served.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace velmora::test
