// A node of the three-node cluster cut off from the other two while its own
// desks still reach it, as a branch whose link to the others fails: node 3's
// group traffic (on an address of its own, 127.0.0.3) is dropped with
// nftables, then let through again. The cluster keeps Galera's default
// failure detection, so node 3 serves its desks for a few seconds more before
// it gives up and refuses every statement (error 1047).
//
// What must hold: a save on the cut-off node is told at once, in words, that
// the database is not available and nothing was saved, without running again
// on new connections; a save whose COMMIT waits on the cut is told as soon as
// settling it meets the node's refusal; the desks on the other two nodes go
// on; nothing is stored on the cut-off node; and once healed, all three nodes
// hold the same money and stock.
#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/pages/view_record/record_actions.h"
#include "engine/texts/messages.h"
#include "tests/support/checks.h"
#include "tests/support/cluster_nodes.h"
#include "tests/support/db_fixture.h"
#include "tests/support/network_cut.h"
#include "tests/support/told.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTest>
#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::record_actions;
using namespace velmora::test;

namespace {

constexpr int kNodes = 3;
constexpr int kCutNode = 2; // node 3, counted from 0

// "state size status" of a node, from its own view, whatever it serves.
QString stateOf(int node) {
    const auto rows = onNode(node, QString(),
                             QStringLiteral("SHOW STATUS WHERE Variable_name IN ('wsrep_local_state_comment', "
                                            "'wsrep_cluster_size', 'wsrep_cluster_status')"),
                             NodeRead::AsItIs);
    QHash<QString, QString> v;
    for (const QStringList &r : rows)
        v.insert(r.value(0).toLower(), r.value(1));
    return QStringLiteral("%1 %2 %3")
        .arg(v.value(QStringLiteral("wsrep_local_state_comment")), v.value(QStringLiteral("wsrep_cluster_size")),
             v.value(QStringLiteral("wsrep_cluster_status")));
}

// Spins the event loop until `holds`, asking it every 50 ms.
bool pollFor(const std::function<bool()> &holds, int limitMs) {
    QElapsedTimer last;
    last.start();
    bool first = true;
    return waitFor(
        [&] {
            if (!first && last.elapsed() < 50)
                return false;
            first = false;
            last.restart();
            return holds();
        },
        limitMs);
}

// What one action was told, and when it began and ended (ms of one clock).
struct Action {
    Told told = Told::Failed;
    QString message;
    qint64 began = 0;
    qint64 ended = 0;
};
using Ledger = QHash<QString, Action>;

QCoro::Task<void> save(MySQLService *db, int patientID, QString encoder, bool sale, const QElapsedTimer *clock,
                       Ledger *ledger) {
    Action a;
    a.began = clock->elapsed();
    Outcome out;
    if (sale)
        out = co_await sellFrame(frameSale(patientID, encoder), *db);
    else
        out = co_await addEntry(
            opticalEntry(patientID, encoder, QStringLiteral("Eye exam"), QStringLiteral("25.50"), QStringLiteral("5")),
            *db);
    a.ended = clock->elapsed();
    a.told = toldOf(out);
    a.message = out.message;
    ledger->insert(encoder, a);
    if (!out.ok)
        qInfo("%s (%lld-%lld ms): %s", qPrintable(encoder), a.began, a.ended, qPrintable(out.message));
}

// A desk of the majority saving entries and sales at the pace of staff until
// told to stop.
QCoro::Task<void> majorityDesk(MySQLService *db, int desk, int patientID, const bool *stop, const QElapsedTimer *clock,
                               Ledger *ledger, bool *finished) {
    for (int k = 0; !*stop; ++k) {
        co_await save(db, patientID, QStringLiteral("major-%1-%2").arg(desk).arg(k), k % 2 == 1, clock, ledger);
        co_await QCoro::sleepFor(std::chrono::milliseconds(150 + QRandomGenerator::global()->bounded(100)));
    }
    *finished = true;
}

} // namespace

class TestClusterCut : public QObject {
    Q_OBJECT

    std::vector<int> _ports;
    QStringList _groupHosts;
    QList<int> _groupPorts;

private slots:
    void initTestCase() {
        const QString reason = LoopbackCut::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        // An earlier test of the cluster may have killed a node: a start
        // brings the cluster back whole (and does nothing when it is).
        const QString envFile = QProcessEnvironment::systemEnvironment().value(QStringLiteral("VELMORA_TEST_ENV"));
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_CLUSTER_DETECTION"), QStringLiteral("default"));
        start.setProcessEnvironment(env);
        start.setProcessChannelMode(QProcess::ForwardedChannels);
        start.start(QStringLiteral(VELMORA_SOURCE_DIR "/scripts/localcluster"),
                    {QStringLiteral("start"), QFileInfo(envFile).absolutePath()});
        QVERIFY(start.waitForFinished(300000));
        QCOMPARE(start.exitCode(), 0);

        for (const QString &p : clusterList("VELMORA_CLUSTER_PORTS"))
            _ports.push_back(p.toInt());
        _groupHosts = clusterList("VELMORA_CLUSTER_GROUP_HOSTS");
        for (const QString &p : clusterList("VELMORA_CLUSTER_GROUP_PORTS"))
            _groupPorts << p.toInt();
        QCOMPARE(int(_ports.size()), kNodes);
        QCOMPARE(_groupPorts.size(), kNodes);
        QCOMPARE(_groupHosts.size(), kNodes);
        // The cut node talks to the group from an address no other node uses.
        QCOMPARE(_groupHosts.count(_groupHosts[kCutNode]), 1);
        for (int n = 0; n < kNodes; ++n)
            QCOMPARE(stateOf(n), QStringLiteral("Synced 3 Primary"));
    }

