#pragma once

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/settings.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

struct st_mysql;

namespace velmora::test {

// The local test server that the fixture started (see scripts/localdb).
struct TestServer {
    QHash<QString, QString> env;

    static const TestServer &get(); // reads $VELMORA_TEST_ENV; fails the test run when missing
    DbSettings appSettings(const QString &database) const;
    QString value(const QString &key) const { return env.value(key); }
};

// A fresh database made from db/schema.sql for one test, dropped at the end;
// or from another schema file, or empty when `schemaFile` is empty.
class TestDatabase {
public:
    explicit TestDatabase(const QString &tag = QString(),
                          const QString &schemaFile = QStringLiteral(VELMORA_SOURCE_DIR "/db/schema.sql"));
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const QString &name() const { return _name; }
    DbSettings settings() const { return TestServer::get().appSettings(_name); }

    // Runs statements as the server's administrator (through the socket) in this
    // database; returns the rows of the last statement, NULL as std::nullopt.
    QList<QList<std::optional<QString>>> admin(const QString &sql) const;
    // The first column of the first row, or empty.
    QString adminValue(const QString &sql) const;

private:
    QString _name;
};

// Runs statements as the administrator, outside any test database.
QList<QList<std::optional<QString>>> adminQuery(const QString &sql, const QString &database = QString());

// A fresh database (named after `tag`) that the program's database service then uses.
std::unique_ptr<TestDatabase> useTestDatabase(const QString &tag);

// `s` as an SQL string literal.
QString sqlText(const QString &s);
// The first column of every row, NULL spelt out.
QStringList column(const TestDatabase &db, const QString &sql);
// Every row, its columns joined by "|", NULL spelt out.
QStringList rowsOf(const TestDatabase &db, const QString &sql);

// A session of the server's administrator that stays open across statements,
// for holding row locks while the program's own connection waits on them.
class RootSession {
public:
    explicit RootSession(const QString &database);
    ~RootSession();
    RootSession(const RootSession &) = delete;
    RootSession &operator=(const RootSession &) = delete;

    // Runs one statement and drops its rows.
    void run(const QString &sql);
    // The connection itself (multiple statements per call allowed).
    st_mysql *handle() const { return _m; }
    // Opens a transaction that holds the rows `selectForUpdate` locks.
    void lock(const QString &selectForUpdate) {
        run(QStringLiteral("START TRANSACTION"));
        run(selectForUpdate);
    }

private:
    st_mysql *_m = nullptr;
};

// Takes the database of `root` through the schema's upgrade steps up to and
// including `version`, recording each; empty, or the failed step's name and error.
QString upgradeSchemaTo(RootSession &root, int version);

// Spins the event loop until the service's connection runs a statement that
// starts with `prefix` (and so waits on a lock), then kills that connection.
// Returns false when it never got there.
bool killServiceWhileRunning(const TestDatabase &db, const QString &prefix, int limitMs = 4000);

namespace detail {
struct AwaitState {
    bool done = false;
    std::exception_ptr failure;
};
// Runs the nested loop until `state.done`; aborts the test program after `limitMs`.
void runUntilDone(AwaitState &state, int limitMs);

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> &result, AwaitState &state) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        state.failure = std::current_exception();
    }
    state.done = true;
}
inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, AwaitState &state) {
    try {
        co_await std::move(task);
    } catch (...) {
        state.failure = std::current_exception();
    }
    state.done = true;
}
} // namespace detail

// Waits for a task on a nested event loop and rethrows its failure.
template <typename T>
T await(QCoro::Task<T> &&task, int limitMs = 120000) {
    detail::AwaitState state;
    std::optional<T> result;
    auto runner = detail::capture<T>(std::move(task), result, state);
    detail::runUntilDone(state, limitMs);
    if (state.failure)
        std::rethrow_exception(state.failure);
    return std::move(*result);
}
inline void await(QCoro::Task<void> &&task, int limitMs = 120000) {
    detail::AwaitState state;
    auto runner = detail::captureVoid(std::move(task), state);
    detail::runUntilDone(state, limitMs);
    if (state.failure)
        std::rethrow_exception(state.failure);
}

// The message of the database failure `task` ends with; empty when it succeeds.
template <typename T>
QString errorOf(QCoro::Task<T> &&task) {
    try {
        await(std::move(task));
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

// Lets the event loop run for `ms` milliseconds.
void spin(int ms);

// For cleanupTestCase of a test whose last case may leave a statement of the
// program's database service under way: waits until the service has answered
// everything asked of it before, so that no coroutine waiting on one is left
// suspended when the program ends.
void finishStatements();

// Spins the event loop until `done` holds; false after `limitMs`.
bool waitFor(const std::function<bool()> &done, int limitMs = 20000);

// Starts `work` and returns a flag that turns true once it has ended; the flag
// outlives a case that gives up early.
std::shared_ptr<bool> startTask(std::function<QCoro::Task<void>()> work);

} // namespace velmora::test
