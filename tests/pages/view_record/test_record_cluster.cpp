// Desks spread over the three primaries of a Galera cluster: first entries of
// one patient booked on every node at once, sales of one stock line from every
// node, and a node killed with SIGKILL while they run. Money and stock must
// stay exact on every node that is left, and every outcome told must be true.
// The test run's cluster keeps Galera's default failure detection, so the
// nodes left hold every commit back for seconds after the kill.
#include "engine/infra/mysql_service.h"
#include "engine/pages/view_record/record_actions.h"
#include "tests/support/checks.h"
#include "tests/support/cluster_nodes.h"
#include "tests/support/db_fixture.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/told.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>
#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::record_actions;
using namespace velmora::test;
using velmora::test::FaultProxy;
using velmora::test::TestDatabase;
using velmora::test::TestServer;

namespace {

constexpr int kNodes = 3;
constexpr int kDesks = 6;
constexpr int kStock = 200;

// What each action was told, by the encoder name it wrote.
using Ledger = QHash<QString, Told>;
// When each sale or entry of the second phase began and ended, in ms of one clock.
using Spans = QHash<QString, QPair<qint64, qint64>>;

QCoro::Task<void> firstEntry(MySQLService *db, int patientID, QString encoder, Ledger *ledger) {
    const Outcome out = co_await addEntry(
        opticalEntry(patientID, encoder, QStringLiteral("Eye exam"), QStringLiteral("25.50"), QStringLiteral("5")),
        *db);
    ledger->insert(encoder, toldOf(out));
    if (!out.ok)
        qInfo("%s: %s", qPrintable(encoder), qPrintable(out.message));
}

// One desk selling frames and adding entries, one after another.
QCoro::Task<void> salesDesk(MySQLService *db, int desk, int patientID, int operations, Ledger *ledger, int *done,
                            const QElapsedTimer *clock, Spans *spans) {
    for (int k = 0; k < operations; ++k) {
        const QString encoder = QStringLiteral("sale-%1-%2").arg(desk).arg(k);
        const qint64 began = clock->elapsed();
        Outcome out;
        if (k % 3 != 2)
            out = co_await sellFrame(frameSale(patientID, encoder), *db);
        else
            out = co_await addEntry(opticalEntry(patientID, encoder, QStringLiteral("Adjustment"),
                                                 QStringLiteral("10.50"), QStringLiteral("3")),
                                    *db);
        ledger->insert(encoder, toldOf(out));
        spans->insert(encoder, {began, clock->elapsed()});
        if (!out.ok)
            qInfo("%s: %s", qPrintable(encoder), qPrintable(out.message));
        ++*done;
        // Staff at a desk need a moment between two sales; desks that sell one
        // line back to back for seconds on several nodes at once can starve
        // one of them (see the README's cluster section).
        co_await QCoro::sleepFor(std::chrono::milliseconds(50 + QRandomGenerator::global()->bounded(100)));
    }
}

} // namespace

class TestRecordCluster : public QObject {
    Q_OBJECT

    std::vector<int> _ports;

private slots:
    void initTestCase() {
        for (const QString &p : clusterList("VELMORA_CLUSTER_PORTS"))
            _ports.push_back(p.toInt());
        QCOMPARE(int(_ports.size()), kNodes);
        QCOMPARE(clusterList("VELMORA_CLUSTER_PIDFILES").size(), kNodes);
        // Every node is a primary of one cluster, each with its own key offset.
        QSet<QString> offsets;
        for (int n = 0; n < kNodes; ++n) {
            const auto row = onNode(n, QString(),
                                    QStringLiteral("SELECT VARIABLE_VALUE, @@auto_increment_increment, "
                                                   "@@auto_increment_offset FROM information_schema.GLOBAL_STATUS "
                                                   "WHERE VARIABLE_NAME = 'WSREP_CLUSTER_SIZE'"));
            QCOMPARE(row.value(0).value(0), QString::number(kNodes));
            QCOMPARE(row.value(0).value(1), QString::number(kNodes));
            offsets.insert(row.value(0).value(2));
        }
        QCOMPARE(int(offsets.size()), kNodes);
    }

