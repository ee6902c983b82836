// Twenty desks, each through a proxy that cuts its connections every 0.3 to
// 1.5 s, writing on the paths the staff use most for a bounded time. Every
// outcome a desk was told must be true of the rows, nothing may be stored
// twice, and money and stock must come out exact.
#include "engine/infra/mysql_service.h"
#include "engine/pages/inventory/inventory_dental_state.h"
#include "engine/pages/inventory/inventory_frames_state.h"
#include "engine/pages/new_patient_state.h"
#include "engine/pages/reports/expenses_state.h"
#include "engine/pages/view_record/record_actions.h"
#include "tests/support/db_fixture.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"
#include "tests/support/told.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::record_actions;
using namespace velmora::test;

namespace {

// Each desk gets its own proxy. Desk 0 runs the front desk through the shared service instance.
// Desks 1 to 19 each run recordDesk on a service of their own.
constexpr int kDesks = 20;      // desk 0 is the program's own service
constexpr int kSoakMs = 20000;  // how long the desks write
// A desk's patient is (desk + k) % kPatients, so different desks write to the same few patients at
// the same time. For example, desk 3 at step 4 uses patient 2.
constexpr int kPatients = 5;    // of each department, shared by the desks
// The final stock checks start from these numbers and subtract what the stored sales took.
constexpr int kFrames = 100000; // stock at the start
constexpr int kLenses = 100000;
constexpr int kGauze = 1000;

// All tasks share one Ledger. Every key is unique per action, so an insert never overwrites
// another action's outcome: encoders are "d<desk>-<k>", registration names are "Soak <k>", and
// purposes are "soak-<k>".
struct Ledger {
    QHash<QString, Told> entries;       // by the encoder name the entry or sale wrote
    QHash<QString, Told> registrations; // by the patient's name
    QHash<QString, Told> expenseAdds;   // by purpose
    QHash<QString, Told> expenseDeletes;
    // Holds 0 or 1. It is read right after the add and before any delete, so the add's outcome can
    // be checked apart from the end state.
    QHash<QString, int> expenseStored; // rows of each expense right after its add
    // The end of the test requires this to be zero.
    int refusedForms = 0;              // registrations the form's checks refused: the test's own fault
    // Stock adds, of one each, by what their desks were told.
    struct Adds {
        // Filled by count in recordDesk. An add that wrote counts as saved. An add whose last
        // notice is exactly the unconfirmed text counts as unconfirmed. Anything else counts as
        // failed.
        int saved = 0, unconfirmed = 0, failed = 0;
    } gauze, frames;
};

// Gives the word for an outcome, used in check's failure message.
QString told(Told t) {
    return t == Told::Saved    ? QStringLiteral("saved")
           : t == Told::Failed ? QStringLiteral("failed")
                               : QStringLiteral("unconfirmed");
}

// Cuts every connection of `proxy` at random moments until `stop`.
void cutNow(FaultProxy *proxy, std::shared_ptr<bool> stop, int *cuts) {
    // bounded(1201) yields 0 to 1200, so each cut comes 300 to 1500 ms after the last. Each firing
    // schedules the next, giving one chain per proxy.
    QTimer::singleShot(300 + int(QRandomGenerator::global()->bounded(1201)), [proxy, stop, cuts] {
        // The shared_ptr keeps the flag alive for a timer still pending after the test ends. Such
        // a timer returns here without touching proxy or cuts.
        if (*stop)
            return;
        proxy->cutAll();
        ++*cuts;
        cutNow(proxy, stop, cuts);
    });
}

// The coroutine copies the lists passed by value into its frame. The pointers must outlive the
// task, and the test keeps them alive by waiting for every task before its locals go.
QCoro::Task<void> recordDesk(MySQLService *db, int desk, QStringList dental, QStringList optical, Ledger *ledger,
                             const QElapsedTimer *clock) {
    // Shared by the notice shower and count. It is cleared before every action so an earlier
    // notice cannot classify a later add.
    auto lastNotice = std::make_shared<QString>();
    auto notices = [lastNotice](QString text) -> QCoro::Task<void> {
        *lastNotice = text;
        co_return;
    };
    auto count = [lastNotice](Ledger::Adds &adds, bool wrote) {
        if (wrote)
            ++adds.saved;
        else if (*lastNotice ==
                 QStringLiteral("The database did not confirm the change. Check the list before entering it again."))
            ++adds.unconfirmed;
        else
            ++adds.failed;
    };
    InventoryDentalState supplies;
    supplies.useDatabase(*db);
    supplies.setNoticeShower(notices);
    InventoryFramesState frames;
    frames.useDatabase(*db);
    frames.setNoticeShower(notices);
    // A cut can make choosing the branch fail, so it is retried until it succeeds or the soak time
    // is over.
    while (!frames.branchChosen() && clock->elapsed() < kSoakMs)
        co_await frames.chooseBranch(QStringLiteral("Main"));
    for (int k = 0; clock->elapsed() < kSoakMs; ++k) {
        // For example, desk 7 at step 12 writes "d7-12". Later the text after '-' (12) modulo 5 is
        // 2, which files it under lens sales.
        const QString encoder = QStringLiteral("d%1-%2").arg(desk).arg(k);
        const int patient = (desk + k) % kPatients;
        lastNotice->clear();
        // By k % 5: 0 is a dental entry, 1 a frame sale, 2 a lens sale, 3 a gauze add, and
        // anything else a frame add.
        switch (k % 5) {
        case 0: {
            EntryInput in;
            in.department = Department::Dental;
            in.patientID = dental[patient].toInt();
            in.isAdmin = true;
            in.day = QDate(2026, 3, 2);
            in.encoder = encoder;
            in.procedure = QStringLiteral("Cleaning");
            in.charged = QStringLiteral("12.34");
            in.paid = QStringLiteral("2.30");
            in.branch = QStringLiteral("Main");
            // The outcome is stored under this action's encoder. The end check compares it with
            // the count of record rows carrying that encoder.
            ledger->entries.insert(encoder, toldOf(co_await addEntry(in, *db)));
            break;
        }
        case 1: {
            FrameSaleInput in;
            in.patientID = optical[patient].toInt();
            // Names the single seeded frame row. With quantity 1, every stored "Buy frame:" row
            // later counts as one unit taken.
            in.frameNumber = QStringLiteral("F1");
            in.quantity = QStringLiteral("1");
            in.branch = QStringLiteral("Main");
            in.day = QDate(2026, 3, 2);
            in.encoder = encoder;
            ledger->entries.insert(encoder, toldOf(co_await sellFrame(in, *db)));
            break;
        }
        case 2: {
            LensSaleInput in;
            in.patientID = optical[patient].toInt();
            in.lensType = QStringLiteral("Single Vision");
            in.coating = QStringLiteral("Uncoated");
            in.sphere = QStringLiteral("+1.00");
            in.cylinder = QStringLiteral("-0.25");
            in.add = QString();
            // Two per sale, which is why the lens stock must end at kLenses - 2 × lensesSold. Type
            // and coating plus this grade match the seeded lens row.
            in.quantity = QStringLiteral("2");
            in.branch = QStringLiteral("Main");
            in.day = QDate(2026, 3, 2);
            in.encoder = encoder;
            ledger->entries.insert(encoder, toldOf(co_await sellLens(in, *db)));
            break;
        }
        case 3:
            supplies.item = QStringLiteral("Gauze");
            supplies.note = QStringLiteral("sterile");
            supplies.quantity = QStringLiteral("1");
            supplies.capital = QStringLiteral("1");
            supplies.srp = QStringLiteral("2");
            // All gauze adds target the one seeded Gauze row. The end check requires that row to
            // stay the only one, with stock within what the adds were told.
            count(ledger->gauze, co_await supplies.addItem());
            break;
        default:
            frames.frameNumberText = QStringLiteral("F1");
            frames.brandText = QStringLiteral("Ray");
            frames.typeText = QStringLiteral("Full rim");
            frames.priceText = QStringLiteral("150.5");
            frames.quantityText = QStringLiteral("1");
            // Adds of one to F1, the same row the frame sales draw from.
            count(ledger->frames, co_await frames.addFrame());
            break;
        }
    }
}

// The program's own service: registrations and expenses.
QCoro::Task<void> frontDesk(const TestDatabase *db, Ledger *ledger, const QElapsedTimer *clock) {
    NewPatientState registration(nullptr, false);
    ExpensesState expenses(nullptr, false);
    auto lastMessage = std::make_shared<QString>();
    QObject::connect(&expenses, &ExpensesState::message, [lastMessage](const QString &m) { *lastMessage = m; });
    // An exact match to the success text means saved. A message containing "did not confirm" means
    // unconfirmed. Any other message, or none at all, counts as failed.
    auto expenseTold = [lastMessage](const QString &done) {
        if (*lastMessage == done)
            return Told::Saved;
        return lastMessage->contains(QLatin1String("did not confirm")) ? Told::Unconfirmed : Told::Failed;
    };
    // Even steps register a patient and odd steps add an expense.
    for (int k = 0; clock->elapsed() < kSoakMs; ++k) {
        if (k % 2 == 0) {
            // The name is unique per step. It keys the ledger and the end COUNT on patientinfo.
            registration.name = QStringLiteral("Soak %1").arg(k);
            registration.nickname = QStringLiteral("S");
            registration.age = QStringLiteral("30");
            registration.nationality = QStringLiteral("Filipino");
            registration.address = QStringLiteral("1 Soak St");
            registration.mobile = QStringLiteral("0917");
            registration.telephone = QStringLiteral("812");
            registration.email = QStringLiteral("soak@example.com");
            registration.gender = QStringLiteral("Female");
            registration.birthdate = QDate(1996, 1, 2);
            registration.patientType = QStringLiteral("N-O");
            registration.selectedBranch = QStringLiteral("Main");
            co_await registration.submitNewPx();
            const auto out = registration.lastOutcome();
            // A refused form is still filed as failed below. The separate counter lets the end of
            // the test tell this apart from a lost write.
            if (out == NewPatientState::Outcome::Invalid)
                ++ledger->refusedForms;
            ledger->registrations.insert(registration.name, out == NewPatientState::Outcome::Created ? Told::Saved
                                                            : out == NewPatientState::Outcome::Unconfirmed
                                                                ? Told::Unconfirmed
                                                                : Told::Failed);
        } else {
            const QString purpose = QStringLiteral("soak-%1").arg(k);
            // Cleared before each call so expenseTold reads only this call's message.
            lastMessage->clear();
            co_await expenses.addExpenses(
                {QStringLiteral("2026-03-02"), purpose, Money::fromCents(1250), QStringLiteral("Main")});
            ledger->expenseAdds.insert(purpose, expenseTold(QStringLiteral("Recorded")));
            // The one just added, when it is there, is deleted again.
            const QString id =
                db->adminValue(QStringLiteral("SELECT expenseId FROM expenses WHERE purpose = '%1'").arg(purpose));
            // An empty id means the add left no row.
            ledger->expenseStored.insert(purpose, id.isEmpty() ? 0 : 1);
            // k % 4 == 1 selects every other expense step: k = 1, 5, 9 are deleted, while 3, 7, 11
            // are kept. Only a stored expense is deleted, so a delete always starts from one row.
            if (!id.isEmpty() && k % 4 == 1) {
                lastMessage->clear();
                co_await expenses.deleteExpenses(id.toLongLong());
                ledger->expenseDeletes.insert(purpose, expenseTold(QStringLiteral("Record deleted")));
            }
        }
    }
}

} // namespace

