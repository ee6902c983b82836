// Entries, balances, sales, deletions and patient edits of the record, on the real database.
#include "engine/infra/mysql_service.h"
#include "engine/model/lens_key.h"
#include "engine/pages/view_record/record_actions.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <chrono>
#include <memory>

using namespace velmora;
using namespace velmora::record_actions;
using velmora::test::await;
using velmora::test::TestDatabase;

namespace {

// Each test function starts by truncating every table in this list. That covers both departments'
// patients, entries and balances, both stock tables, the branches and every form table, so each
// test starts from exactly the rows init seeds.
const QStringList kAllTables{"patientinfo",
                             "opticalPatientInfo",
                             "TreatmentRecord",
                             "opticalTreatmentRecord",
                             "PatientBalances",
                             "opticalPatientBalances",
                             "opticalInventoryFrame",
                             "opticalInventoryLens",
                             "branches",
                             "medicalHistory",
                             "consent",
                             "orthoContract",
                             "surgeryForm",
                             "bracesRemovalForm",
                             "endodonticsForm",
                             "refusalForm",
                             "cosmeticForm",
                             "oldOrthoPxConsent",
                             "prosthesisForm",
                             "opticalReplacementForm",
                             "opticalWarrantyForm"};

// Holds patient `id`'s optical balance row locked until `release` is set.
QCoro::Task<void> holdBalance(Transaction &tx, int id, std::shared_ptr<bool> locked, std::shared_ptr<bool> release) {
    // FOR UPDATE takes a row lock on the balance that belongs to the transaction tx runs in.
    // Because the loop below keeps this coroutine from returning, the transaction stays open. Any
    // other connection that reads the same row FOR UPDATE blocks until release is set.
    co_await tx.execute(QStringLiteral("SELECT balance FROM opticalPatientBalances WHERE PatientID = :id FOR UPDATE"),
                        {{QStringLiteral("id"), id}});
    *locked = true;
    // Polling every 20 ms hands control back to the event loop, so the test body can run its
    // checks and later set release. Both flags are shared_ptrs, so they stay valid whichever side
    // is done with them last.
    while (!*release)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

// Wraps a task so the caller can tell, without awaiting it, whether it has finished. done becomes
// true only once the wrapped outcome is in hand, and that outcome is passed on unchanged.
QCoro::Task<Outcome> flagged(QCoro::Task<Outcome> task, std::shared_ptr<bool> done) {
    Outcome out = co_await std::move(task);
    *done = true;
    co_return out;
}

// Builds an administrator's entry with a fixed picked day, saving moment, encoder and procedure.
// Only the department, patient, amounts and branch vary. Callers change isAdmin or procedure
// afterwards to reach the staff and refusal paths.
EntryInput entry(Department department, int id, const QString &charged, const QString &paid,
                 const QString &branch = QStringLiteral("Main")) {
    EntryInput in;
    in.department = department;
    in.patientID = id;
    // With isAdmin true, the picked day is what ends up as the treatment date.
    // firstEntryMakesOneBalanceRow shows that a non-administrator's entry stores the now value
    // instead.
    in.isAdmin = true;
    in.day = QDate(2026, 1, 5);
    in.now = QDateTime(QDate(2026, 1, 6), QTime(14, 30, 5));
    in.encoder = QStringLiteral("Ana Cruz");
    in.procedure = QStringLiteral("Cleaning");
    in.charged = charged;
    in.paid = paid;
    in.branch = branch;
    return in;
}

// A frame sale with no amountCharged set, so the charge comes from quantity times the stocked
// price: frameSaleRoundTrip expects 2 × 150 = 300.00. The default branch South is where the seeded
// AB 104 has 3 frames; North holds 9 more that a South sale must not touch.
FrameSaleInput frameSale(int id, const QString &number, const QString &quantity,
                         const QString &branch = QStringLiteral("South")) {
    FrameSaleInput in;
    in.patientID = id;
    in.frameNumber = number;
    in.quantity = quantity;
    in.branch = branch;
    in.day = QDate(2026, 1, 5);
    in.encoder = QStringLiteral("Op Cy");
    return in;
}

// Every field matches the seeded South progressive lens row, which has 5 lenses at 150.
// lensSaleRoundTrip shows the stored procedure naming the grade built from sphere, cylinder and
// addition, and the type built from lensType and coating joined by a blank.
LensSaleInput lensSale(int id, const QString &quantity) {
    LensSaleInput in;
    in.patientID = id;
    in.lensType = QStringLiteral("Progressive");
    in.coating = QStringLiteral("Blue, Photochromic");
    in.sphere = QStringLiteral("+1.00");
    in.cylinder = QStringLiteral("-0.25");
    in.add = QStringLiteral("2.00");
    in.quantity = quantity;
    in.branch = QStringLiteral("South");
    in.day = QDate(2026, 1, 5);
    in.encoder = QStringLiteral("Op Cy");
    return in;
}

} // namespace

// Runs the record actions against a real database. Each test function starts from the rows init
// seeds, then checks both the Outcome message and what the tables hold afterwards. Most checks end
// with checkBalance, so every writer is held to the same bookkeeping.
class TestRecordActions : public QObject {
    Q_OBJECT

    velmora::test::PreferencesSandbox _prefs;
    // Created in initTestCase and released in cleanupTestCase. All the helpers below read through
    // it, on their own connection rather than the ones the actions use, so the actions'
    // transactions cannot hide from those reads what has been committed.
    std::unique_ptr<TestDatabase> _db;

    // Returns the first value of a query's result as text, in the database's own formatting. That
    // is why amounts are compared as strings such as "300.00" and not as numbers.
    QString value(const QString &sql) const { return _db->adminValue(sql); }
    // The integer form of value. Under QString::toInt, text that is not a whole number gives 0.
    int count(const QString &sql) const { return value(sql).toInt(); }
    // Reads the stock of a frame number in South only. The number is pasted into the SQL text,
    // which suits the fixed frame numbers these tests use.
    QString frameStock(const QString &number = QStringLiteral("AB 104")) const {
        return value(QStringLiteral("SELECT quantity FROM opticalInventoryFrame WHERE framenumber = '%1' AND branch = "
                                    "'South'")
                         .arg(number));
    }

    // The bookkeeping every writer keeps: a balance row exactly while the
    // patient has entries, holding the sum of their subtotals.
    void checkBalance(Department department, int id) const {
        // Picks the entry table and the balance table of the department, since dental and optical
        // keep separate ones with the same columns.
        const bool dental = department == Department::Dental;
        const QString entries = dental ? "TreatmentRecord" : "opticalTreatmentRecord";
        const QString balances = dental ? "PatientBalances" : "opticalPatientBalances";
        // For example, entries of 100 − 100 and 0.13 − 0 give n = 2, one balance row, and a
        // balance of 0.13, equal to SUM(subtotaltobal) = 0.00 + 0.13.
        const int n = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = %2").arg(entries).arg(id));
        const int rows = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = %2").arg(balances).arg(id));
        // A patient without entries must have no balance row, not even one at zero. Deleting a
        // patient's last entry therefore has to remove the balance row as well.
        QCOMPARE(rows, n > 0 ? 1 : 0);
        if (n > 0)
            QCOMPARE(
                value(QStringLiteral("SELECT balance FROM %1 WHERE PatientID = %2").arg(balances).arg(id)),
                value(QStringLiteral("SELECT SUM(subtotaltobal) FROM %1 WHERE PatientID = %2").arg(entries).arg(id)));
    }

private slots:
    // One database, named "actions", serves the whole class. Every test function reuses it, and
    // init resets its contents.
    void initTestCase() { _db = velmora::test::useTestDatabase(QStringLiteral("actions")); }
    void cleanupTestCase() { _db.reset(); }

