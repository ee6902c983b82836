// Sales and entries from several desks at once while their connections are cut
// and stalled; money and stock must stay exact and every outcome told must be true.
#include "engine/infra/mysql_service.h"
#include "engine/pages/view_record/record_actions.h"
#include "tests/support/db_fixture.h"
#include "tests/support/fault_proxy.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::record_actions;
using velmora::test::FaultProxy;
using velmora::test::TestDatabase;

namespace {

// Outcomes of one desk, counted by what it was told; after a run the three counts add up to that
// desk's operations.
struct Tally {
    int saved = 0;   // told saved
    int refused = 0; // told not saved
    int unknown = 0; // told the save could not be confirmed
};

// One desk: its operations one after another, as a user would make them.
QCoro::Task<void> desk(MySQLService *db, int patientID, QString frame, int operations, Tally *tally) {
    // Even steps sell one frame and odd steps add an optical entry, so each desk's 8 operations
    // are 4 sales and 4 entries.
    for (int k = 0; k < operations; ++k) {
        Outcome out;
        if (k % 2 == 0) {
            FrameSaleInput in;
            in.patientID = patientID;
            in.frameNumber = frame;
            in.quantity = QStringLiteral("1");
            in.branch = QStringLiteral("South");
            in.day = QDate(2026, 1, 5);
            in.encoder = QStringLiteral("Op");
            out = co_await sellFrame(in, *db);
        } else {
            EntryInput in;
            in.department = Department::Optical;
            in.patientID = patientID;
            in.isAdmin = true;
            in.day = QDate(2026, 1, 5);
            in.encoder = QStringLiteral("Op");
            in.procedure = QStringLiteral("Adjustment");
            // The charge has three decimals; whatever the save stores, the check below needs each
            // row's charged minus paid to equal its stored subtotal.
            in.charged = QStringLiteral("10.005");
            in.paid = QStringLiteral("3");
            in.branch = QStringLiteral("South");
            out = co_await addEntry(in, *db);
        }
        // The outcome is sorted by the exact unconfirmed text, so any change to that message
        // counts those outcomes as refused and can break the row-count check.
        if (out.ok)
            ++tally->saved;
        else if (out.message ==
                 QStringLiteral("The database did not confirm the save. Check the record before entering it again."))
            ++tally->unknown;
        else
            ++tally->refused;
    }
}

} // namespace