class TestWriteSoak : public QObject {
    Q_OBJECT
    PreferencesSandbox _prefs;

private slots:
    void cutConnectionsNeverMisinformTheDesks() {
        TestDatabase db(QStringLiteral("soak"));
        QString dentalRows, opticalRows;
        for (int k = 0; k < kPatients; ++k) {
            // The first row gets no comma prefix, giving "('D0', …), ('D1', …)" and so on.
            dentalRows += QStringLiteral("%1('D%2', '1990-01-01', 'Main')").arg(k ? ", " : "").arg(k);
            opticalRows += QStringLiteral("%1('O%2', '1990-01-01', 'Main')").arg(k ? ", " : "").arg(k);
        }
        // Seeds one branch, five patients per department, and a single frame, lens and gauze row
        // holding the starting stock.
        db.admin(QStringLiteral("INSERT INTO branches(branch) VALUES ('Main');"
                                "INSERT INTO patientinfo(name, birthdate, branch) VALUES %1;"
                                "INSERT INTO opticalPatientInfo(name, birthdate, branch) VALUES %2;"
                                "INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch) "
                                "VALUES ('Ray', 'F1', 'Full rim', %3, 150.5, 'Main');"
                                "INSERT INTO opticalInventoryLens(type, grade, quantity, price, branch) VALUES "
                                "('Single Vision Uncoated', '+1.00 Dsph = -0.25 Dcyl', %4, 90, 'Main');"
                                "INSERT INTO dentalInventory(Items, Note, Quantity, Capital, SRP) VALUES "
                                "('Gauze', '', %5, 1, 2);")
                     .arg(dentalRows, opticalRows)
                     .arg(kFrames)
                     .arg(kLenses)
                     .arg(kGauze));
        // Ordering by name makes dental[i] the PatientID of 'D<i>'. This holds because i stays a
        // single digit.
        const QStringList dental = column(db, QStringLiteral("SELECT PatientID FROM patientinfo ORDER BY name"));
        const QStringList optical =
            column(db, QStringLiteral("SELECT PatientID FROM opticalPatientInfo ORDER BY name"));
        signInAs(QStringLiteral("Admin"), QStringLiteral("Dental"), {QStringLiteral("Main")}, {QStringLiteral("Main")});

        std::vector<std::unique_ptr<FaultProxy>> proxies;
        std::vector<std::unique_ptr<MySQLService>> services;
        for (int d = 0; d < kDesks; ++d) {
            // Each proxy forwards to the test database's port, and its cuts affect only that
            // desk's connections.
            proxies.push_back(std::make_unique<FaultProxy>(db.settings().port));
            const DbSettings s = throughProxy(db.settings(), *proxies.back());
            if (d == 0) {
                // Desk 0's proxied settings go into the shared instance instead of a new service.
                // The guard below puts the direct settings back.
                MySQLService::instance().setSettings(s);
            } else {
                services.push_back(std::make_unique<MySQLService>(s));
                services.back()->limits().connection.lockWaitSeconds = 2;
            }
        }
        // Also runs when a QVERIFY below returns early.
        auto restore = qScopeGuard([&] { MySQLService::instance().setSettings(db.settings()); });

        Ledger ledger;
        QElapsedTimer clock;
        clock.start();
        auto stop = std::make_shared<bool>(false);
        std::vector<int> cuts(kDesks, 0);
        for (int d = 0; d < kDesks; ++d)
            cutNow(proxies[size_t(d)].get(), stop, &cuts[size_t(d)]);
        std::vector<std::shared_ptr<bool>> done;
        // startTask returns a flag that becomes true when the task ends. The lambdas capture
        // locals by reference, which is sound only because waitFor blocks until the tasks are
        // done.
        done.push_back(startTask([&] { return frontDesk(&db, &ledger, &clock); }));
        for (int d = 1; d < kDesks; ++d)
            done.push_back(startTask(
                [&, d] { return recordDesk(services[size_t(d - 1)].get(), d, dental, optical, &ledger, &clock); }));
        // The timeout is the soak time plus 120 s, 140000 ms in all, leaving time for actions
        // under way when the clock runs out.
        const bool finished = waitFor(
            [&] {
                for (const auto &flag : done)
                    if (!*flag)
                        return false;
                return true;
            },
            kSoakMs + 120000);
        *stop = true;
        // The stop flag is set first so no cut chain keeps running if this check returns early.
        QVERIFY(finished);
        for (auto &p : proxies)
            p->resume();

        int allCuts = 0;
        for (int n : cuts)
            allCuts += n;
        // What the desks were told, path by path.
        int actions = 0, failed = 0;
        auto tell = [&](const char *path, int saved, int unconfirmed, int notSaved) {
            // The arguments are saved, notSaved and unconfirmed, in the order the format names
            // them rather than the lambda's parameter order.
            qInfo("%s: %d saved, %d not saved, %d not confirmed", path, saved, notSaved, unconfirmed);
            actions += saved + unconfirmed + notSaved;
            failed += notSaved;
        };
        auto tellAll = [&](const char *path, const QHash<QString, Told> &h) {
            // Indexing by int(t) relies on the three Told values converting to 0, 1 and 2.
            int n[3] = {0, 0, 0};
            for (Told t : h)
                ++n[int(t)];
            tell(path, n[int(Told::Saved)], n[int(Told::Unconfirmed)], n[int(Told::Failed)]);
        };
        QHash<QString, Told> byPath[3];
        for (auto it = ledger.entries.cbegin(); it != ledger.entries.cend(); ++it)
            byPath[it.key().section(u'-', 1).toInt() % 5].insert(it.key(), it.value());
        tellAll("dental entries", byPath[0]);
        tellAll("frame sales", byPath[1]);
        tellAll("lens sales", byPath[2]);
        tell("gauze adds", ledger.gauze.saved, ledger.gauze.unconfirmed, ledger.gauze.failed);
        tell("frame adds", ledger.frames.saved, ledger.frames.unconfirmed, ledger.frames.failed);
        tellAll("registrations", ledger.registrations);
        tellAll("expense adds", ledger.expenseAdds);
        tellAll("expense deletes", ledger.expenseDeletes);
        qInfo("%d actions under %d cuts: %d told not saved, %.3f per cut", actions, allCuts, failed,
              allCuts ? double(failed) / allCuts : 0.0);
        // Requires more actions in total than there are desks.
        QVERIFY(actions > kDesks);
        QCOMPARE(ledger.refusedForms, 0);

        // Each entry and sale: its rows are what its desk was told.
        QHash<QString, int> rows;
        // Maps each encoder to the number of record rows written under it, from both record
        // tables. rowsOf returns "value|count" texts.
        for (const QString &sql : {QStringLiteral("SELECT dentist, COUNT(*) FROM TreatmentRecord GROUP BY dentist"),
                                   QStringLiteral("SELECT optometrist, COUNT(*) FROM opticalTreatmentRecord "
                                                  "GROUP BY optometrist")})
            for (const QString &r : rowsOf(db, sql))
                rows.insert(r.section(u'|', 0, 0), r.section(u'|', 1, 1).toInt());
        // Saved needs exactly one row, failed needs none, and unconfirmed allows none or one. Two
        // rows fail in every case, which is the rule that nothing is stored twice.
        auto check = [](const QString &what, Told t, int stored) {
            const bool right = t == Told::Saved ? stored == 1 : t == Told::Failed ? stored == 0 : stored <= 1;
            QVERIFY2(right,
                     qPrintable(QStringLiteral("%1 was told %2 and has %3 rows").arg(what, told(t)).arg(stored)));
        };
        for (auto it = ledger.entries.cbegin(); it != ledger.entries.cend(); ++it)
            check(it.key(), it.value(), rows.value(it.key()));
        for (auto it = ledger.registrations.cbegin(); it != ledger.registrations.cend(); ++it)
            check(it.key(), it.value(),
                  db.adminValue(QStringLiteral("SELECT COUNT(*) FROM patientinfo WHERE name = '%1'").arg(it.key()))
                      .toInt());
        for (auto it = ledger.expenseAdds.cbegin(); it != ledger.expenseAdds.cend(); ++it) {
            check(it.key(), it.value(), ledger.expenseStored.value(it.key()));
            const int now =
                db.adminValue(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE purpose = '%1'").arg(it.key()))
                    .toInt();
            const auto deleted = ledger.expenseDeletes.constFind(it.key());
            if (deleted == ledger.expenseDeletes.cend())
                QCOMPARE(now, ledger.expenseStored.value(it.key()));
            else // there before the delete: gone exactly when the delete was told saved
                check(it.key() + QStringLiteral(" (deleted)"), deleted.value(), 1 - now);
        }

        // Every balance is the sum of its entries, one balance row a patient.
        for (const auto &[entries, balances] :
             {std::pair{QStringLiteral("TreatmentRecord"), QStringLiteral("PatientBalances")},
              std::pair{QStringLiteral("opticalTreatmentRecord"), QStringLiteral("opticalPatientBalances")}}) {
            // Counts patients whose summed subtotaltobal has no balance row or a different
            // balance. Patients with a balance row but no entries are not checked by this query.
            QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM (SELECT PatientID, SUM(subtotaltobal) AS s "
                                                  "FROM %1 GROUP BY PatientID) AS e LEFT JOIN %2 AS b ON "
                                                  "b.PatientID = e.PatientID WHERE b.balance IS NULL OR "
                                                  "b.balance <> e.s")
                                       .arg(entries, balances)),
                     QStringLiteral("0"));
            // Total rows minus distinct patients is zero only when no patient has two balance
            // rows.
            QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT PatientID) FROM %1").arg(balances)),
                     QStringLiteral("0"));
        }
        // Stock: the start less what the stored sales took, plus what the adds told saved brought.
        const int framesSold = db.adminValue(QStringLiteral("SELECT COUNT(*) FROM opticalTreatmentRecord WHERE "
                                                            "proce LIKE 'Buy frame:%'"))
                                   .toInt();
        const int lensesSold = db.adminValue(QStringLiteral("SELECT COUNT(*) FROM opticalTreatmentRecord WHERE "
                                                            "proce LIKE 'Buy lens:%'"))
                                   .toInt();
        // Stock must lie between base + saved and base + saved + unconfirmed, so failed adds must
        // have added nothing. For example, base 99900 with 30 saved and 4 unconfirmed allows 99930
        // to 99934.
        auto withinAdds = [](const QString &what, int stock, int base, const Ledger::Adds &adds) {
            QVERIFY2(stock >= base + adds.saved && stock <= base + adds.saved + adds.unconfirmed,
                     qPrintable(QStringLiteral("%1: %2 after %3 adds told saved and %4 unconfirmed from %5")
                                    .arg(what)
                                    .arg(stock)
                                    .arg(adds.saved)
                                    .arg(adds.unconfirmed)
                                    .arg(base)));
        };
        // Frame adds must raise F1's quantity, not create a second row.
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM opticalInventoryFrame")), QStringLiteral("1"));
        withinAdds(QStringLiteral("frames"),
                   db.adminValue(QStringLiteral("SELECT quantity FROM opticalInventoryFrame")).toInt(),
                   kFrames - framesSold, ledger.frames);
        // Exact, since nothing adds lenses during the soak.
        QCOMPARE(db.adminValue(QStringLiteral("SELECT quantity FROM opticalInventoryLens")),
                 QString::number(kLenses - 2 * lensesSold));
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM dentalInventory")), QStringLiteral("1"));
        withinAdds(QStringLiteral("gauze"),
                   db.adminValue(QStringLiteral("SELECT Quantity FROM dentalInventory")).toInt(), kGauze, ledger.gauze);
    }
};

// Runs under a core application without a GUI. Its event loop drives the cut timers and the
// coroutines.
QTEST_GUILESS_MAIN(TestWriteSoak)
#include "test_write_soak.moc"