    // Two patients per department, a frame with a blank in its number, a
    // progressive lens with the two-part coating.
    void init() {
        // All truncates and seed inserts are sent in one admin call. TRUNCATE also resets the
        // auto-increment counters, so both patient tables always start with PatientIDs 1 and 2,
        // and later inserts get 3 onwards. copyFillsEveryColumn and copyTwice rely on this.
        QString sql;
        for (const QString &t : kAllTables)
            sql += QStringLiteral("TRUNCATE TABLE %1;").arg(t);
        // The seed rows: AB 104, whose number has a blank inside, is stocked in South and in
        // North, so a sale can be seen to touch only its own branch. LAST has exactly one frame,
        // for the race; NONE has none. The two lens rows share sphere and cylinder but differ in
        // type and addition. Dental patient 2 holds three branches joined by '/'.
        sql += QStringLiteral(
            "INSERT INTO branches(branch) VALUES('Main'),('North'),('South'),('North Hills');"
            "INSERT INTO patientinfo(name, nickname, sex, birthdate, age, nationality, occupation, homeaddress,"
            " mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, ortho, branch) VALUES"
            " ('José Ñandú', NULL, 'Male', '1986-03-10', 40, 'Filipino', NULL, '12 Rizal St', '0917', NULL,"
            "  'bad-address', 'None', 'None', NULL, 'O', 'Main'),"
            " ('Ana Reyes', 'Ann', 'Female', '2000-01-01', 26, 'Filipino', NULL, 'x', '0918', '', '', 'None', 'None',"
            "  'None', 'N-O', 'North Hills/North/Main');"
            "INSERT INTO opticalPatientInfo(name, nickname, sex, birthdate, age, nationality, occupation, homeaddress,"
            " mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, branch) VALUES"
            " ('Lea Optica', 'Lea', 'Female', '1986-03-10', 40, 'Filipino', NULL, 'y', '0919', '', '', 'None',"
            "  'None', 'None', 'South'),"
            " ('Cy Optica', 'Cy', 'Male', '1990-05-05', 35, 'Filipino', NULL, 'z', '0920', '', '', 'None',"
            "  'None', 'None', 'South');"
            "INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch) VALUES"
            " ('Ray', 'AB 104', 'Full rim', 3, 150, 'South'), ('Ray', 'AB 104', 'Full rim', 9, 99, 'North'),"
            " ('Ray', 'LAST', 'Rimless', 1, 80, 'South'), ('Ray', 'NONE', 'Rimless', 0, 80, 'South');"
            "INSERT INTO opticalInventoryLens(type, grade, quantity, price, branch) VALUES"
            " ('Progressive Blue, Photochromic', '+1.00 Dsph = -0.25 Dcyl Add 2.00', 5, 150, 'South'),"
            " ('Single Vision Uncoated', '+1.00 Dsph = -0.25 Dcyl', 7, 90, 'South');");
        _db->admin(sql);
    }

    // ------------------------------------------------------------------
    // Entries

    void firstEntryMakesOneBalanceRow_data() {
        // The department arrives as its stored text and is turned into a Department with
        // departmentFromText. The result is dereferenced directly, so both texts must be known
        // values.
        QTest::addColumn<QString>("stored");
        QTest::newRow("dental") << "Dental";
        QTest::newRow("optical") << "Optical";
    }
    void firstEntryMakesOneBalanceRow() {
        QFETCH(QString, stored);
        const Department department = *departmentFromText(stored);
        const bool dental = department == Department::Dental;
        const QString balances = dental ? "PatientBalances" : "opticalPatientBalances";
        const QString entries = dental ? "TreatmentRecord" : "opticalTreatmentRecord";
        const QString encoder = dental ? "dentist" : "optometrist";

        // 100 charged and 100 paid give a subtotal of 0, yet a balance row holding 0.00 is made.
        // The row follows whether entries exist, not whether the amount is non-zero.
        Outcome out = await(addEntry(entry(department, 1, "100", "100")));
        QVERIFY2(out.ok, qPrintable(out.message));
        QCOMPARE(value(QStringLiteral("SELECT balance FROM %1 WHERE PatientID = 1").arg(balances)), "0.00");
        checkBalance(department, 1);

        // The same patient's second entry, saved by a non-administrator: 0.13 − 0 raises the
        // balance from 0.00 to 0.13.
        EntryInput staff = entry(department, 1, "0.13", "0");
        staff.isAdmin = false;
        out = await(addEntry(staff));
        QVERIFY(out.ok);
        QCOMPARE(value(QStringLiteral("SELECT balance FROM %1 WHERE PatientID = 1").arg(balances)), "0.13");
        // An administrator's entry carries the picked day, anybody else's the moment of saving.
        QCOMPARE(
            _db->admin(QStringLiteral("SELECT treatmentdate, %1 FROM %2 ORDER BY TreatmentID").arg(encoder, entries)),
            (QList<QList<std::optional<QString>>>{{"2026-01-05 00:00:00", "Ana Cruz"},
                                                  {"2026-01-06 14:30:05", "Ana Cruz"}}));
        // Patient 2 was never given an entry, so checkBalance expects no balance row at all for
        // them.
        checkBalance(department, 1);
        checkBalance(department, 2);
    }

    // Charged and paid are stored as typed, and the subtotal is their
    // difference: every row adds up and the balance is the sum of the rows.
    void amountsStoredAsTyped_data() {
        QTest::addColumn<QString>("charged");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QStringList>("stored"); // charged, paid, subtotal
        // The three rows work out as follows. "cents": 1500.00 − 499.88 = 1000.12. "negative
        // payment": 0 − (−0.13) = 0.13. "largest amounts": 9999999999.99 − 31.48 = 9999999968.51,
        // which with the earlier 31.48 puts the balance at exactly 9999999999.99.
        QTest::newRow("cents") << "1500"
                               << "499.88" << QStringList{"1500.00", "499.88", "1000.12"};
        QTest::newRow("negative payment") << "0"
                                          << "-0.13" << QStringList{"0.00", "-0.13", "0.13"};
        QTest::newRow("largest amounts") << "9999999999.99"
                                         << "31.48" << QStringList{"9999999999.99", "31.48", "9999999968.51"};
    }
    void amountsStoredAsTyped() {
        QFETCH(QString, charged);
        QFETCH(QString, paid);
        QFETCH(QStringList, stored);
        // A 31.48 charge goes in first. The "largest amounts" row then lands exactly on the
        // largest balance, and every row adds to a balance row that already exists rather than
        // creating one.
        QVERIFY(await(addEntry(entry(Department::Optical, 1, "31.48", "0"))).ok);
        const Outcome out = await(addEntry(entry(Department::Optical, 1, charged, paid)));
        QVERIFY2(out.ok, qPrintable(out.message));
        // Ordering by TreatmentID DESC with LIMIT 1 picks the entry just added, not the 31.48 one.
        const auto rows = _db->admin("SELECT amountcharged, amountpaid, subtotaltobal FROM opticalTreatmentRecord "
                                     "ORDER BY TreatmentID DESC LIMIT 1");
        QCOMPARE(rows, (QList<QList<std::optional<QString>>>{{stored[0], stored[1], stored[2]}}));
        // This is checked in SQL over all rows, so the earlier entry and the new one must both
        // satisfy charged − paid = subtotal exactly.
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord WHERE amountcharged - amountpaid <> subtotaltobal"),
                 0);
        checkBalance(Department::Optical, 1);
    }