class TestRecordFaults : public QObject {
    Q_OBJECT
private slots:
    void moneyAndStockHoldUnderFaults() {
        TestDatabase db(QStringLiteral("faults"));
        db.admin(QStringLiteral(
            "INSERT INTO opticalPatientInfo(name, birthdate, branch) VALUES ('P1', '1990-01-01', 'South'),"
            " ('P2', '1990-01-01', 'South'), ('P3', '1990-01-01', 'South');"
            "INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch) VALUES"
            " ('Ray', 'F1', 'Full rim', 40, 150.5, 'South'), ('Ray', 'F2', 'Rimless', 40, 99, 'South');"));
        // Six desks of eight operations give 48 outcomes, which the count check below expects in
        // full.
        constexpr int kDesks = 6;
        constexpr int kOperations = 8;
        std::vector<std::unique_ptr<FaultProxy>> proxies;
        std::vector<std::unique_ptr<MySQLService>> desks;
        for (int k = 0; k < kDesks; ++k) {
            // Each desk has its own proxy, so a fault hits one desk's connection and the others
            // keep working.
            proxies.push_back(std::make_unique<FaultProxy>(db.settings().port));
            desks.push_back(std::make_unique<MySQLService>(throughProxy(db.settings(), *proxies.back())));
            // Short limits, the lock wait below the statement limit as always.
            desks.back()->limits().statementMs = 1500;
            // The lock wait of 1 s stays below the 1.5 s statement limit, so a statement waiting
            // on a lock fails on the lock before its own limit ends it.
            desks.back()->limits().probeMs = 1000;
            desks.back()->limits().connection.lockWaitSeconds = 1;
        }

        // Every quarter second one desk's link is cut, stalled, or loses its
        // next answer; a stall ends after longer than the statement limit.
        int faults = 0;
        // The timer is declared after the proxies, so it is destroyed first and its handler, which
        // holds them by reference, cannot run on freed proxies.
        QTimer faultTimer;
        faultTimer.setInterval(250);
        connect(&faultTimer, &QTimer::timeout, this, [&] {
            FaultProxy *p = proxies[size_t(QRandomGenerator::global()->bounded(kDesks))].get();
            ++faults;
            switch (QRandomGenerator::global()->bounded(3)) {
            case 0: p->cutAll(); break;
            case 1:
                p->stallAll();
                // 1800 ms is longer than the 1500 ms statement limit, so a stalled statement runs
                // out its limit before the link resumes.
                QTimer::singleShot(1800, this, [p] { p->resume(); });
                break;
            default:
                p->stallRepliesAfterNextRequest();
                QTimer::singleShot(1800, this, [p] { p->resume(); });
                break;
            }
        });
        faultTimer.start();

        std::vector<Tally> tallies(kDesks);
        std::vector<QCoro::Task<void>> runs;
        // Desk k serves patient 1 + k % 3 (1, 2, 3, 1, 2, 3) and sells F1 on even k and F2 on odd
        // k, so each frame has three desks, at most 12 sales, and never runs out of its 40.
        for (int k = 0; k < kDesks; ++k)
            runs.push_back(desk(desks[size_t(k)].get(), 1 + k % 3, k % 2 ? QStringLiteral("F2") : QStringLiteral("F1"),
                                kOperations, &tallies[size_t(k)]));
        for (auto &run : runs)
            velmora::test::await(std::move(run), 300000);
        faultTimer.stop();
        // Stalled links are released and the loop is spun so pending resumes and replies finish
        // before the database is read.
        for (auto &p : proxies)
            p->resume();
        velmora::test::spin(500);

        Tally all;
        for (const Tally &t : tallies) {
            all.saved += t.saved;
            all.refused += t.refused;
            all.unknown += t.unknown;
        }
        qInfo("faults %d: saved %d, not saved %d, unconfirmed %d", faults, all.saved, all.refused, all.unknown);
        QVERIFY(faults > 0);
        QCOMPARE(all.saved + all.refused + all.unknown, kDesks * kOperations);

        // What was told saved is there, what was told not saved is not.
        const int rows = db.adminValue(QStringLiteral("SELECT COUNT(*) FROM opticalTreatmentRecord")).toInt();
        // An unconfirmed save may or may not have been stored, so with 30 saved and 4 unconfirmed
        // any count from 30 to 34 holds; sales and entries both add rows here.
        QVERIFY2(rows >= all.saved && rows <= all.saved + all.unknown,
                 qPrintable(QStringLiteral("%1 rows for %2 saved").arg(rows).arg(all.saved)));
        // Each balance is the sum of its entries, each row adds up.
        for (int id = 1; id <= 3; ++id) {
            const int entries =
                db.adminValue(
                      QStringLiteral("SELECT COUNT(*) FROM opticalTreatmentRecord WHERE PatientID = %1").arg(id))
                    .toInt();
            // A patient has a balance row exactly when it has at least one entry.
            QCOMPARE(db.adminValue(
                         QStringLiteral("SELECT COUNT(*) FROM opticalPatientBalances WHERE PatientID = %1").arg(id)),
                     QString::number(entries > 0 ? 1 : 0));
            if (entries > 0)
                QCOMPARE(db.adminValue(
                             QStringLiteral("SELECT balance FROM opticalPatientBalances WHERE PatientID = %1").arg(id)),
                         db.adminValue(QStringLiteral("SELECT SUM(subtotaltobal) FROM opticalTreatmentRecord WHERE "
                                                      "PatientID = %1")
                                           .arg(id)));
        }
        // No stored row may have a subtotal that differs from its charged minus paid amount.
        QCOMPARE(db.adminValue(QStringLiteral(
                     "SELECT COUNT(*) FROM opticalTreatmentRecord WHERE amountcharged - amountpaid <> subtotaltobal")),
                 QStringLiteral("0"));
        // Each stock line is its start less what the stored sales took.
        for (const QString &frame : {QStringLiteral("F1"), QStringLiteral("F2")}) {
            // Stored sales are found by their procedure text, one frame per sale, so the stock
            // must be its starting 40 less that count.
            const int sold = db.adminValue(QStringLiteral("SELECT COUNT(*) FROM opticalTreatmentRecord WHERE proce = "
                                                          "'Buy frame: 1 %1'")
                                               .arg(frame))
                                 .toInt();
            QCOMPARE(
                db.adminValue(
                    QStringLiteral("SELECT quantity FROM opticalInventoryFrame WHERE framenumber = '%1'").arg(frame)),
                QString::number(40 - sold));
        }
        // No server thread of a desk is left behind with its locks.
        QTRY_COMPARE_WITH_TIMEOUT(
            db.adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' AND "
                                         "COMMAND <> 'Sleep' AND ID <> CONNECTION_ID()")
                              .arg(db.name())),
            QStringLiteral("0"), 5000);
    }
};

QTEST_GUILESS_MAIN(TestRecordFaults)
#include "test_record_faults.moc"
