// The cost of one MySQLService::execute in the steady state against bare round
// trips of the connector, measured side by side on the local TLS server.
//   bench_execute [ENV_FILE] [ROUNDS]
#include "bench/bench_support.h"
#include "engine/infra/mysql_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <mysql.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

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

// Spaced as a person uses the program: one call every 2 ms, the thread idle
// in between (the event loop for the service, a sleep for the bare connector).
// Each returns the median time of one call in nanoseconds.
constexpr auto kSpacing = std::chrono::milliseconds(2);

double bareSpaced(MYSQL *m, int n) {
    std::vector<double> ns;
    for (int i = 0; i < n; ++i) {
        std::this_thread::sleep_for(kSpacing);
        QElapsedTimer t;
        t.start();
        if (mysql_real_query(m, "SELECT 1", 8)) {
            std::fprintf(stderr, "bare query failed: %s\n", mysql_error(m));
            std::exit(1);
        }
        mysql_free_result(mysql_store_result(m));
        ns.push_back(double(t.nsecsElapsed()));
    }
    return median(ns);
}

QCoro::Task<double> serviceSpaced(MySQLService &service, int n) {
    std::vector<double> ns;
    for (int i = 0; i < n; ++i) {
        co_await QCoro::sleepFor(kSpacing);
        QElapsedTimer t;
        t.start();
        co_await service.execute(QStringLiteral("SELECT 1"));
        ns.push_back(double(t.nsecsElapsed()));
    }
    co_return median(ns);
}

QCoro::Task<void> phases(MySQLService &service, MYSQL *bare, int rounds, const char *title) {
    std::printf("%s\n", title);
    std::vector<double> ratios, bareNs, serviceNs;
    const int batch = 200;
    for (int r = 0; r < rounds; ++r) { // alternate batches so both see the same machine
        const double b = bareRound(bare, batch);
        const double e = co_await serviceRound(service, batch);
        bareNs.push_back(b);
        serviceNs.push_back(e);
        ratios.push_back(e / b);
    }
    std::printf(" back to back\n");
    std::printf("  bare round trip (SELECT 1, TLS):   %8.1f us (median of %d batches of %d)\n", median(bareNs) / 1000.0,
                rounds, batch);
    std::printf("  MySQLService::execute (SELECT 1):  %8.1f us\n", median(serviceNs) / 1000.0);
    std::printf("  ratio execute / bare round trip:   %8.2f (three liveness probes and the statement, sent together;"
                " target <= 4.4)\n",
                median(ratios));

    // One call every 2 ms; the bare round trip of the same batch is the yardstick.
    std::vector<double> spacedRatios, spacedBareRatios, spacedNs, spacedBareNs;
    const int spaced = 50;
    for (int r = 0; r < rounds; ++r) {
        const double b = bareRound(bare, batch);
        const double sb = bareSpaced(bare, spaced);
        const double e = co_await serviceSpaced(service, spaced);
        spacedNs.push_back(e);
        spacedBareNs.push_back(sb);
        spacedRatios.push_back(e / b);
        spacedBareRatios.push_back(e / sb);
    }
    std::printf(" one call every 2 ms\n");
    std::printf("  bare round trip, spaced:           %8.1f us (median of %d batches of %d)\n",
                median(spacedBareNs) / 1000.0, rounds, spaced);
    std::printf("  MySQLService::execute, spaced:     %8.1f us\n", median(spacedNs) / 1000.0);
    std::printf("  ratio execute / bare round trip:   %8.2f (the back-to-back bare round trip; target <= 5)\n",
                median(spacedRatios));
    std::printf("  ratio execute / spaced bare:       %8.2f\n", median(spacedBareRatios));
    std::fflush(stdout);
}

QCoro::Task<void> run(QString envPath, int rounds) {
    const auto env = Settings::readAssignments(envPath);
    if (env.isEmpty()) {
        std::fprintf(stderr, "cannot read %s (start the server with scripts/localdb start)\n", qPrintable(envPath));
        QCoreApplication::exit(1);
        co_return;
    }
    const DbSettings s = Settings::dbFromAssignments(env);

    MySQLService service(s);
    MYSQL *bare = bench::bareConnect(s);
    try {
        co_await serviceRound(service, 50); // warm both
        bareRound(bare, 50);
        co_await phases(service, bare, rounds, "on the machine as it is");
        {
            // Every core kept busy by threads of this process that only compute,
            // as other programs would: the UI thread, the worker and the server
            // compete with them for the CPU.
            std::atomic<bool> stop{false};
            std::vector<std::thread> hogs;
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            for (unsigned i = 0; i < cores; ++i)
                hogs.emplace_back([&stop] {
                    volatile unsigned long x = 1;
                    while (!stop.load(std::memory_order_relaxed))
                        x = x * 6364136223846793005ul + 1;
                });
            char title[64];
            std::snprintf(title, sizeof title, "with %u threads computing beside it", cores);
            co_await phases(service, bare, std::max(3, rounds / 3), title);
            stop = true;
            for (std::thread &t : hogs)
                t.join();
        }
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
    keepFreedMemoryForReuse(); // the program's own heap settings, set first as it sets them
    QCoreApplication app(argc, argv);
    const QString envPath =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMORA_SOURCE_DIR "/.localdb/env");
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
    auto task = run(envPath, rounds);
    return app.exec();
}