    void cutOffNodeAnswersAtOnceAndTheMajorityGoesOn() {
        TestDatabase db(QStringLiteral("cut"));
        // P1: the cut-off node's saves; P2: the save in flight; P3, P4: the majority's desks.
        db.admin(QStringLiteral(
            "INSERT INTO opticalPatientInfo(name, birthdate, branch) VALUES ('P1', '1990-01-01', 'North'), "
            "('P2', '1990-01-01', 'North'), ('P3', '1990-01-01', 'North'), ('P4', '1990-01-01', 'North');"
            "INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch) "
            "VALUES ('Ray', 'F1', 'Full rim', 100, 150.5, 'North');"));
        const QStringList ids = column(db, QStringLiteral("SELECT PatientID FROM opticalPatientInfo ORDER BY name"));
        QCOMPARE(ids.size(), 4);
        for (int n = 0; n < kNodes; ++n)
            QCOMPARE(valueOnNode(n, db.name(), QStringLiteral("SELECT COUNT(*) FROM opticalPatientInfo")),
                     QStringLiteral("4"));

        // Each desk talks to its own node's address, as a branch's desks do.
        auto deskOn = [&](int node) {
            DbSettings s = db.settings();
            s.port = _ports[size_t(node)];
            return std::make_unique<MySQLService>(s);
        };
        auto cutDesk = deskOn(kCutNode);
        auto flightDesk = deskOn(kCutNode);
        // Its COMMIT is certain to be still waiting on the cut when its time
        // runs out, well before the node gives up on the others.
        flightDesk->limits().actionMs = 3000;
        std::vector<std::unique_ptr<MySQLService>> majority;
        majority.push_back(deskOn(0));
        majority.push_back(deskOn(1));

        QElapsedTimer clock;
        clock.start();
        Ledger ledger;
        // Every desk saves once before the cut.
        await(save(cutDesk.get(), ids[0].toInt(), QStringLiteral("before-cut"), false, &clock, &ledger));
        await(save(flightDesk.get(), ids[1].toInt(), QStringLiteral("before-flight"), false, &clock, &ledger));
        for (int d = 0; d < 2; ++d)
            await(save(majority[size_t(d)].get(), ids[2 + d].toInt(), QStringLiteral("before-major-%1").arg(d), false,
                       &clock, &ledger));
        for (const QString &k : QStringList{QStringLiteral("before-cut"), QStringLiteral("before-flight"),
                                            QStringLiteral("before-major-0"), QStringLiteral("before-major-1")})
            QCOMPARE(int(ledger.value(k).told), int(Told::Saved));

        LoopbackCut cut(_groupHosts[kCutNode], _groupPorts);
        const QString failed = cut.cut();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const qint64 cutAt = clock.elapsed();

        // A save whose COMMIT waits on the cut, and the majority's desks.
        auto flight = startTask([&]() -> QCoro::Task<void> {
            co_await save(flightDesk.get(), ids[1].toInt(), QStringLiteral("flight"), false, &clock, &ledger);
        });
        bool stop = false;
        bool finished[2] = {false, false};
        std::vector<QCoro::Task<void>> desks;
        for (int d = 0; d < 2; ++d)
            desks.push_back(
                majorityDesk(majority[size_t(d)].get(), d, ids[2 + d].toInt(), &stop, &clock, &ledger, &finished[d]));

        // Node 3 gives up on the others and refuses its desks; the others
        // put it out of their view.
        qint64 refusedAt = -1;
        qint64 majorityAt = -1;
        QVERIFY(pollFor(
            [&] {
                if (refusedAt < 0 && stateOf(kCutNode).endsWith(QLatin1String("non-Primary")))
                    refusedAt = clock.elapsed();
                if (majorityAt < 0 && stateOf(0) == QStringLiteral("Synced 2 Primary"))
                    majorityAt = clock.elapsed();
                return refusedAt >= 0 && majorityAt >= 0;
            },
            60000));
        qInfo("after the cut: node 3 refuses from %lld ms, the others go on without it from %lld ms", refusedAt - cutAt,
              majorityAt - cutAt);

        // The save in flight: told once settling met the node's refusal, not
        // after the whole of the settling's own time.
        QVERIFY(waitFor([&] { return *flight; }, 30000));
        const Action inFlight = ledger.value(QStringLiteral("flight"));
        qInfo("the save in flight was told after %lld ms: %s", inFlight.ended - inFlight.began,
              qPrintable(inFlight.message));
        QCOMPARE(inFlight.message, messages::saveUnconfirmedUnavailable());
        QCOMPARE(int(inFlight.told), int(Told::Unconfirmed));
        QVERIFY2(inFlight.ended <= std::max(inFlight.began + flightDesk->limits().actionMs, refusedAt) + 1000,
                 qPrintable(QStringLiteral("told %1 ms after the node's refusal")
                                .arg(inFlight.ended - std::max(inFlight.began + 3000, refusedAt))));

        // Saves on the cut-off node: refused at once, in words, on no more
        // than one new connection each.
        for (int k = 0; k < 2; ++k) {
            const int made = cutDesk->connectionsMade();
            const QString encoder = QStringLiteral("refused-%1").arg(k);
            await(save(cutDesk.get(), ids[0].toInt(), encoder, k == 1, &clock, &ledger));
            const Action a = ledger.value(encoder);
            QCOMPARE(a.message, messages::saveUnavailable());
            QVERIFY2(a.ended - a.began <= 1000, qPrintable(QStringLiteral("told after %1 ms").arg(a.ended - a.began)));
            QVERIFY2(cutDesk->connectionsMade() - made <= 1,
                     qPrintable(QStringLiteral("%1 connections for one save").arg(cutDesk->connectionsMade() - made)));
        }
        // A read there says the same, once.
        {
            QElapsedTimer t;
            t.start();
            QString told;
            try {
                await(cutDesk->execute(QStringLiteral("SELECT COUNT(*) FROM opticalPatientInfo")));
            } catch (const DbError &e) {
                QCOMPARE(e.errorNumber(), kNodeNotReadyError);
                told = readFailureText(e, messages::genericError());
            }
            QCOMPARE(told, messages::readUnavailable());
            QVERIFY(t.elapsed() <= 1000);
        }

        // The majority's desks go on for a while, then stop.
        const qint64 goOnUntil = clock.elapsed() + 3000;
        QVERIFY(pollFor([&] { return clock.elapsed() >= goOnUntil; }, 10000));
        stop = true;
        QVERIFY(waitFor([&] { return finished[0] && finished[1]; }, 60000));
        for (auto &d : desks)
            await(std::move(d));
        int majoritySaved[2] = {0, 0};
        for (auto it = ledger.cbegin(); it != ledger.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("major-")))
                continue;
            const Action &a = it.value();
            // Only a save at the moment of the cut, waiting out the
            // cluster's detection, may fail, and then it stored nothing
            // (checked below); every later one is saved.
            if (a.began >= majorityAt)
                QVERIFY2(a.told == Told::Saved, qPrintable(it.key() + QStringLiteral(": ") + a.message));
            else
                QVERIFY2(a.told != Told::Unconfirmed, qPrintable(it.key() + QStringLiteral(": ") + a.message));
            if (a.told == Told::Saved && a.began >= majorityAt)
                ++majoritySaved[it.key().section(u'-', 1, 1).toInt()];
        }
        QVERIFY2(majoritySaved[0] >= 2 && majoritySaved[1] >= 2,
                 qPrintable(QStringLiteral("saved %1 and %2").arg(majoritySaved[0]).arg(majoritySaved[1])));

        // Healed: node 3 catches up with the others.
        cut.heal();
        const qint64 healedAt = clock.elapsed();
        QVERIFY(pollFor([&] { return stateOf(kCutNode) == QStringLiteral("Synced 3 Primary"); }, 90000));
        qInfo("node 3 was back in the cluster %lld ms after the heal", clock.elapsed() - healedAt);

        // On every node: each action's rows are what it was told, and nothing
        // of the cut-off node's saves is stored.
        QStringList sums;
        for (int n = 0; n < kNodes; ++n) {
            const QHash<QString, int> rows = opticalRowsByEncoder(n, db.name());
            for (auto it = ledger.cbegin(); it != ledger.cend(); ++it) {
                const int stored = rows.value(it.key());
                const bool right = it.value().told == Told::Saved ? stored == 1 : stored == 0;
                QVERIFY2(right, qPrintable(QStringLiteral("node %1: %2 was told \"%3\" and has %4 rows")
                                               .arg(n + 1)
                                               .arg(it.key(), it.value().message)
                                               .arg(stored)));
            }
            CHECKED(checkMoneyAndStock(n, db.name(), 100));
            QStringList sum;
            for (const QStringList &r :
                 onNode(n, db.name(),
                        QStringLiteral("CHECKSUM TABLE opticalTreatmentRecord, opticalPatientBalances, "
                                       "opticalInventoryFrame")))
                sum << r.value(1);
            sums << sum.join(u',');
        }
        QCOMPARE(sums.value(1), sums.value(0));
        QCOMPARE(sums.value(2), sums.value(0));
    }
};

QTEST_GUILESS_MAIN(TestClusterCut)
#include "test_cluster_cut.moc"