    void desksOnEveryNodeKeepMoneyAndStockExact() {
        TestDatabase db(QStringLiteral("cluster"));
        constexpr int kFirstEntryPatients = 4;
        QString patients;
        for (int k = 1; k <= kFirstEntryPatients + kDesks; ++k)
            patients += QStringLiteral("%1('P%2', '1990-01-01', 'North')").arg(k > 1 ? ", " : "").arg(k);
        db.admin(QStringLiteral("INSERT INTO opticalPatientInfo(name, birthdate, branch) VALUES %1;"
                                "INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch) "
                                "VALUES ('Ray', 'F1', 'Full rim', %2, 150.5, 'North');")
                     .arg(patients)
                     .arg(kStock));
        const QStringList ids = velmora::test::column(db, QStringLiteral("SELECT PatientID FROM opticalPatientInfo "
                                                                         "ORDER BY name"));
        QCOMPARE(ids.size(), kFirstEntryPatients + kDesks);
        // Every node has the rows before the desks start.
        for (int n = 0; n < kNodes; ++n)
            QCOMPARE(valueOnNode(n, db.name(), QStringLiteral("SELECT quantity FROM opticalInventoryFrame")),
                     QString::number(kStock));

        // Desk d works on node d % 3, through one address that, like the
        // cluster's usual address, sends a new connection to a node that is up.
        std::vector<std::unique_ptr<FaultProxy>> proxies;
        std::vector<std::unique_ptr<MySQLService>> desks;
        for (int d = 0; d < kDesks; ++d) {
            std::vector<int> order;
            for (int k = 0; k < kNodes; ++k)
                order.push_back(_ports[size_t((d + k) % kNodes)]);
            proxies.push_back(std::make_unique<FaultProxy>(order));
            desks.push_back(std::make_unique<MySQLService>(throughProxy(db.settings(), *proxies.back())));
        }

        // The first entry of one patient from every desk at once, patient after patient.
        Ledger ledger;
        for (int p = 0; p < kFirstEntryPatients; ++p) {
            std::vector<QCoro::Task<void>> runs;
            for (int d = 0; d < kDesks; ++d)
                runs.push_back(firstEntry(desks[size_t(d)].get(), ids[p].toInt(),
                                          QStringLiteral("first-%1-%2").arg(p).arg(d), &ledger));
            for (auto &run : runs)
                velmora::test::await(std::move(run), 120000);
        }
        int firstFailed = 0;
        for (auto it = ledger.cbegin(); it != ledger.cend(); ++it)
            firstFailed += it.value() != Told::Saved ? 1 : 0;
        qInfo("first entries: %d of %d not saved", firstFailed, kFirstEntryPatients * kDesks);
        // Conflicts between the nodes run the units again: none of them is lost.
        QCOMPARE(firstFailed, 0);

        // Sales of one stock line from every desk; node 3 is killed on the way.
        constexpr int kOperations = 12;
        std::vector<int> done(kDesks, 0);
        std::vector<QCoro::Task<void>> runs;
        QElapsedTimer clock;
        clock.start();
        Spans spans;
        for (int d = 0; d < kDesks; ++d)
            runs.push_back(salesDesk(desks[size_t(d)].get(), d, ids[kFirstEntryPatients + d].toInt(), kOperations,
                                     &ledger, &done[size_t(d)], &clock, &spans));
        const bool reached = velmora::test::waitFor(
            [&] {
                int total = 0;
                for (int n : done)
                    total += n;
                return total >= kDesks * kOperations / 3;
            },
            120000);
        QVERIFY(reached);
        QFile pidFile(clusterList("VELMORA_CLUSTER_PIDFILES").value(2));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t victim = pid_t(pidFile.readAll().trimmed().toLongLong());
        QVERIFY(victim > 1);
        QCOMPARE(::kill(victim, SIGKILL), 0);
        const qint64 killedAt = clock.elapsed();
        // Until the nodes left have put the lost one out of their view, they
        // hold every commit back.
        QVERIFY(velmora::test::waitFor(
            [&] {
                return valueOnNode(0, db.name(),
                                   QStringLiteral("SELECT VARIABLE_VALUE FROM "
                                                  "information_schema.GLOBAL_STATUS WHERE "
                                                  "VARIABLE_NAME = 'WSREP_CLUSTER_SIZE'")) ==
                       QString::number(kNodes - 1);
            },
            60000));
        const qint64 settledAt = clock.elapsed();
        qInfo("the nodes left settled the lost node in %lld ms", settledAt - killedAt);
        for (auto &run : runs)
            velmora::test::await(std::move(run), 240000);

        int counts[3] = {0, 0, 0};
        for (auto it = ledger.cbegin(); it != ledger.cend(); ++it)
            ++counts[int(it.value())];
        qInfo("all: saved %d, not saved %d, unconfirmed %d", counts[int(Told::Saved)], counts[int(Told::Failed)],
              counts[int(Told::Unconfirmed)]);
        QCOMPARE(int(ledger.size()), kFirstEntryPatients * kDesks + kDesks * kOperations);
        // No action is told "not saved" for a conflict: a conflict runs it
        // again. Only one that was running while the nodes left held their
        // commits back may have run out of its time (and then saved nothing,
        // checked below). A COMMIT held back past the action's time is settled
        // by its token. A node dying under an action runs it again on another
        // node, unless its COMMIT was in flight there; that one alone, on a
        // desk whose connection was to the killed node, may be told the save
        // was not confirmed, and then it is truly not stored (checked below).
        QHash<int, int> unconfirmedByDesk;
        for (auto it = ledger.cbegin(); it != ledger.cend(); ++it) {
            if (it.value() == Told::Failed) {
                const auto span = spans.value(it.key(), {-1, -1});
                QVERIFY2(span.second >= killedAt && span.first <= settledAt,
                         qPrintable(it.key() + QStringLiteral(" was told not saved outside the node's loss")));
            }
            if (it.value() == Told::Unconfirmed) {
                const QStringList parts = it.key().split(u'-');
                QCOMPARE(parts.value(0), QStringLiteral("sale"));
                const int desk = parts.value(1).toInt();
                QVERIFY2(desk % kNodes == 2, qPrintable(it.key() + QStringLiteral(" was not on the killed node")));
                ++unconfirmedByDesk[desk];
            }
        }
        for (int n : unconfirmedByDesk)
            QVERIFY2(n <= 1, "more than one unconfirmed action on one desk");

        // On both nodes left: each action's rows are what it was told.
        for (int n = 0; n < 2; ++n) {
            const QHash<QString, int> rows = opticalRowsByEncoder(n, db.name());
            for (auto it = ledger.cbegin(); it != ledger.cend(); ++it) {
                const int stored = rows.value(it.key());
                const bool right = it.value() == Told::Saved ? stored == 1 : stored == 0;
                QVERIFY2(right, qPrintable(QStringLiteral("node %1: %2 was told %3 and has %4 rows")
                                               .arg(n + 1)
                                               .arg(it.key())
                                               .arg(int(it.value()))
                                               .arg(stored)));
            }
            // Every balance is the sum of its entries, the stock line its start
            // less what the stored sales took; one balance row per patient.
            CHECKED(checkMoneyAndStock(n, db.name(), kStock));
            QCOMPARE(valueOnNode(n, db.name(),
                                 QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT PatientID) FROM "
                                                "opticalPatientBalances")),
                     QStringLiteral("0"));
        }

        // No node was told to end a thread of another node's numbering, and
        // no command went out empty. A node reports a conflict abort that
        // lands while it parses a whole statement as a syntax error (1064)
        // too; the program runs such a unit again, and the checks above show
        // its outcome: only a 1064 on an empty statement is the program's.
        const QString account = db.settings().user + QLatin1Char('[');
        for (const QString &socket : clusterList("VELMORA_CLUSTER_SOCKETS")) {
            QFile log(QFileInfo(socket).dir().filePath(QStringLiteral("sql-errors.log")));
            if (!log.open(QIODevice::ReadOnly))
                continue; // nothing refused there
            for (const QByteArray &line : log.readAll().split('\n')) {
                const QString text = QString::fromUtf8(line);
                if (!text.contains(account))
                    continue;
                QVERIFY2(!text.contains(QLatin1String("ERROR 1094:")), qPrintable(text));
                if (text.contains(QLatin1String("ERROR 1064:")))
                    QVERIFY2(!text.section(QStringLiteral(" : "), -1).trimmed().isEmpty(), qPrintable(text));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRecordCluster)
#include "test_record_cluster.moc"
