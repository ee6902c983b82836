#pragma once

// Shared pieces of the benchmarks: a bare connector connection with the
// program's TLS settings, root's connection over the socket for making data,
// running a batch of statements, and the median of a set of timings.

#include "engine/infra/heap.h"
#include "engine/infra/settings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <mysql.h>

namespace velmora::bench {

// Ends the benchmark with `what` on standard error.
[[noreturn]] inline void die(const QString &what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(what));
    std::fflush(stderr);
    std::exit(1);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Root over the local server's socket (for making the benchmark's data), in
// `database` when one is named.
inline MYSQL *rootConnect(const QString &socket, const char *database = nullptr) {
    MYSQL *m = mysql_init(nullptr);
    unsigned int protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray s = socket.toUtf8();
    if (!mysql_real_connect(m, "localhost", "root", nullptr, database, 0, s.constData(), CLIENT_MULTI_STATEMENTS))
        die(QStringLiteral("root connection failed: %1").arg(QString::fromUtf8(mysql_error(m))));
    return m;
}

// Runs every statement of `sql`; returns the rows of the last result set.
inline QList<QStringList> run(MYSQL *m, const QByteArray &sql) {
    QList<QStringList> last;
    if (mysql_real_query(m, sql.constData(), (unsigned long)sql.size()))
        die(QStringLiteral("statement failed: %1: %2")
                .arg(QString::fromUtf8(mysql_error(m)), QString::fromUtf8(sql.left(300))));
    for (;;) {
        if (MYSQL_RES *res = mysql_store_result(m)) {
            last.clear();
            const unsigned n = mysql_num_fields(res);
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                QStringList r;
                for (unsigned i = 0; i < n; ++i)
                    r << (row[i] ? QString::fromUtf8(row[i]) : QStringLiteral("NULL"));
                last << r;
            }
            mysql_free_result(res);
        }
        const int next = mysql_next_result(m);
        if (next > 0)
            die(QStringLiteral("statement failed: %1").arg(QString::fromUtf8(mysql_error(m))));
        if (next < 0)
            break;
    }
    return last;
}
// Before the QApplication: widgets draw offscreen unless a platform is set,
// and the preferences store is a file of `prefs`, not the user's.
inline void offscreenWithOwnPreferences(const QTemporaryDir &prefs) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORA_PREFERENCES_FILE", prefs.filePath(QStringLiteral("preferences.json")).toUtf8());
}

// The local server's env file: the first argument, or scripts/localdb's.
inline QHash<QString, QString> serverEnv(int argc, char **argv) {
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMORA_SOURCE_DIR "/.localdb/env");
    auto env = Settings::readAssignments(path);
    if (env.isEmpty())
        die(QStringLiteral("cannot read %1 (start the server with scripts/localdb start)").arg(path));
    return env;
}

// Gives the program's account `rights` on `database`, from either address.
inline void grant(MYSQL *root, const QByteArray &rights, const QByteArray &database, const QString &user) {
    for (const char *host : {"127.0.0.1", "localhost"})
        run(root, "GRANT " + rights + " ON " + database + ".* TO '" + user.toUtf8() + "'@'" + host + "'");
}

inline MYSQL *bareConnect(const DbSettings &s) {
    MYSQL *m = mysql_init(nullptr);
    my_bool on = 1;
    const QByteArray ca = s.caFile.toUtf8();
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.constData());
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, s.host.toUtf8().constData(), s.user.toUtf8().constData(),
                            s.password.toUtf8().constData(), s.database.toUtf8().constData(), unsigned(s.port), nullptr,
                            0)) {
        std::fprintf(stderr, "bare connection failed: %s\n", mysql_error(m));
        std::exit(1);
    }
    return m;
}

} // namespace velmora::bench