    void refusedEntriesWriteNothing_data() {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("charged");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QString>("message");
        const QString review = QStringLiteral("Error, please review your entries.");
        const QString amountRule =
            QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.");
        // Each row carries one defect. Procedure, paid or branch left empty, a lone "." or "-", a
        // negative charge by a non-administrator, and "nan" or "1e3", both of which a
        // floating-point parser would take, all give the generic review message.
        QTest::newRow("no procedure") << ""
                                      << "1500"
                                      << "0"
                                      << "Main" << true << review;
        QTest::newRow("paid left empty") << "X"
                                         << "1500"
                                         << ""
                                         << "Main" << true << review;
        QTest::newRow("lone point") << "X"
                                    << "."
                                    << "0"
                                    << "Main" << true << review;
        QTest::newRow("lone minus") << "X"
                                    << "-"
                                    << "0"
                                    << "Main" << true << review;
        QTest::newRow("no branch") << "X"
                                   << "10"
                                   << "0"
                                   << "" << true << review;
        QTest::newRow("staff minus") << "X"
                                     << "-10"
                                     << "0"
                                     << "Main" << false << review;
        QTest::newRow("nan") << "X"
                             << "nan"
                             << "0"
                             << "Main" << true << review;
        QTest::newRow("exponent") << "X"
                                  << "1e3"
                                  << "0"
                                  << "Main" << true << review;
        // A procedure of 256 characters is refused with the review message, and no entry row
        // appears.
        QTest::newRow("too long") << QString(256, 'p') << "1"
                                  << "0"
                                  << "Main" << true << review;
        // Only a sale writes a sale text: a typed one would move stock when deleted.
        QTest::newRow("typed frame sale")
            << "Buy frame: 2 AB 104"
            << "300"
            << "0"
            << "Main" << true << QStringLiteral("\"Buy frame:\" and \"Buy lens:\" are written by the sales only.");
        // The sale text inside a longer procedure is refused too, not only at its start.
        QTest::newRow("typed lens sale") << "Refit. Buy lens: 1, Grade: x Type: y"
                                         << "1"
                                         << "0"
                                         << "Main" << true
                                         << QStringLiteral(
                                                "\"Buy frame:\" and \"Buy lens:\" are written by the sales only.");
        // Beyond the amount rule, before anything is sent: never rounded or cut.
        QTest::newRow("charged with three decimals") << "X"
                                                     << "1234.567"
                                                     << "0"
                                                     << "Main" << true << amountRule;
        // "2.6800" is worth the same as 2.68, but it has four decimal digits as typed. The rule
        // counts the digits typed, not the value, so it is refused even for a non-administrator.
        QTest::newRow("zeros after the cents") << "X"
                                               << "2.6800"
                                               << "1.0"
                                               << "Main" << false << amountRule;
        // "499.875" sits exactly halfway between two cents. It is refused rather than rounded
        // either way.
        QTest::newRow("paid with a tie in the third decimal") << "X"
                                                              << "1500"
                                                              << "499.875"
                                                              << "Main" << false << amountRule;
        // "10000000000" has eleven digits before the point, one more than the rule allows.
        QTest::newRow("charged beyond range") << "X"
                                              << "10000000000"
                                              << "0"
                                              << "Main" << true << amountRule;
        // Twenty nines is more than a 64-bit integer holds. It still gets the amount-rule message
        // rather than any overflow error.
        QTest::newRow("paid far beyond range") << "X"
                                               << "0"
                                               << "99999999999999999999"
                                               << "Main" << true << amountRule;
        // Each amount keeps the rule; their difference would not.
        QTest::newRow("difference beyond range")
            << "X"
            << "9999999999.99"
            << "-0.01"
            << "Main" << true
            << QStringLiteral("The total, charged minus paid, would pass the largest amount, 9,999,999,999.99.");
    }
    void refusedEntriesWriteNothing() {
        QFETCH(QString, procedure);
        QFETCH(QString, charged);
        QFETCH(QString, paid);
        QFETCH(QString, branch);
        QFETCH(bool, isAdmin);
        QFETCH(QString, message);
        // Every refusal is tried on dental patient 1, who has no entries. Afterwards the entry
        // table must be empty and, through checkBalance, no balance row may exist.
        EntryInput in = entry(Department::Dental, 1, charged, paid, branch);
        in.procedure = procedure;
        in.isAdmin = isAdmin;
        const Outcome out = await(addEntry(in));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, message);
        QCOMPARE(count("SELECT COUNT(*) FROM TreatmentRecord"), 0);
        checkBalance(Department::Dental, 1);
    }

    // A charge that would take the balance beyond its column is refused with
    // the balance's own text, nothing written: an entry and a sale, read
    // against the stored balance; a deletion, where the server finds it.
    void balanceBeyondItsLargestAmount() {
        const QString beyond = QStringLiteral(
            "The patient's balance would exceed its largest amount, 9,999,999,999.99. Nothing was saved.");
        // Starts from a balance of 12.00. Adding 9999999999.99 would make 10000000011.99, so both
        // the entry and the frame sale below are refused with the balance's own text.
        QVERIFY(await(addEntry(entry(Department::Optical, 1, "12", "0"))).ok);
        Outcome out = await(addEntry(entry(Department::Optical, 1, "9999999999.99", "0")));
        QCOMPARE(out.message, beyond);
        FrameSaleInput sale = frameSale(1, "AB 104", "1");
        sale.amountCharged = "9999999999.99";
        out = await(sellFrame(sale));
        QCOMPARE(out.message, beyond);
        // The refused sale left the South stock of AB 104 at 3, and only the 12.00 entry exists.
        QCOMPARE(frameStock(), "3");
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 1);
        QCOMPARE(value("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "12.00");
        // Up to the largest amount exactly is no overflow.
        QVERIFY(await(addEntry(entry(Department::Optical, 1, "9999999987.99", "0"))).ok);
        QCOMPARE(value("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "9999999999.99");
        // Deleting a payment would raise the balance past it.
        QVERIFY(await(addEntry(entry(Department::Optical, 1, "0", "0.01"))).ok);
        QVERIFY(await(addEntry(entry(Department::Optical, 1, "0.01", "0"))).ok);
        // The payment is found as the only row with a negative subtotal.
        out = await(deleteEntry(Department::Optical, 1,
                                value("SELECT TreatmentID FROM opticalTreatmentRecord WHERE subtotaltobal < 0")));
        QCOMPARE(out.message, QStringLiteral("The patient's balance would exceed its largest amount, "
                                             "9,999,999,999.99. Nothing was deleted."));
        // All four entries remain: 12, 9999999987.99, the payment and the charge.
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 4);
        checkBalance(Department::Optical, 1);
    }

    // Amount Charged left empty: a product of quantity and price beyond the
    // largest amount (the most frames of the dearest price passes what 64 bits
    // hold too) is refused as the total it is, nothing taken or written.
    void saleProductBeyondAnyAmount_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        // "past 64 bits": 9999999999.99 × 2147483647 is about 2.1e21 cents, far beyond a signed
        // 64-bit integer. "just past the largest amount": 5000000000.00 × 2 = 10000000000.00, one
        // cent over.
        QTest::newRow("past 64 bits") << "9999999999.99"
                                      << "2147483647";
        QTest::newRow("just past the largest amount") << "5000000000.00"
                                                      << "2";
    }
    void saleProductBeyondAnyAmount() {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        // The stock is raised to 2147483647 first, so the quantity check cannot refuse the sale
        // before the product is computed. Only the price differs between rows.
        _db->admin("UPDATE opticalInventoryFrame SET quantity = 2147483647, price = " + price +
                   " WHERE branch = 'South' AND framenumber = 'AB 104'");
        const Outcome out = await(sellFrame(frameSale(1, "AB 104", quantity)));
        QVERIFY(!out.ok);
        QCOMPARE(out.message,
                 QStringLiteral("The total, quantity times price, would pass the largest amount, 9,999,999,999.99."));
        // The stock is still 2147483647 and there is no entry, so the refused product took
        // nothing.
        QCOMPARE(frameStock(), "2147483647");
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 0);
    }

    // Deleting a sale whose frames would take the stock line past its
    // column's largest quantity says so of the stock; nothing is deleted.
    void restockBeyondTheLargestQuantity() {
        // Selling 2 of AB 104 leaves 1. The update then sets every South frame row to 2147483646,
        // and putting the 2 back would give 2147483648, one past the largest quantity in the
        // message.
        QVERIFY(await(sellFrame(frameSale(1, "AB 104", "2"))).ok);
        _db->admin("UPDATE opticalInventoryFrame SET quantity = 2147483646 WHERE branch = 'South'");
        const Outcome out =
            await(deleteEntry(Department::Optical, 1, value("SELECT MAX(TreatmentID) FROM opticalTreatmentRecord")));
        QCOMPARE(out.message, QStringLiteral("The stock of frame \"AB 104\" would exceed its largest quantity, "
                                             "2,147,483,647. Nothing was deleted."));
        // The sale entry stays, the stock is left at 2147483646, and the balance still matches the
        // entry.
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 1);
        QCOMPARE(frameStock(), "2147483646");
        checkBalance(Department::Optical, 1);
    }

    // The entry insert fails after the balance row of the first entry was made:
    // the rollback takes both away.
    void failedFirstEntryLeavesNothing() {
        // A branch of 101 characters gets past the checks made before sending but not the insert
        // itself. The outcome is the generic database-error text.
        const Outcome out = await(addEntry(entry(Department::Dental, 1, "10", "0", QString(101, 'b'))));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, QStringLiteral("Database error. Transaction rolled back."));
        QCOMPARE(count("SELECT COUNT(*) FROM PatientBalances"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM TreatmentRecord"), 0);
        // A patient that is gone takes no entry either, and the outcome says so.
        const Outcome gone = await(addEntry(entry(Department::Dental, 9, "10", "0")));
        QCOMPARE(gone.message, QStringLiteral("This patient no longer exists."));
        QVERIFY(gone.patientGone);
        QCOMPARE(count("SELECT COUNT(*) FROM PatientBalances"), 0);
        checkBalance(Department::Dental, 9);
    }

    // Two copies of the program adding the first entries of one patient at once.
    void simultaneousFirstEntries() {
        // Two services built from the same settings act as two desks with their own connections.
        // All three entries are created before any is awaited, with first and third sharing
        // connection a, and they are awaited out of creation order.
        MySQLService a(_db->settings()), b(_db->settings());
        auto first = addEntry(entry(Department::Optical, 1, "100", "0"), a);
        auto second = addEntry(entry(Department::Optical, 1, "0.5", "0"), b);
        auto third = addEntry(entry(Department::Optical, 1, "7", "2"), a);
        QVERIFY(await(std::move(second)).ok);
        QVERIFY(await(std::move(first)).ok);
        QVERIFY(await(std::move(third)).ok);
        // 100 + 0.5 + (7 − 2) = 105.50, held in one balance row, although both connections could
        // each have found no row for the patient at first.
        QCOMPARE(value("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "105.50");
        checkBalance(Department::Optical, 1);
    }

    // Twenty desks booking the first entries of twenty new patients at the
    // same moment: none of them fails, and every balance is its entries' sum.
    void twentyDesksAtOnce() {
        // Adds 20 optical patients named "Desk 0" to "Desk 19", with only name, birthdate and
        // branch. A comma goes before every row except the first.
        QString sql = QStringLiteral("INSERT INTO opticalPatientInfo(name, birthdate, branch) VALUES ");
        for (int k = 0; k < 20; ++k)
            sql += QStringLiteral("%1('Desk %2', '1990-01-01', 'South')").arg(k ? "," : "").arg(k);
        _db->admin(sql);
        // The new PatientIDs are read back rather than computed, and there must be exactly 20.
        const QList<int> ids = [&] {
            QList<int> out;
            for (const auto &row : _db->admin("SELECT PatientID FROM opticalPatientInfo WHERE name LIKE 'Desk %'"))
                out << row[0]->toInt();
            return out;
        }();
        QCOMPARE(ids.size(), 20);
        // One service per patient, so each desk has a connection of its own.
        std::vector<std::unique_ptr<MySQLService>> desks;
        for (int k = 0; k < 20; ++k)
            desks.push_back(std::make_unique<MySQLService>(_db->settings()));
        for (auto &desk : desks) // connected before the race starts
            await(desk->execute(QStringLiteral("SELECT 1")));
        std::vector<QCoro::Task<Outcome>> entries;
        // Five rounds per patient, all on that patient's own desk. Round r charges 10 + r and pays
        // 1, a subtotal of 9 + r, so each patient ends at 9 + 10 + 11 + 12 + 13 = 55.00.
        for (int round = 0; round < 5; ++round)
            for (int k = 0; k < 20; ++k)
                entries.push_back(
                    addEntry(entry(Department::Optical, ids[k], QString::number(10 + round), "1"), *desks[size_t(k)]));
        // Every task is awaited even after a failure, so the count covers all 100 entries and none
        // is left running.
        int failed = 0;
        for (auto &task : entries) {
            const Outcome out = await(std::move(task));
            failed += out.ok ? 0 : 1;
        }
        QCOMPARE(failed, 0);
        for (int id : ids) {
            QCOMPARE(value(QStringLiteral("SELECT balance FROM opticalPatientBalances WHERE PatientID = %1").arg(id)),
                     "55.00");
            checkBalance(Department::Optical, id);
        }
    }

    // ------------------------------------------------------------------
    // Sales and their deletion

    void frameSaleRoundTrip() {
        // The quantity "02" has a leading zero and counts as 2. At the South price of 150 that is
        // 300.00 charged and 0 paid, and the South stock goes from 3 to 1 while North keeps 9.
        FrameSaleInput sale = frameSale(1, "AB 104", "02");
        Outcome out = await(sellFrame(sale));
        QVERIFY2(out.ok, qPrintable(out.message));
        QCOMPARE(frameStock(), "1");
        QCOMPARE(value("SELECT quantity FROM opticalInventoryFrame WHERE branch = 'North'"), "9");
        // The stored procedure keeps the blank inside "AB 104". The treatment date is the sale's
        // day at midnight, and the encoder lands in the optometrist column.
        QCOMPARE(_db->admin("SELECT proce, amountcharged, amountpaid, subtotaltobal, branch, treatmentdate, optometrist"
                            " FROM opticalTreatmentRecord"),
                 (QList<QList<std::optional<QString>>>{
                     {"Buy frame: 2 AB 104", "300.00", "0.00", "300.00", "South", "2026-01-05 00:00:00", "Op Cy"}}));
        checkBalance(Department::Optical, 1);

        // A typed amount is charged as typed; one beyond the amount rule is
        // refused, not rounded, and nothing is sold.
        sale.quantity = "1";
        // "120.505" has three decimals, so it is refused with the amount rule and the stock stays
        // at 1.
        sale.amountCharged = "120.505";
        QCOMPARE(await(sellFrame(sale)).message,
                 QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it."));
        QCOMPARE(frameStock(), "1");
        // Now the typed 120.51 is charged in place of the price. The stock goes from 1 to 0, and
        // the balance from 300.00 to 420.51.
        sale.amountCharged = "120.51";
        QVERIFY(await(sellFrame(sale)).ok);
        QCOMPARE(frameStock(), "0");
        QCOMPARE(value("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "420.51");
        checkBalance(Department::Optical, 1);
        // With 0 frames left, a sale of 1 more is refused.
        QCOMPARE(await(sellFrame(sale)).message, QStringLiteral("Not enough frame/s"));

        // Deleting the sales puts exactly the frames back and empties the balance.
        const QString first = value("SELECT MIN(TreatmentID) FROM opticalTreatmentRecord");
        const QString second = value("SELECT MAX(TreatmentID) FROM opticalTreatmentRecord");
        // Deleting the 1-frame sale puts 1 frame back. Deleting the 2-frame sale afterwards
        // returns the stock to 3, and removes the balance row together with the last entry.
        out = await(deleteEntry(Department::Optical, 1, second));
        QCOMPARE(out.message, QStringLiteral("Record deleted."));
        QCOMPARE(frameStock(), "1");
        checkBalance(Department::Optical, 1);
        QVERIFY(await(deleteEntry(Department::Optical, 1, first)).ok);
        QCOMPARE(frameStock(), "3");
        QCOMPARE(value("SELECT quantity FROM opticalInventoryFrame WHERE branch = 'North'"), "9");
        QCOMPARE(count("SELECT COUNT(*) FROM opticalPatientBalances"), 0);
        checkBalance(Department::Optical, 1);
    }

    void lensSaleRoundTrip() {
        // 3 lenses at 150 make 450.00, and the progressive stock goes from 5 to 2. The procedure
        // text records quantity, grade and the combined type, which is what a later deletion reads
        // back.
        Outcome out = await(sellLens(lensSale(1, "3")));
        QVERIFY2(out.ok, qPrintable(out.message));
        const QString grade = "+1.00 Dsph = -0.25 Dcyl Add 2.00";
        QCOMPARE(value("SELECT quantity FROM opticalInventoryLens WHERE grade = '" + grade + "'"), "2");
        QCOMPARE(value("SELECT proce FROM opticalTreatmentRecord"),
                 "Buy lens: 3, Grade: " + grade + " Type: Progressive Blue, Photochromic");
        QCOMPARE(value("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "450.00");
        checkBalance(Department::Optical, 1);

        // The single-vision row of the same sphere and cylinder is another lens.
        LensSaleInput single = lensSale(1, "1");
        single.lensType = "Single Vision";
        single.coating = "Uncoated";
        single.amountCharged = "80";
        QVERIFY(await(sellLens(single)).ok);
        QCOMPARE(value("SELECT quantity FROM opticalInventoryLens WHERE type = 'Single Vision Uncoated'"), "6");
        checkBalance(Department::Optical, 1);

        // Deleting the progressive sale returns its stock from 2 to 5 and leaves single vision at
        // 6. The balance drops by 450 to 80.00.
        out = await(deleteEntry(Department::Optical, 1, value("SELECT MIN(TreatmentID) FROM opticalTreatmentRecord")));
        QVERIFY(out.ok);
        QCOMPARE(value("SELECT quantity FROM opticalInventoryLens WHERE grade = '" + grade + "'"), "5");
        QCOMPARE(value("SELECT quantity FROM opticalInventoryLens WHERE type = 'Single Vision Uncoated'"), "6");
        QCOMPARE(value("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "80.00");
        checkBalance(Department::Optical, 1);
    }

    void refusedSalesWriteNothing_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("amount"); // "" for none
        QTest::addColumn<QString>("message");
        // AB 104 is stocked in South and North but not Main, so a Main sale finds no frame, just
        // as an unknown number does.
        QTest::newRow("other branch") << "AB 104"
                                      << "1"
                                      << "Main"
                                      << "" << QStringLiteral("Frame not found");
        QTest::newRow("unknown number") << "AB 105"
                                        << "1"
                                        << "South"
                                        << "" << QStringLiteral("Frame not found");
        // The quantity must be a whole number of at least 1. Fractions, zero and negatives all get
        // the same message.
        QTest::newRow("fraction") << "AB 104"
                                  << "2.5"
                                  << "South"
                                  << "" << QStringLiteral("Invalid quantity.");
        QTest::newRow("zero") << "AB 104"
                              << "0"
                              << "South"
                              << "" << QStringLiteral("Invalid quantity.");
        QTest::newRow("negative") << "AB 104"
                                  << "-1"
                                  << "South"
                                  << "" << QStringLiteral("Invalid quantity.");
        // 4 asks for more than the 3 stocked in South. NONE has 0, so even a single frame is
        // refused.
        QTest::newRow("more than stocked") << "AB 104"
                                           << "4"
                                           << "South"
                                           << "" << QStringLiteral("Not enough frame/s");
        QTest::newRow("none stocked") << "NONE"
                                      << "1"
                                      << "South"
                                      << "" << QStringLiteral("Not enough frame/s");
        // Typed amounts that a floating-point parser would accept, such as "1e3" or "nan", are
        // refused for sales too. Here the message has no final period.
        QTest::newRow("amount exponent") << "AB 104"
                                         << "1"
                                         << "South"
                                         << "1e3" << QStringLiteral("Invalid amount charged");
        QTest::newRow("amount nan") << "AB 104"
                                    << "1"
                                    << "South"
                                    << "nan" << QStringLiteral("Invalid amount charged");
        QTest::newRow("no branch") << "AB 104"
                                   << "1"
                                   << ""
                                   << "" << QStringLiteral("Please fill up all the blanks.");
        QTest::newRow("no quantity") << "AB 104"
                                     << ""
                                     << "South"
                                     << "" << QStringLiteral("Please fill up all the blanks.");
    }
    // After every refusal, the South stock of AB 104 is still 3, there is no entry, and patient 1
    // has no balance row.
    void refusedSalesWriteNothing() {
        QFETCH(QString, number);
        QFETCH(QString, quantity);
        QFETCH(QString, branch);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        FrameSaleInput sale = frameSale(1, number, quantity, branch);
        if (!amount.isEmpty())
            sale.amountCharged = amount;
        const Outcome out = await(sellFrame(sale));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, message);
        QCOMPARE(frameStock(), "3");
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 0);
        checkBalance(Department::Optical, 1);
    }

    void refusedLensSalesWriteNothing_data() {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        // Main has no lens rows, and an addition of 2.25 matches no grade in South. The
        // placeholder "Select" counts as a blank left unfilled.
        QTest::newRow("other branch") << "Main"
                                      << "2.00"
                                      << "1"
                                      << "" << QStringLiteral("Lens not found.");
        QTest::newRow("other addition") << "South"
                                        << "2.25"
                                        << "1"
                                        << "" << QStringLiteral("Lens not found.");
        QTest::newRow("no addition") << "South"
                                     << "Select"
                                     << "1"
                                     << "" << QStringLiteral("Please fill up all the blanks.");
        QTest::newRow("zero") << "South"
                              << "2.00"
                              << "0"
                              << "" << QStringLiteral("Invalid quantity.");
        // 6 asks for more than the 5 progressive lenses stocked.
        QTest::newRow("more than stocked") << "South"
                                           << "2.00"
                                           << "6"
                                           << "" << QStringLiteral("Not enough lenses.");
        // "inf" is refused as an amount. The lens messages end with a period, unlike the frame
        // ones.
        QTest::newRow("amount inf") << "South"
                                    << "2.00"
                                    << "1"
                                    << "inf" << QStringLiteral("Invalid amount charged.");
    }
    void refusedLensSalesWriteNothing() {
        QFETCH(QString, branch);
        QFETCH(QString, add);
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        LensSaleInput lens = lensSale(1, quantity);
        lens.branch = branch;
        lens.add = add;
        if (!amount.isEmpty())
            lens.amountCharged = amount;
        const Outcome out = await(sellLens(lens));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, message);
        // 5 + 7 = 12, so neither lens row lost any stock.
        QCOMPARE(count("SELECT SUM(quantity) FROM opticalInventoryLens"), 12);
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 0);
        checkBalance(Department::Optical, 1);
    }

    // The last frame, sold from two connections at once: one sale, one refusal.
    void raceForTheLastFrame() {
        // Patients 1 and 2 each try to buy the single LAST frame, on separate connections. Either
        // one may win; the test checks only that exactly one succeeds and the other gets the stock
        // refusal.
        MySQLService a(_db->settings()), b(_db->settings());
        auto first = sellFrame(frameSale(1, "LAST", "1"), a);
        auto second = sellFrame(frameSale(2, "LAST", "1"), b);
        const Outcome one = await(std::move(first));
        const Outcome two = await(std::move(second));
        QCOMPARE(int(one.ok) + int(two.ok), 1);
        QCOMPARE(one.ok ? two.message : one.message, QStringLiteral("Not enough frame/s"));
        // The stock is 0 and there is one entry. checkBalance on both patients shows that the
        // loser has no balance row.
        QCOMPARE(frameStock("LAST"), "0");
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 1);
        checkBalance(Department::Optical, 1);
        checkBalance(Department::Optical, 2);
    }

    // The sale's connection is killed while it waits inside its transaction,
    // after it took the stock: it runs again, finds the balance still held at
    // another desk, and nothing of it stays.
    void killedSaleCommitsNothing() {
        // A first entry of 10 in South creates patient 1's balance row, so the holder has a row to
        // lock.
        QVERIFY(await(addEntry(entry(Department::Optical, 1, "10", "0", "South"))).ok);
        MySQLService a(_db->settings()), b(_db->settings());
        auto locked = std::make_shared<bool>(false);
        auto release = std::make_shared<bool>(false);
        // Connection b opens a transaction that locks patient 1's balance row, and keeps it until
        // release is set.
        auto holder = b.transaction([locked, release](Transaction &tx) { return holdBalance(tx, 1, locked, release); });
        // A local guard whose destructor sets release. It is declared after a, b and holder, so it
        // is destroyed before them; even when a failed check returns early, the holder stops
        // waiting before its service goes away.
        struct Release {
            std::shared_ptr<bool> flag;
            ~Release() {
                *flag = true;
                velmora::test::spin(300);
            }
        } releaseAtEnd{release};
        // Waits up to 10 s until the lock is really held, so the sale is started against a locked
        // row.
        QTRY_VERIFY_WITH_TIMEOUT(*locked, 10000);
        auto done = std::make_shared<bool>(false);
        // done turns true only once the sale's outcome exists, which lets the next steps tell a
        // blocked sale from one that has finished.
        auto sale = flagged(sellFrame(frameSale(1, "AB 104", "2"), a), done);
        // The sale waits on the balance row, after it took the stock.
        auto waiting = [&] {
            // currentThreadId is the server's id for connection a, and a zero id is not looked up.
            // The sale counts as blocked when the process list shows that id running the balance
            // SELECT.
            return a.currentThreadId() != 0 &&
                   count(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO "
                                        "LIKE 'SELECT balance FROM opticalPatientBalances%'")
                             .arg(a.currentThreadId())) == 1;
        };
        // The wait ends either way, but a sale that has already finished never blocked on the row,
        // so the test then requires it to be still running.
        QTRY_VERIFY_WITH_TIMEOUT(waiting() || *done, 10000);
        QVERIFY(!*done);
        // KILL ends connection a on the server while its transaction is open. The stock the sale
        // had taken must come back through the server's rollback.
        _db->admin(QStringLiteral("KILL %1").arg(a.currentThreadId()));
        const Outcome out = await(std::move(sale));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, QStringLiteral("This patient is being changed at another desk. Please try again."));
        *release = true;
        await(std::move(holder));
        QCOMPARE(frameStock(), "3");
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 1);
        checkBalance(Department::Optical, 1);
    }

    // A deletion works from the stored entry: deleted twice, or restocking a
    // stock line that no longer exists, it changes nothing.
    void deletionsThatCannotHappen() {
        // A 1-frame sale at 150 plus a plain entry of 50 make 200. The sale has the lower
        // TreatmentID and the entry the higher one.
        QVERIFY(await(sellFrame(frameSale(1, "AB 104", "1"))).ok);
        QVERIFY(await(addEntry(entry(Department::Optical, 1, "50", "0", "South"))).ok);
        const QString sale = value("SELECT MIN(TreatmentID) FROM opticalTreatmentRecord");
        const QString other = value("SELECT MAX(TreatmentID) FROM opticalTreatmentRecord");

        // Deleting the plain entry brings the balance to 150. Deleting it a second time gives the
        // generic message, and the balance stays 150.00.
        QVERIFY(await(deleteEntry(Department::Optical, 1, other)).ok);
        Outcome out = await(deleteEntry(Department::Optical, 1, other));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, QStringLiteral("An error has occured."));
        QCOMPARE(value("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "150.00");
        // Another patient's entry is not this patient's to delete.
        QCOMPARE(await(deleteEntry(Department::Optical, 2, sale)).message, QStringLiteral("An error has occured."));
        // "x" is no TreatmentID at all and gets the same generic message. Nothing is changed.
        QCOMPARE(await(deleteEntry(Department::Optical, 1, "x")).message, QStringLiteral("An error has occured."));
        checkBalance(Department::Optical, 1);

        // The sale's stock line is gone: the deletion still commits and gives
        // the money back, and restocks nothing.
        _db->admin("DELETE FROM opticalInventoryFrame WHERE framenumber = 'AB 104' AND branch = 'South'");
        out = await(deleteEntry(Department::Optical, 1, sale));
        QCOMPARE(out.message, QStringLiteral("Record deleted."));
        QCOMPARE(count("SELECT COUNT(*) FROM opticalTreatmentRecord"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM opticalInventoryFrame WHERE framenumber = 'AB 104'"), 1);
        checkBalance(Department::Optical, 1);

        // Typed texts from before sales were the only writers of them: a
        // quantity below 1 is no sale and moves no stock.
        _db->admin(
            "INSERT INTO opticalTreatmentRecord(treatmentdate, optometrist, proce, amountcharged, amountpaid,"
            " PatientID, subtotaltobal, branch) VALUES('2026-01-05', 'x', 'Buy frame: -5 AB 104', 5, 0, 1, 5, 'North'),"
            " ('2026-01-05', 'x', 'Buy lens: 0, Grade: +1.00 Dsph = -0.25 Dcyl Add 2.00 Type: Progressive Blue, "
            "Photochromic', 5, 0, 1, 5, 'South');"
            "INSERT INTO opticalPatientBalances VALUES(1, 10);");
        // Both hand-written entries are deleted successfully. Afterwards North AB 104 is still 9,
        // the progressive lens is still 5, and the balance row is gone.
        for (const auto &typed : _db->admin("SELECT TreatmentID FROM opticalTreatmentRecord"))
            QVERIFY(await(deleteEntry(Department::Optical, 1, *typed[0])).ok);
        QCOMPARE(value("SELECT quantity FROM opticalInventoryFrame WHERE framenumber = 'AB 104' AND branch = 'North'"),
                 "9");
        QCOMPARE(value("SELECT quantity FROM opticalInventoryLens WHERE type LIKE 'Progressive%'"), "5");
        checkBalance(Department::Optical, 1);

        // A hand-typed procedure that names a sale without a quantity is no sale to undo.
        _db->admin(
            "INSERT INTO opticalTreatmentRecord(treatmentdate, optometrist, proce, amountcharged, amountpaid,"
            " PatientID, subtotaltobal, branch) VALUES('2026-01-05', 'x', 'Buy frame: two', 5, 0, 1, 5, 'South');"
            "INSERT INTO opticalPatientBalances VALUES(1, 5);");
        QCOMPARE(
            await(deleteEntry(Department::Optical, 1, value("SELECT MAX(TreatmentID) FROM opticalTreatmentRecord")))
                .message,
            QStringLiteral("An error has occured."));
        checkBalance(Department::Optical, 1);
        // A dental entry never touches the stock, whatever it says.
        _db->admin(
            "INSERT INTO TreatmentRecord(treatmentdate, dentist, proce, amountcharged, amountpaid,"
            " PatientID, subtotaltobal, branch) VALUES('2026-01-05', 'x', 'Buy frame: 1 AB 104', 5, 0, 1, 5, 'South');"
            "INSERT INTO PatientBalances VALUES(1, 5);");
        QVERIFY(await(deleteEntry(Department::Dental, 1, value("SELECT MAX(TreatmentID) FROM TreatmentRecord"))).ok);
        QCOMPARE(count("SELECT COUNT(*) FROM PatientBalances"), 0);
        checkBalance(Department::Dental, 1);
    }

    // The search and branch indexes of a department's patients, which its
    // patient table's triggers keep.
    static QStringList indexTables(Department department) {
        if (department == Department::Dental)
            return {"patientBranches", "patientTrigrams", "patientShortPieces"};
        return {"opticalPatientBranches", "opticalPatientTrigrams", "opticalPatientShortPieces"};
    }

    void patientDeletion_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("dental") << "Dental";
        QTest::newRow("optical") << "Optical";
    }
    void patientDeletion() {
        QFETCH(QString, stored);
        const Department department = *departmentFromText(stored);
        // The tables a deletion of this department must empty for the patient.
        const QStringList tables = patientTables(department);
        QVERIFY(await(addEntry(entry(department, 1, "10", "0"))).ok);
        QVERIFY(await(addEntry(entry(department, 2, "20", "0"))).ok);
        // Tables after the first three get hand-written rows for both patients. The checks below
        // expect exactly one row of patient 2 in every listed table, so the first three must
        // already hold that from the seed and the entries.
        for (const QString &t : tables.mid(3))
            _db->admin(QStringLiteral("INSERT INTO %1(PatientID) VALUES(1),(2)").arg(t));
        // PatientID 1 also exists in the other department's patient table, and that row must
        // survive.
        const QString other = department == Department::Dental ? "opticalPatientInfo" : "patientinfo";

        const Outcome out = await(deletePatient(department, 1));
        QCOMPARE(out.message, QStringLiteral("Patient deleted."));
        for (const QString &t : tables) {
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = 1").arg(t)), 0);
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = 2").arg(t)), 1);
        }
        QCOMPARE(count("SELECT COUNT(*) FROM " + other + " WHERE PatientID = 1"), 1);
        // The index rows of patient 2 come from the triggers run at seeding, so each index table
        // must still hold at least one of them.
        for (const QString &t : indexTables(department)) {
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = 1").arg(t)), 0);
            QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = 2").arg(t)) > 0);
        }
        checkBalance(department, 2);
        // Gone already: nothing to delete.
        QCOMPARE(await(deletePatient(department, 1)).message, QStringLiteral("An error has occured."));
    }

    // Every table with a PatientID column is emptied by one department's
    // deletion, or is an index that a delete trigger of that department's
    // patient table empties; no table is left to keep a deleted patient's rows.
    void everyPatientTableDeleted() {
        // Collects every table in the current schema that has a PatientID column.
        QStringList stored;
        for (const auto &row : _db->admin("SELECT TABLE_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                          "DATABASE() AND COLUMN_NAME = 'PatientID'"))
            stored << *row.first();
        QStringList covered;
        for (const Department d : {Department::Dental, Department::Optical}) {
            covered << patientTables(d) << indexTables(d);
            // Requires exactly one delete trigger on the department's patient table whose
            // statement contains DELETE followed later by the index table's name.
            for (const QString &index : indexTables(d))
                QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA"
                                              " = DATABASE() AND EVENT_MANIPULATION = 'DELETE' AND "
                                              "EVENT_OBJECT_TABLE = '%1' AND ACTION_STATEMENT LIKE '%DELETE%%2%'")
                                   .arg(tablesOf(d).patients, index)) == 1,
                         qPrintable(index + " is emptied by no delete trigger"));
        }
        // After sorting, the lists must be equal. Every PatientID table must appear exactly once
        // across both departments' lists, and no listed table may be missing from the schema; a
        // table named twice also fails.
        stored.sort();
        covered.sort();
        QCOMPARE(covered, stored);
    }

    // ------------------------------------------------------------------
    // Patient info, type, branches, copy

    // Every column of a copy, either way: the source's values where the copy
    // carries them, the occupation NULL, the case details 'None', the dental
    // type "N-O"; the columns no insert names keep their defaults.
    void copyFillsEveryColumn_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("to optical") << "Dental";
        QTest::newRow("to dental") << "Optical";
    }
    void copyFillsEveryColumn() {
        QFETCH(QString, from);
        // The copy goes to the other department, so each row checks one direction.
        const Department source = *departmentFromText(from), target = otherDepartment(source);
        PatientRecord p;
        // Every text column gets "v-" plus the first five characters of its column name, so a
        // value landing in the wrong column shows up. Birthdate and age are then set to real
        // values.
        for (const PatientColumn &c : patient_columns::kAll)
            if (c.text)
                p.*c.text = QStringLiteral("v-") + c.name.left(5);
        p.birthdate = "1991-02-03";
        p.age = 33;
        QCOMPARE(await(copyPatient(source, p)).message, msg::duplicated);
        // The copy is read through MySQLService::instance() as the highest PatientID of the target
        // table. With two seeded patients that must be 3.
        const QueryResult r = await(MySQLService::instance().execute(
            QStringLiteral("SELECT * FROM %1 ORDER BY PatientID DESC LIMIT 1").arg(tablesOf(target).patients)));
        QCOMPARE(r.rows.size(), size_t(1));
        const PatientRecord copy = PatientRecord::fromRow(r.first(), target);
        QCOMPARE(copy.patientID, 3);
        // The copy carries these: name, contact and branch fields as in the source, occupation
        // NULL, complaint, remarks and package "None", and ortho "N-O" only when the target is
        // dental. For an optical copy, ortho is an empty SqlText.
        for (const auto &[field, expected] : std::initializer_list<std::pair<SqlText PatientRecord::*, SqlText>>{
                 {&PatientRecord::name, p.name},
                 {&PatientRecord::nickname, p.nickname},
                 {&PatientRecord::sex, p.sex},
                 {&PatientRecord::birthdate, p.birthdate},
                 {&PatientRecord::nationality, p.nationality},
                 {&PatientRecord::occupation, std::nullopt},
                 {&PatientRecord::address, p.address},
                 {&PatientRecord::mobile, p.mobile},
                 {&PatientRecord::telephone, p.telephone},
                 {&PatientRecord::email, p.email},
                 {&PatientRecord::complaint, QString("None")},
                 {&PatientRecord::remarks, QString("None")},
                 {&PatientRecord::package, QString("None")},
                 {&PatientRecord::ortho, target == Department::Dental ? SqlText("N-O") : SqlText()},
                 {&PatientRecord::branchText, p.branchText}})
            QCOMPARE(copy.*field, expected);
        // The age goes across as a number; the comparison here is to the source's 33.
        QCOMPARE(copy.age, std::optional<int>(33));
        // A dental copy must leave dentalChart NULL.
        if (target == Department::Dental)
            QCOMPARE(value("SELECT dentalChart IS NULL FROM patientinfo WHERE PatientID = 3"), "1");
    }

    void infoMessagesInOrder() {
        // Patient 1 as loaded: package NULL, an e-mail that fails the check.
        const PatientContact loaded{QString("0917"), QString("bad-address"), QString("None"), QString("None"),
                                    std::nullopt};
        auto typed = [](QString mobile, QString email, QString complaint, QString remarks, QString package) {
            return PatientContact{mobile, email, complaint, remarks, package};
        };
        // With both mobile and e-mail blank, the fill-in message comes before anything else.
        QCOMPARE(await(savePatientInfo(Department::Dental, 1, loaded, typed("", "", "None", "None", ""))).message,
                 QStringLiteral("Please fill in all the blanks."));
        // Untouched, the invalid address and the NULL package go through as unchanged.
        Outcome out =
            await(savePatientInfo(Department::Dental, 1, loaded, typed("0917", "bad-address", "None", "None", "")));
        QVERIFY(out.ok);
        QCOMPARE(out.message, QStringLiteral("No changes made."));
        // Once the e-mail differs from the loaded one it is checked, and "still bad" is refused.
        QCOMPARE(await(savePatientInfo(Department::Dental, 1, loaded, typed("0917", "still bad", "None", "None", "")))
                     .message,
                 QStringLiteral("Invalid e-mail address."));
        // A blank mobile is refused even with a valid e-mail, whereas a blank e-mail is accepted
        // in the next save.
        QCOMPARE(await(savePatientInfo(Department::Dental, 1, loaded, typed("", "a@b.co", "None", "None", ""))).message,
                 QStringLiteral("Please fill in all the blanks."));
        // The mobile and complaint change and the remarks become three blanks, stored as typed
        // without trimming. The package typed as "" stays NULL in the table.
        out = await(savePatientInfo(Department::Dental, 1, loaded, typed("0999", "", "Toothache", "   ", "")));
        QCOMPARE(out.message, QStringLiteral("Patient info edited."));
        QCOMPARE(_db->admin("SELECT mobilenumber, emailaddress, chiefcomplaint, remarks, package FROM patientinfo"
                            " WHERE PatientID = 1"),
                 (QList<QList<std::optional<QString>>>{{"0999", "", "Toothache", "   ", std::nullopt}}));
        // Saved again from the values loaded before: the row changed since,
        // nothing is written, and a save from the values stored now goes through.
        out = await(savePatientInfo(Department::Dental, 1, loaded, typed("0111", "", "None", "None", "Gold")));
        QVERIFY(!out.ok && out.stale);
        QCOMPARE(out.message, QStringLiteral("This patient was changed elsewhere. The latest values are shown now."));
        QCOMPARE(value("SELECT mobilenumber FROM patientinfo WHERE PatientID = 1"), "0999");
        // loadPatientContact returns the stored values, package still NULL, and a save built from
        // them goes through.
        const auto now = await(loadPatientContact(Department::Dental, 1));
        QVERIFY(now);
        QCOMPARE(now->mobile, SqlText("0999"));
        QVERIFY(!now->package);
        out = await(savePatientInfo(Department::Dental, 1, *now, typed("0111", "", "Toothache", "   ", "Gold")));
        QCOMPARE(out.message, QStringLiteral("Patient info edited."));
        QCOMPARE(value("SELECT CONCAT(mobilenumber, package) FROM patientinfo WHERE PatientID = 1"), "0111Gold");
        // Patient 9 does not exist, so loadPatientContact gives an empty optional.
        QVERIFY(!await(loadPatientContact(Department::Dental, 9)));

        // A text too long for its column is named, with its column; nothing is written.
        const auto stored = await(loadPatientContact(Department::Dental, 1));
        QVERIFY(stored);
        // A mobile of 101 characters is refused with the field's label in the message and its
        // column in tooLongColumn.
        out = await(
            savePatientInfo(Department::Dental, 1, *stored, typed(QString(101, u'9'), "", "Toothache", "   ", "Gold")));
        QVERIFY(!out.ok);
        QCOMPARE(out.message, QStringLiteral("The text of \"Mobile #\" is too long."));
        QCOMPARE(out.tooLongColumn, QStringLiteral("mobilenumber"));
        // 70000 characters of remarks is refused the same way. Afterwards the stored mobile is
        // still 0111 and the e-mail is still empty.
        out = await(savePatientInfo(Department::Dental, 1, *stored,
                                    typed("0111", "", "Toothache", QString(70000, u'r'), "Gold")));
        QCOMPARE(out.message, QStringLiteral("The text of \"Remarks\" is too long."));
        QCOMPARE(out.tooLongColumn, QStringLiteral("remarks"));
        QCOMPARE(value("SELECT CONCAT(mobilenumber, emailaddress) FROM patientinfo WHERE PatientID = 1"), "0111");
    }

    // Another copy changed a field only in letter case or trailing blanks, which
    // the columns' collation counts as equal: a save from the older load must
    // still see the row as changed and leave that edit alone.
    void staleEditsComparedExactly_data() {
        QTest::addColumn<QString>("otherRemarks");
        QTest::addColumn<QString>("otherBranches");
        QTest::newRow("letter case") << "NONE"
                                     << "north hills/North/Main";
        QTest::newRow("trailing blank") << "None "
                                        << "North Hills/North/Main ";
    }
    void staleEditsComparedExactly() {
        QFETCH(QString, otherRemarks);
        QFETCH(QString, otherBranches);
        // These are the values patient 2 was seeded with, as a desk would have loaded them before
        // the other edit.
        const PatientContact loaded{QString("0918"), QString(""), QString("None"), QString("None"), QString("None")};
        // The other desk's edit changes remarks and branch only by letter case or a trailing
        // blank.
        _db->admin(QStringLiteral("UPDATE patientinfo SET remarks = '%1', branch = '%2' WHERE PatientID = 2")
                       .arg(otherRemarks, otherBranches));
        const PatientContact typed{QString("0999"), QString(""), QString("None"), QString("None"), QString("None")};
        // The save is refused as stale. The stored mobile is still 0918, and the remarks keep the
        // other desk's text byte for byte.
        QCOMPARE(await(savePatientInfo(Department::Dental, 2, loaded, typed)).message,
                 QStringLiteral("This patient was changed elsewhere. The latest values are shown now."));
        QCOMPARE(_db->admin("SELECT mobilenumber, remarks FROM patientinfo WHERE PatientID = 2"),
                 (QList<QList<std::optional<QString>>>{{"0918", otherRemarks}}));
        // Adding or removing a branch on the strength of the seeded branch text is refused as
        // well, because the stored text differs from it. The stored branch keeps the other edit.
        QCOMPARE(await(addPatientBranch(Department::Dental, 2, QString("North Hills/North/Main"), "South")).message,
                 QStringLiteral("An error has occurred."));
        QCOMPARE(await(removePatientBranch(Department::Dental, 2, QString("North Hills/North/Main"), "North")).message,
                 QStringLiteral("An error has occurred."));
        QCOMPARE(value("SELECT branch FROM patientinfo WHERE PatientID = 2"), otherBranches);
    }

    void typeSwitch() {
        // Patient 1 is stored as 'O'. Passing "Ortho", the type as shown, switches to the other
        // type, stored as "N-O".
        QCOMPARE(await(changePatientType(1, "Ortho")).message, QStringLiteral("Patient type changed."));
        QCOMPARE(value("SELECT ortho FROM patientinfo WHERE PatientID = 1"), "N-O");
        // Shown from a stale load: refused, and the stored type is there to show.
        const Outcome out = await(changePatientType(1, "Ortho"));
        QVERIFY(!out.ok && out.stale);
        QCOMPARE(out.message, QStringLiteral("This patient was changed elsewhere. The latest values are shown now."));
        QCOMPARE(await(loadPatientType(1)), std::optional<QString>("Non-Ortho"));
        // Switching from "Non-Ortho" stores 'O' again.
        QCOMPARE(await(changePatientType(1, "Non-Ortho")).message, QStringLiteral("Patient type changed."));
        QCOMPARE(value("SELECT ortho FROM patientinfo WHERE PatientID = 1"), "O");
        // The stored 'X' is neither 'O' nor "N-O", yet a switch from the shown "Non-Ortho" goes
        // through and stores 'O'.
        _db->admin("UPDATE patientinfo SET ortho = 'X' WHERE PatientID = 2");
        QVERIFY(await(changePatientType(2, "Non-Ortho")).ok);
        QCOMPARE(value("SELECT ortho FROM patientinfo WHERE PatientID = 2"), "O");
    }

    void branchEdits() {
        // Patient 2 holds "North Hills/North/Main".
        Outcome out = await(removePatientBranch(Department::Dental, 2, QString("North Hills/North/Main"), "North"));
        QCOMPARE(out.message, QStringLiteral("Branch successfully removed."));
        QCOMPARE(value("SELECT branch FROM patientinfo WHERE PatientID = 2"), "North Hills/Main");
        QVERIFY(await(removePatientBranch(Department::Dental, 2, QString("North Hills/Main"), "North Hills")).ok);
        QCOMPARE(value("SELECT branch FROM patientinfo WHERE PatientID = 2"), "Main");
        // Removing the only remaining branch is refused and leaves "Main" stored.
        out = await(removePatientBranch(Department::Dental, 2, QString("Main"), "Main"));
        QCOMPARE(out.message, QStringLiteral("Cannot empty a patient's branches."));
        QCOMPARE(value("SELECT branch FROM patientinfo WHERE PatientID = 2"), "Main");

        // A new branch is appended after the existing ones, joined by '/'.
        out = await(addPatientBranch(Department::Dental, 2, QString("Main"), "South"));
        QCOMPARE(out.message, QStringLiteral("Branch successfully added."));
        QCOMPARE(value("SELECT branch FROM patientinfo WHERE PatientID = 2"), "Main/South");
        // loadPatientBranches splits the stored text into branches. available lists the seeded
        // branches the patient does not hold.
        const PatientBranches loaded = await(loadPatientBranches(Department::Dental, 2));
        QCOMPARE(loaded.branches, QStringList({"Main", "South"}));
        QCOMPARE(loaded.available, QStringList({"North", "North Hills"}));
        // From a stale list: nothing changes.
        QCOMPARE(await(addPatientBranch(Department::Dental, 2, QString("Main"), "North")).message,
                 QStringLiteral("An error has occurred."));
        QCOMPARE(await(removePatientBranch(Department::Dental, 2, QString("Main/North"), "North")).message,
                 QStringLiteral("An error has occurred."));
        QCOMPARE(value("SELECT branch FROM patientinfo WHERE PatientID = 2"), "Main/South");
        // The optical table takes the same edit, appending North after South.
        QVERIFY(await(addPatientBranch(Department::Optical, 1, QString("South"), "North")).ok);
        QCOMPARE(value("SELECT branch FROM opticalPatientInfo WHERE PatientID = 1"), "South/North");
    }

    // Copies of one patient made at the same moment from several desks: one
    // is made, the others are told it exists.
    void copiesAtOnce() {
        // The record matches seeded dental patient 2 field for field.
        PatientRecord p;
        p.name = "Ana Reyes";
        p.nickname = "Ann";
        p.sex = "Female";
        p.birthdate = "2000-01-01";
        p.nationality = "Filipino";
        p.address = "x";
        p.mobile = "0918";
        p.telephone = "";
        p.email = "";
        p.branchText = "North Hills/North/Main";
        p.age = 26;
        std::vector<std::unique_ptr<MySQLService>> desks;
        std::vector<QCoro::Task<Outcome>> copies;
        // All eight connections are opened first, so the copies are started together rather than
        // one behind another's connect.
        for (int k = 0; k < 8; ++k) {
            desks.push_back(std::make_unique<MySQLService>(_db->settings()));
            await(desks.back()->execute(QStringLiteral("SELECT 1")));
        }
        for (auto &desk : desks)
            copies.push_back(copyPatient(Department::Dental, p, *desk));
        QStringList messages;
        for (auto &task : copies)
            messages << await(std::move(task)).message;
        // Exactly one copy succeeds and the other seven report that the patient exists. The
        // optical table holds a single row for that name.
        QCOMPARE(messages.count(QStringLiteral("Successfully duplicated patient's information.")), 1);
        QCOMPARE(messages.count(QStringLiteral("Patient already exists.")), 7);
        QCOMPARE(count("SELECT COUNT(*) FROM opticalPatientInfo WHERE name = 'Ana Reyes'"), 1);
    }

    void copyTwice() {
        // Dental patient 1 has no nickname and no telephone number.
        PatientRecord p;
        // These fields match seeded dental patient 1. Nickname and telephone are left unset.
        p.name = "José Ñandú";
        p.sex = "Male";
        p.birthdate = "1986-03-10";
        p.nationality = "Filipino";
        p.address = "12 Rizal St";
        p.mobile = "0917";
        p.email = "bad-address";
        p.branchText = "Main";
        p.age = 40;
        QCOMPARE(await(copyPatient(Department::Dental, p)).message,
                 QStringLiteral("Successfully duplicated patient's information."));
        // The unset nickname and telephone arrive as NULL, occupation is NULL, age is 40 and the
        // complaint is "None" in the new optical patient 3.
        QCOMPARE(_db->admin("SELECT name, nickname, telephonenumber, occupation, age, chiefcomplaint, branch"
                            " FROM opticalPatientInfo WHERE PatientID = 3"),
                 (QList<QList<std::optional<QString>>>{
                     {"José Ñandú", std::nullopt, std::nullopt, std::nullopt, "40", "None", "Main"}}));
        // The same copy again is refused, and the optical table still has 3 rows.
        QCOMPARE(await(copyPatient(Department::Dental, p)).message, QStringLiteral("Patient already exists."));
        QCOMPARE(count("SELECT COUNT(*) FROM opticalPatientInfo"), 3);

        // Back to the dental side while the source is still there: refused; a
        // changed mobile number makes another person.
        QCOMPARE(await(copyPatient(Department::Optical, p)).message, QStringLiteral("Patient already exists."));
        // Copying to dental from the optical side matches dental patient 1, which still exists.
        // Once the mobile number differs, the copy counts as another person and becomes dental
        // patient 3, with type "N-O".
        p.mobile = "0000";
        QCOMPARE(await(copyPatient(Department::Optical, p)).message,
                 QStringLiteral("Successfully duplicated patient's information."));
        QCOMPARE(value("SELECT ortho FROM patientinfo WHERE PatientID = 3"), "N-O");
    }
};

// Runs with a QCoreApplication and no GUI. Because the class uses Q_OBJECT inside a .cpp file, the
// moc output is included after it.
QTEST_GUILESS_MAIN(TestRecordActions)
#include "test_record_actions.moc"
