#pragma once
// A session of the server's administrator that stays open across statements,
// for holding row locks while the program's own connection waits on them.

#include "infra/mysql_service.h"
#include "support/db_fixture.h"

#include <QElapsedTimer>
#include <QString>
#include <QtTest>
#include <functional>
#include <memory>
#include <mysql.h>

namespace velmora::test {

class RootSession {
public:
    explicit RootSession(const QString &database) {
        _m = mysql_init(nullptr);
        const QByteArray socket = TestServer::get().value(QStringLiteral("VELMORA_DB_SOCKET")).toUtf8();
        const QByteArray db = database.toUtf8();
        unsigned int protocol = MYSQL_PROTOCOL_SOCKET;
        mysql_optionsv(_m, MYSQL_OPT_PROTOCOL, &protocol);
        mysql_optionsv(_m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(_m, "localhost", "root", nullptr, db.constData(), 0, socket.constData(), 0))
            qFatal("root session: %s", mysql_error(_m));
    }
    ~RootSession() { mysql_close(_m); }
    RootSession(const RootSession &) = delete;
    RootSession &operator=(const RootSession &) = delete;

    // Runs one statement and drops its rows.
    void run(const QString &sql) {
        const QByteArray bytes = sql.toUtf8();
        if (mysql_real_query(_m, bytes.constData(), (unsigned long)bytes.size()))
            qFatal("root session: %s: %s", mysql_error(_m), bytes.constData());
        if (MYSQL_RES *res = mysql_store_result(_m))
            mysql_free_result(res);
    }
    // Opens a transaction that holds the rows `selectForUpdate` locks.
    void lock(const QString &selectForUpdate) {
        run(QStringLiteral("START TRANSACTION"));
        run(selectForUpdate);
    }

private:
    MYSQL *_m = nullptr;
};

// Spins the event loop until the service's connection runs a statement that
// starts with `prefix` (and so waits on a lock), then kills that connection.
// Returns false when it never got there.
inline bool killServiceWhileRunning(const TestDatabase &db, const QString &prefix, int limitMs = 4000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        const unsigned long id = MySQLService::instance().currentThreadId();
        if (id != 0) {
            const QString running = db.adminValue(
                QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE '%2%'")
                    .arg(id)
                    .arg(prefix));
            if (running == QLatin1String("1")) {
                db.admin(QStringLiteral("KILL CONNECTION %1").arg(id));
                return true;
            }
        }
        spin(20);
    }
    return false;
}

// Starts `work` and returns a flag that turns true once it has ended; the flag
// outlives a case that gives up early.
inline std::shared_ptr<bool> startTask(std::function<QCoro::Task<void>()> work) {
    auto done = std::make_shared<bool>(false);
    [](std::function<QCoro::Task<void>()> w, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await w();
        *flag = true;
    }(std::move(work), done);
    return done;
}

} // namespace velmora::test
