// The cost of one MySQLService::execute in the steady state against bare round
// trips of the connector, measured side by side on the local TLS server.
//   bench_execute [ENV_FILE] [ROUNDS]
#include "infra/mysql_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <mysql.h>

using namespace velmora;

namespace {

QHash<QString, QString> readEnv(const QString &path) {
    QHash<QString, QString> env;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                env.insert(line.left(eq), line.mid(eq + 1));
        }
    }
    return env;
}

MYSQL *bareConnect(const DbSettings &s) {
    MYSQL *m = mysql_init(nullptr);
    my_bool on = 1;
    const QByteArray ca = s.caFile.toUtf8();
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.constData());
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, s.host.toUtf8().constData(), s.user.toUtf8().constData(),
                            s.password.toUtf8().constData(), s.database.toUtf8().constData(), unsigned(s.port),
                            nullptr, 0)) {
        std::fprintf(stderr, "bare connection failed: %s\n", mysql_error(m));
        std::exit(1);
    }
    return m;
}

// Nanoseconds per bare "SELECT 1" round trip, over `n` round trips.
double bareRound(MYSQL *m, int n) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        if (mysql_real_query(m, "SELECT 1", 8)) {
            std::fprintf(stderr, "bare query failed: %s\n", mysql_error(m));
            std::exit(1);
        }
        mysql_free_result(mysql_store_result(m));
    }
    return double(t.nsecsElapsed()) / n;
}

QCoro::Task<double> serviceRound(MySQLService &service, int n) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        co_await service.execute(QStringLiteral("SELECT 1"));
    co_return double(t.nsecsElapsed()) / n;
}

QCoro::Task<void> run(QString envPath, int rounds) {
    const auto env = readEnv(envPath);
    if (env.isEmpty()) {
        std::fprintf(stderr, "cannot read %s (start the server with scripts/localdb start)\n", qPrintable(envPath));
        QCoreApplication::exit(1);
        co_return;
    }
    DbSettings s;
    s.host = env.value("VELMORA_DB_HOST");
    s.port = env.value("VELMORA_DB_PORT").toInt();
    s.user = env.value("VELMORA_DB_USER");
    s.password = env.value("VELMORA_DB_PASSWORD");
    s.database = env.value("VELMORA_DB_NAME");
    s.caFile = env.value("VELMORA_DB_CA");

    MySQLService service(s);
    MYSQL *bare = bareConnect(s);
    try {
        co_await serviceRound(service, 50); // warm both
        bareRound(bare, 50);
        std::vector<double> ratios, bareNs, serviceNs;
        const int batch = 200;
        for (int r = 0; r < rounds; ++r) { // alternate batches so both see the same machine
            const double b = bareRound(bare, batch);
            const double e = co_await serviceRound(service, batch);
            bareNs.push_back(b);
            serviceNs.push_back(e);
            ratios.push_back(e / b);
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("bare round trip (SELECT 1, TLS):   %8.1f us (median of %d batches of %d)\n",
                    median(bareNs) / 1000.0, rounds, batch);
        std::printf("MySQLService::execute (SELECT 1):  %8.1f us\n", median(serviceNs) / 1000.0);
        std::printf("ratio execute / bare round trip:   %8.2f (three liveness probes + the statement = 4 round trips; target <= 4.4)\n",
                    median(ratios));
    } catch (const DbError &e) {
        std::fprintf(stderr, "execute failed: %s\n", qPrintable(e.message()));
        mysql_close(bare);
        QCoreApplication::exit(1);
        co_return;
    }
    mysql_close(bare);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString envPath = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QStringLiteral(VELMORA_SOURCE_DIR "/.localdb/env");
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
    auto task = run(envPath, rounds);
    return app.exec();
}
