// The lens stock page against the real database: the
// branch list, the add that merges on the lens key, the quantity edit that
// never undoes a sale, the search on the grade, the deletion of one line, the
// failures, two desks adding one new lens at once, and the page's controls.
#include "app/pages/inventory/inventory_lenses.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "engine/pages/view_record/record_actions.h"
#include "tests/pages/inventory/stock_test_support.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/presses.h"
#include "tests/support/sign_in.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The progressive lens as lines() reads it before the quantity and price: the stored type is the
// lens type and coating joined by a space, and the grade is built from sphere "+1.00", cylinder
// "-0.25" and addition "2.00", with "|" between type and grade.
const QString kProgressive = QStringLiteral("Progressive Blue, Photochromic|+1.00 Dsph = -0.25 Dcyl Add 2.00");

// The seven add-dialog inputs, all as text, in the order add_data lists them, so a data row's
// string list maps onto them by position.
struct Choices {
    QString type, coating, sphere, cylinder, addition, price, quantity;
};

// Fills the state's add fields directly, as the dialog's widgets would, without any page being
// shown.
void choose(InventoryLensesState &s, const Choices &c) {
    s.lensType = c.type;
    s.coating = c.coating;
    s.sphere = c.sphere;
    s.cylinder = c.cylinder;
    s.addition = c.addition;
    s.priceText = c.price;
    s.quantityText = c.quantity;
}

// A sale for patient 1, whom init seeds at North, of the same lens kProgressive names, so sellLens
// draws from the line a case seeded or added; the quantity goes in as text.
record_actions::LensSaleInput sale(int quantity, const QString &branch) {
    record_actions::LensSaleInput in;
    in.patientID = 1;
    in.lensType = QStringLiteral("Progressive");
    in.coating = QStringLiteral("Blue, Photochromic");
    in.sphere = QStringLiteral("+1.00");
    in.cylinder = QStringLiteral("-0.25");
    in.add = QStringLiteral("2.00");
    in.quantity = QString::number(quantity);
    in.branch = branch;
    in.day = QDate(2026, 1, 5);
    in.encoder = QStringLiteral("Op Cy");
    return in;
}

// Drops the add's bool so startTask gets a task with no result; twoDesksAddOneNewLens judges the
// outcome from the stored lines and the notices instead.
QCoro::Task<void> ignoreResult(QCoro::Task<bool> task) { co_await std::move(task); }

} // namespace

// Each private slot runs as one case against the test database, with init resetting the rows and
// the signed-in user before it and cleanup closing dialogs after it.
class TestInventoryLenses : public QObject {
    Q_OBJECT
    PreferencesSandbox _prefs;
    // Opened once in initTestCase and released in cleanupTestCase, after pending statements have
    // finished.
    std::unique_ptr<TestDatabase> _db;
    // Notices the states show, in the order shown; init empties it so each case compares only its
    // own.
    QStringList _notices;

    // A state for the signed-in user with North chosen and loaded.
    std::unique_ptr<InventoryLensesState> stateAt(const QString &branch = QStringLiteral("North")) {
        auto s = std::make_unique<InventoryLensesState>();
        s->setNoticeShower(noticeLog(&_notices));
        // The branch options are loaded first, then chooseBranch loads that branch's lines into
        // rows().
        await(s->getBranches());
        await(s->chooseBranch(branch));
        return s;
    }
    // Reads one branch's lines straight from the table as "type|grade|quantity|price" in LensID
    // order, so assertions see what is stored rather than what the page holds; the branch is
    // pasted into the SQL, so only the fixed branch names of these cases go through it.
    QStringList lines(const QString &branch = QStringLiteral("North")) {
        return rowsOf(*_db, QStringLiteral("SELECT CONCAT(type, '|', grade, '|', quantity, '|', price) FROM "
                                           "opticalInventoryLens WHERE branch = '%1' ORDER BY LensID")
                                .arg(branch));
    }
    // Inserts one line with admin rights, going round the page; typeGrade is split at "|" into
    // type and grade, so it needs at least one "|", and the price goes in unquoted, e.g. "450"
    // read back as "450.00".
    void seedLine(const QString &typeGrade, int quantity, const QString &price, const QString &branch = "North") {
        const QStringList tg = typeGrade.split(u'|');
        _db->admin(QStringLiteral("INSERT INTO opticalInventoryLens(type, grade, quantity, price, branch) "
                                  "VALUES('%1', '%2', %3, %4, '%5')")
                       .arg(tg[0], tg[1])
                       .arg(quantity)
                       .arg(price, branch));
    }

    // The lens page in `window`, at the window's size, shown.
    static InventoryLenses *shownPage(QWidget &window) {
        // The page takes the window's size before show, so the positions checked in pageControls
        // come from this 825 by 750 layout.
        window.resize(825, 750);
        auto *page = new InventoryLenses(&window);
        page->resize(window.size());
        window.show();
        return page;
    }
    // A choice in the branch picker, as a click makes it.
    static void pick(QComboBox *picker, int index) {
        picker->setCurrentIndex(index);
        // Setting the index alone does not emit activated, which Qt raises only for user choices;
        // emitting it runs the page's handler as a click would.
        emit picker->activated(index);
    }

private slots:
    void initTestCase() {
        _db = useTestDatabase(QStringLiteral("lenses"));
        setNoticeDurationMs(300);
    }
    void init() {
        // Every case starts from the same rows: the branches made in the order North, South, Main,
        // and patient 1 at North, with stock, treatment records and balances emptied so one case's
        // sales leave nothing for the next.
        _db->admin(QStringLiteral(
            "DELETE FROM opticalInventoryLens; DELETE FROM branches; DELETE FROM opticalTreatmentRecord;"
            "DELETE FROM opticalPatientBalances; DELETE FROM opticalPatientInfo;"
            "INSERT INTO branches(branch) VALUES('North'),('South'),('Main');"
            "INSERT INTO opticalPatientInfo(PatientID, name, branch) VALUES(1, 'Lea Optica', 'North');"));
        // The default user is a Receptionist in Optical allowed North and South; cases that need
        // other rights sign in again.
        signInAs(QStringLiteral("Receptionist"), QStringLiteral("Optical"),
                 {QStringLiteral("North"), QStringLiteral("South")});
        _notices.clear();
    }
    // Closing every dialog after each case keeps one a failing case left open from being found by
    // the next case's lookups.
    void cleanup() { closeAllDialogs(); }
    void cleanupTestCase() {
        finishStatements(); // a reload after the last case's write may still run
        // Released only after the pending statements above have ended.
        _db.reset();
    }

    // Each row maps a role, a department and its optical and dental permission lists to the
    // picker's expected options; the admin row's options are left empty because the test reads
    // them from the server.
    void branchOptions_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("optical");
        QTest::addColumn<QStringList>("dental");
        QTest::addColumn<QStringList>("options");
        // The server's order of "SELECT * FROM branches;", as every other
        // branch drop-down of the reports and stock pages offers them.
        QTest::newRow("admin: every branch in the server's order")
            << "Admin"
            << "Optical" << QStringList{} << QStringList{} << QStringList{};
        // Only the permission list of the signed-in department counts: an optical user gets the
        // optical list after "Select".
        QTest::newRow("optical permissions")
            << "Doctor"
            << "Optical" << QStringList{"South"} << QStringList{"Main"} << QStringList{"Select", "South"};
        // The same user in Dental gets the dental list instead.
        QTest::newRow("dental permissions")
            << "Doctor"
            << "Dental" << QStringList{"South"} << QStringList{"Main"} << QStringList{"Select", "Main"};
        // An optical user with no optical permission gets only the placeholder, whatever the
        // dental list holds.
        QTest::newRow("no permission") << "Doctor"
                                       << "Optical" << QStringList{} << QStringList{"Main"} << QStringList{"Select"};
        // With department "None" not even the placeholder is offered.
        QTest::newRow("no department") << "Doctor"
                                       << "None" << QStringList{"South"} << QStringList{} << QStringList{};
    }
    void branchOptions() {
        QFETCH(QString, role);
        QFETCH(QString, department);
        QFETCH(QStringList, optical);
        QFETCH(QStringList, dental);
        QFETCH(QStringList, options);
        signInAs(role, department, optical, dental);
        if (role == "Admin") {
            // For an admin the expected options are "Select" followed by the server's order; 4 is
            // the placeholder plus the three branches init makes.
            options = QStringList{"Select"} + rowsOf(*_db, "SELECT branch FROM branches");
            QCOMPARE(options.size(), 4);
            // Not the order they were made in: one order everywhere, the server's.
            QVERIFY(options != (QStringList{"Select", "North", "South", "Main"}));
        }
        InventoryLensesState s;
        await(s.getBranches());
        // Loading the branches chooses none: index 0, the placeholder, stays current and no branch
        // counts as chosen.
        QCOMPARE(s.branchOptions(), options);
        QVERIFY(!s.branchChosen());
        QCOMPARE(s.selectedIndex(), 0);
    }

    // A real branch named like the placeholder is a branch: chosen by its
    // place in the picker it shows its lines and takes adds, and stays chosen.
    void branchNamedLikeThePlaceholder() {
        // A fourth branch literally named "Select", so the picker shows that text twice, once as
        // the placeholder at index 0.
        _db->admin(QStringLiteral("INSERT INTO branches(branch) VALUES('Select')"));
        signInAs("Admin", "Optical");
        seedLine(kProgressive, 5, "450", "Select");
        QWidget window;
        InventoryLenses *page = shownPage(window);
        auto *picker = page->findChild<QComboBox *>("branchPicker");
        // 5 is the placeholder plus the four branches.
        QTRY_COMPARE(picker->count(), 5);
        QCOMPARE(picker->itemText(0), QStringLiteral("Select")); // the placeholder
        // Searching from position 1 skips the placeholder and finds the real branch wherever the
        // server's order put it.
        const int real = int(page->state()->branchOptions().indexOf(QStringLiteral("Select"), 1));
        QVERIFY(real > 0);
        pick(picker, real);
        auto *table = page->findChild<QTableView *>("stockTable");
        QTRY_VERIFY(table->isVisible());
        // The one line seedLine put at the branch named "Select".
        QCOMPARE(table->model()->rowCount(), 1);
        QVERIFY(page->state()->branchChosen());
        QCOMPARE(page->state()->selectedBranch(), QStringLiteral("Select"));
        QCOMPARE(picker->currentIndex(), real);
        QVERIFY(page->findChild<QWidget *>("addStockButton")->isVisible());
        // The placeholder itself still chooses nothing.
        pick(picker, 0);
        QTRY_VERIFY(!table->isVisible());
        QVERIFY(!page->state()->branchChosen());
        QCOMPARE(picker->currentIndex(), 0);
    }

    // Columns: whether the progressive line is seeded at North, the branch added at, the seven
    // inputs, the notice expected ("" for none), whether the dialog closes, and the stored lines
    // at North and South afterwards.
    void add_data() {
        QTest::addColumn<bool>("seeded"); // the progressive lens has 5 at 450.00 at North
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QStringList>("choices"); // type, coating, sphere, cylinder, addition, price, quantity
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("dialogCloses");
        QTest::addColumn<QStringList>("north");
        QTest::addColumn<QStringList>("south");
        const QStringList prog{"Progressive", "Blue, Photochromic", "+1.00", "-0.25", "2.00"};
        const QString seeded = kProgressive + "|5|450.00";
        // No line with this key yet, so one is made at 450.00 with quantity 3.
        QTest::newRow("new key: a line at the typed price")
            << false << "North" << prog + QStringList{"450", "3"} << "" << true
            << QStringList{kProgressive + "|3|450.00"} << QStringList{};
        // The key exists: 5 + 2 = 7, and the typed 999.99 is ignored in favour of the stored
        // 450.00.
        QTest::newRow("existing key: quantity added, price kept")
            << true << "North" << prog + QStringList{"999.99", "2"} << "" << true
            << QStringList{kProgressive + "|7|450.00"} << QStringList{};
        // The key includes the branch, so South gets a line of its own at its typed 300.00 while
        // North keeps 5.
        QTest::newRow("same key at another branch: a line of its own")
            << true << "South" << prog + QStringList{"300", "2"} << "" << true << QStringList{seeded}
            << QStringList{kProgressive + "|2|300.00"};
        // The typed addition "2.00" is left out of a single vision grade, and "150.5" is stored as
        // 150.50.
        QTest::newRow("single vision drops the addition")
            << false << "North" << QStringList{"Single Vision", "Uncoated", "-1.25", "-0.50", "2.00", "150.5", "4"}
            << "" << true << QStringList{"Single Vision Uncoated|-1.25 Dsph = -0.50 Dcyl|4|150.50"} << QStringList{};
        // A zero quantity counts as a successful add with no notice, yet the seeded line keeps 5.
        QTest::newRow("zero") << true << "North" << prog + QStringList{"1", "0"} << "" << true << QStringList{seeded}
                              << QStringList{};
        // 5 + (-7) = -2: an add may lower a line below zero.
        QTest::newRow("negative lowers") << true << "North" << prog + QStringList{"1", "-7"} << "" << true
                                         << QStringList{kProgressive + "|-2|450.00"} << QStringList{};
        // Blanks are trimmed before reading: " 12. " becomes 12.00 and " 06 " becomes 6.
        QTest::newRow("blanks around the numbers") << false << "North" << prog + QStringList{" 12. ", " 06 "} << ""
                                                   << true << QStringList{kProgressive + "|6|12.00"} << QStringList{};
        // An addition left at "Select" counts as blank for Double Vision, so the dialog stays open
        // and nothing is written.
        QTest::newRow("addition missing")
            << false << "North" << QStringList{"Double Vision", "Blue", "-0.00", "-0.00", "Select", "1", "1"}
            << "Please fill up all the blanks." << false << QStringList{} << QStringList{};
        // An empty price is a blank too.
        QTest::newRow("price empty") << false << "North" << prog + QStringList{"", "1"}
                                     << "Please fill up all the blanks." << false << QStringList{} << QStringList{};
        const char *invalid = "Invalid quantity and/or price.";
        // Text that is not a whole quantity gives this notice and closes the dialog, writing
        // nothing.
        QTest::newRow("quantity with a point") << true << "North" << prog + QStringList{"1", "2.5"} << invalid << true
                                               << QStringList{seeded} << QStringList{};
        // A comma is not accepted in a price.
        QTest::newRow("price with a thousands separator") << false << "North" << prog + QStringList{"1,000", "1"}
                                                          << invalid << true << QStringList{} << QStringList{};
        // A price beyond the amount rule is told so, and the dialog keeps it all.
        QTest::newRow("price with three decimals")
            << false << "North" << prog + QStringList{"1.005", "1"}
            << QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.") << false
            << QStringList{} << QStringList{};
        // Eleven digits before the point, one past the rule's ten.
        QTest::newRow("price beyond the column")
            << false << "North" << prog + QStringList{"12345678901", "1"}
            << QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.") << false
            << QStringList{} << QStringList{};
        // A quantity past what the line holds, typed or as the sum of a
        // restock, is told so naming the line; the dialog keeps it all.
        const QString largest = QStringLiteral("The quantity of lens \"Progressive Blue, Photochromic +1.00 Dsph = "
                                               "-0.25 Dcyl Add 2.00\" would pass the largest the stock can hold, "
                                               "2,147,483,647.");
        // 2147483648 is one past the largest int, refused on its own.
        QTest::newRow("quantity beyond the column") << true << "North" << prog + QStringList{"1", "2147483648"}
                                                    << largest << false << QStringList{seeded} << QStringList{};
        // The typed 2147483643 fits, but with the stored 5 it sums to 2147483648, one past the
        // largest, so the restock is refused.
        QTest::newRow("sum beyond the column") << true << "North" << prog + QStringList{"1", "2147483643"} << largest
                                               << false << QStringList{seeded} << QStringList{};
        // One below the smallest int.
        QTest::newRow("quantity below the column")
            << true << "North" << prog + QStringList{"1", "-2147483649"}
            << QStringLiteral("The quantity of lens \"Progressive Blue, Photochromic +1.00 Dsph = -0.25 Dcyl Add "
                              "2.00\" would pass the smallest the stock can hold, -2,147,483,648.")
            << false << QStringList{seeded} << QStringList{};
    }
    void add() {
        QFETCH(bool, seeded);
        QFETCH(QString, branch);
        QFETCH(QStringList, choices);
        QFETCH(QString, notice);
        QFETCH(bool, dialogCloses);
        QFETCH(QStringList, north);
        QFETCH(QStringList, south);
        if (seeded)
            seedLine(kProgressive, 5, "450");
        auto s = stateAt(branch);
        choose(*s, {choices[0], choices[1], choices[2], choices[3], choices[4], choices[5], choices[6]});
        // dialogDone counts dialog closes; message counts bar messages.
        QSignalSpy closed(s.get(), &BranchStockState::dialogDone);
        QSignalSpy bar(s.get(), &BranchStockState::message);
        const bool wrote = await(s->addLens());

        // A notice shows at most once, and only in the cases that expect one.
        QCOMPARE(_notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
        QCOMPARE(wrote, notice.isEmpty());
        QCOMPARE(closed.count(), dialogCloses ? 1 : 0);
        // The bar speaks only after a write.
        QCOMPARE(bar.count(), wrote ? 1 : 0);
        if (wrote)
            QCOMPARE(bar.at(0).at(0).toString(), QStringLiteral("Added to inventory."));
        QVERIFY(!s->isSaving());
        // A closed dialog starts again from nothing; one left open keeps every input.
        QCOMPARE(s->lensType, dialogCloses ? QStringLiteral("Select") : choices[0]);
        QCOMPARE(s->priceText, dialogCloses ? QString() : choices[5]);
        QCOMPARE(lines("North"), north);
        QCOMPARE(lines("South"), south);
        if (dialogCloses) // the list shows what is stored
            QCOMPARE(s->rows().size(), qsizetype(branch == "North" ? north.size() : south.size()));
    }

    // Switching to "Single Vision" hides the addition but keeps it for a switch back.
    void additionFollowsTheType() {
        InventoryLensesState s;
        s.lensType = "Progressive";
        s.addition = "1.50";
        QVERIFY(s.showsAddition());
        // The typed "1.50" stays in the state while hidden.
        s.lensType = "Single Vision";
        QVERIFY(!s.showsAddition());
        s.coating = "Blue";
        s.sphere = "+0.25";
        s.cylinder = "-2.00";
        // The key's grade leaves out the addition for Single Vision.
        QCOMPARE(s.key()->grade, QStringLiteral("+0.25 Dsph = -2.00 Dcyl"));
        s.lensType = "Double Vision";
        QVERIFY(s.showsAddition());
        // Switching back brings the kept "1.50" into the grade.
        QCOMPARE(s.key()->grade, QStringLiteral("+0.25 Dsph = -2.00 Dcyl Add 1.50"));
    }

    // Each typed text goes into the edit of the seeded line of 5; stored is the quantity read back
    // afterwards, and an empty bar means no success message and a false return from submitEdit.
    void edit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("bar");
        QTest::newRow("new quantity") << "9"
                                      << ""
                                      << "9"
                                      << "Lens edited.";
        QTest::newRow("zero") << "0"
                              << ""
                              << "0"
                              << "Lens edited.";
        QTest::newRow("negative") << " -4 "
                                  << ""
                                  << "-4"
                                  << "Lens edited.";
        // "05" differs from "5" as text, so it counts as a change and is written, storing the same
        // 5.
        QTest::newRow("same value, other text") << "05"
                                                << ""
                                                << "5"
                                                << "Lens edited.";
        // A fraction gives the general error notice and the line keeps 5.
        QTest::newRow("not a whole number") << "4.5"
                                            << "Error, please review your entries."
                                            << "5"
                                            << "";
        // Past the largest int, refused with a notice naming the line.
        QTest::newRow("beyond the column") << "3000000000"
                                           << "The quantity of lens \"Progressive Blue, Photochromic +1.00 Dsph = "
                                              "-0.25 Dcyl Add 2.00\" would pass the largest the stock can hold, "
                                              "2,147,483,647."
                                           << "5"
                                           << "";
    }
    void edit() {
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        QFETCH(QString, stored);
        QFETCH(QString, bar);
        seedLine(kProgressive, 5, "450");
        auto s = stateAt();
        // Opens the edit for the first row, prefilled with its stored quantity.
        QVERIFY(s->beginEdit(0));
        QCOMPARE(s->editQuantityText(), QStringLiteral("5"));
        s->setEditQuantityText(typed);
        // Every typed text differs from "5", so each counts as a change.
        QVERIFY(s->editChanged());
        QSignalSpy messages(s.get(), &BranchStockState::message);
        // True only when the quantity was written.
        QCOMPARE(await(s->submitEdit()), bar.isEmpty() ? false : true);
        QCOMPARE(_notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
        QCOMPARE(_db->adminValue("SELECT quantity FROM opticalInventoryLens"), stored);
        QCOMPARE(messages.count(), bar.isEmpty() ? 0 : 1);
        if (!bar.isEmpty()) {
            QCOMPARE(messages.at(0).at(0).toString(), bar);
            QCOMPARE(messages.at(0).at(1).toBool(), true); // the default font
        }
        // After submitting, the page's rows show what is stored.
        QCOMPARE(columnOf(s->rows(), "quantity"), QStringList{stored});
    }

    // The text shown, submitted unchanged, is nothing to do.
    void sameTextSendsNothing() {
        seedLine(kProgressive, 5, "450");
        auto s = stateAt();
        QVERIFY(s->beginEdit(0));
        QVERIFY(!s->editChanged());
        // The check compares text: a trailing blank already counts as a change, though "5 " reads
        // as the same quantity.
        s->setEditQuantityText("5 ");
        QVERIFY(s->editChanged());
    }

    // A sale, or another desk, between opening the edit and submitting it is
    // never undone: nothing is written and the user is told to look again.
    void staleEditRefused_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("after");
        // The sale of 2 leaves 3, and the edit to 9 is refused.
        QTest::newRow("a sale") << "sale"
                                << "This lens was changed meanwhile. Please look again."
                                << QStringList{kProgressive + "|3|450.00"};
        // Another desk already stored 9, the value this edit wants, so it goes through with no
        // notice.
        QTest::newRow("another desk's edit to the same value") << "same"
                                                               << "" << QStringList{kProgressive + "|9|450.00"};
        // The line is gone, and the edit does not make it again.
        QTest::newRow("deleted") << "delete"
                                 << "This lens is no longer in the list." << QStringList{};
    }
    void staleEditRefused() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, notice);
        QFETCH(QStringList, after);
        seedLine(kProgressive, 5, "450");
        auto s = stateAt();
        QVERIFY(s->beginEdit(0));
        // Each change lands after beginEdit read the quantity 5 and before the submit.
        if (meanwhile == "sale") {
            const auto out = await(record_actions::sellLens(sale(2, "North")));
            QVERIFY2(out.ok, qPrintable(out.message));
        } else if (meanwhile == "same") {
            _db->admin("UPDATE opticalInventoryLens SET quantity = 9");
        } else {
            _db->admin("DELETE FROM opticalInventoryLens");
        }
        s->setEditQuantityText("9");
        await(s->submitEdit());
        QCOMPARE(_notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
        QCOMPARE(lines(), after);
        // The row count matches in every case, so the page reloaded after a refusal too.
        QCOMPARE(s->rows().size(), after.size()); // reloaded
    }

    // Stock added on the page is what the record sells, and the page sees the sale.
    void roundTripWithTheSale() {
        // Signed in as an admin for this case.
        signInAs("Admin", "Optical");
        auto s = stateAt();
        choose(*s, {"Progressive", "Blue, Photochromic", "+1.00", "-0.25", "2.00", "450", "4"});
        QVERIFY(await(s->addLens()));
        const auto out = await(record_actions::sellLens(sale(3, "North")));
        QVERIFY2(out.ok, qPrintable(out.message));
        // 3 lenses at the line's 450.00 give 1350.00.
        QCOMPARE(_db->adminValue("SELECT amountcharged FROM opticalTreatmentRecord"), QStringLiteral("1350.00"));
        await(s->getLines());
        // 4 - 3 = 1 left on the line.
        QCOMPARE(columnOf(s->rows(), "quantity"), QStringList{"1"});
        // Deleting the sale puts the lenses back on the same line.
        const auto del = await(record_actions::deleteEntry(
            Department::Optical, 1, _db->adminValue("SELECT TreatmentID FROM opticalTreatmentRecord")));
        // The sale's treatment record is found by reading it back from the database.
        QVERIFY2(del.ok, qPrintable(del.message));
        // Back to 4 on the one line, price unchanged.
        QCOMPARE(lines(), QStringList{kProgressive + "|4|450.00"});
    }

    // Two North lines and one South line with the same single vision key.
    void search() {
        seedLine(kProgressive, 5, "450");
        seedLine("Single Vision Blue|-1.25 Dsph = -0.50 Dcyl", 2, "150");
        seedLine("Single Vision Blue|-1.25 Dsph = -0.50 Dcyl", 8, "150", "South");
        auto s = stateAt();

        s->setSearchText("-1.25");
        // False: something was found, so no "none found" dialog is asked for.
        QCOMPARE(await(s->searchLines()), false);
        QCOMPARE(columnOf(s->rows(), "grade"), QStringList{"-1.25 Dsph = -0.50 Dcyl"});
        QCOMPARE(columnOf(s->rows(), "quantity"), QStringList{"2"}); // this branch's line only

        // Only the progressive grade holds "Add 2.00".
        s->setSearchText("Add 2.00");
        QCOMPARE(await(s->searchLines()), false);
        QCOMPARE(s->rows().size(), 1);

        // Text only in the type finds nothing; the dialog's OK brings the branch back.
        s->setSearchText("Blue");
        QCOMPARE(await(s->searchLines()), true);
        QVERIFY(s->rows().isEmpty());
        // Clearing empties the text and loads the whole branch again: both North lines.
        await(s->clearSearch());
        QCOMPARE(s->searchText(), QString());
        QCOMPARE(s->rows().size(), 2);

        // An empty text changes nothing.
        _db->admin("DELETE FROM opticalInventoryLens WHERE quantity = 2");
        // The table now holds one North line, yet rows stay 2: an empty search does not reload.
        QCOMPARE(await(s->searchLines()), false);
        QCOMPARE(s->rows().size(), 2);
    }

    void deletion() {
        signInAs("Admin", "Optical");
        seedLine(kProgressive, 5, "450");
        seedLine(kProgressive, 6, "450", "South");
        seedLine("Single Vision Blue|-1.25 Dsph = -0.50 Dcyl", 2, "150");
        // As an admin at North, where row 0 is the progressive line.
        auto s = stateAt();
        QSignalSpy messages(s.get(), &BranchStockState::message);
        QVERIFY(s->beginDelete(0));
        // The LensID is kept to check afterwards that the line is gone.
        const QString id = s->deleting().value("LensID");
        // Another desk takes the line away first: the page says so.
        auto other = stateAt();
        // The second state also takes row 0, the same progressive line, and deletes it first.
        QVERIFY(other->beginDelete(0));
        await(other->deleteLine());

        await(s->deleteLine());
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("This lens is no longer in the list."));
        QCOMPARE(lines("North"), QStringList{"Single Vision Blue|-1.25 Dsph = -0.50 Dcyl|2|150.00"});
        // South's line with the same key is untouched: a deletion removes one line, not the key
        // everywhere.
        QCOMPARE(lines("South"), QStringList{kProgressive + "|6|450.00"});
        QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM opticalInventoryLens WHERE LensID = " + id), "0");

        // After the reload, row 0 is the single vision line, which this deletion removes.
        QVERIFY(s->beginDelete(0));
        await(s->deleteLine());
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Lens deleted."));
        QVERIFY(lines("North").isEmpty());

        // A supervisor may not delete: beginDelete refuses before any dialog.
        signInAs("Supervisor", "Optical", {"South"});
        auto notAdmin = stateAt("South");
        QVERIFY(!notAdmin->beginDelete(0));
    }

    // A failed load, search, add or delete ends its spinner, says so, and the
    // page stays usable.
    void failures() {
        signInAs("Admin", "Optical");
        seedLine(kProgressive, 5, "450");
        auto s = stateAt();
        QSignalSpy messages(s.get(), &BranchStockState::message);
        // The deletion is set up while the table still exists, so the failing delete below targets
        // a real line.
        QVERIFY(s->beginDelete(0));
        // With the table renamed, every query on it fails until 512 names it back.
        _db->admin("RENAME TABLE opticalInventoryLens TO lensesAway");
        await(s->chooseBranch("North"));
        QVERIFY(!s->isLoading());
        // One bar message for the failed load.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("An error has occurred."));

        s->setSearchText("Add");
        QCOMPARE(await(s->searchLines()), false); // no "none found" for a failure
        QVERIFY(!s->isLoading());
        // The failed search adds the second message.
        QCOMPARE(messages.count(), 2);

        choose(*s, {"Progressive", "Blue, Photochromic", "+1.00", "-0.25", "2.00", "450", "4"});
        QVERIFY(!await(s->addLens()));
        // A failed add speaks through a notice, not the bar.
        QCOMPARE(_notices, QStringList{"An error has occurred."});
        QVERIFY(!s->isSaving());

        await(s->deleteLine());
        // The failed delete speaks through the bar.
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("An error has occurred."));
        _db->admin("RENAME TABLE lensesAway TO opticalInventoryLens");
        await(s->getLines());
        // Once the table is back, a reload shows the seeded line again, so the page stayed usable.
        QCOMPARE(s->rows().size(), 1);
    }

    // Two desks add the same new lens at the same moment: one line with both amounts.
    void twoDesksAddOneNewLens() {
        // A second connection, so the two adds run in separate sessions rather than queued on one.
        MySQLService second(_db->settings());
        auto a = stateAt();
        auto b = stateAt();
        b->useDatabase(second);
        const Choices lens{"Progressive", "Blue, Photochromic", "+1.00", "-0.25", "2.00", "450", "3"};
        choose(*a, lens);
        choose(*b, lens);
        // b adds 4 at 500 where a adds 3 at 450, so the merged line must hold 3 + 4 = 7.
        b->quantityText = "4";
        b->priceText = "500";
        // A third session holds the key, so both adds wait for it and then run together.
        RootSession holder(_db->name());
        holder.lock("INSERT INTO opticalInventoryLens(type, grade, quantity, price, branch) VALUES("
                    "'Progressive Blue, Photochromic', '+1.00 Dsph = -0.25 Dcyl Add 2.00', 0, 1, 'North')");
        auto doneA = startTask([&] { return ignoreResult(a->addLens()); });
        auto doneB = startTask([&] { return ignoreResult(b->addLens()); });
        spin(300);
        // After 300 ms neither add has finished, so both are waiting on the held key.
        QVERIFY(!*doneA && !*doneB);
        // The holder's row is rolled back, so its quantity 0 plays no part in the sum.
        holder.run("ROLLBACK");
        QTRY_VERIFY_WITH_TIMEOUT(*doneA && *doneB, 10000);
        QCOMPARE(_notices, QStringList{});
        const QStringList stored = lines();
        QCOMPARE(stored.size(), 1);
        // Only the quantity is checked: under the existing-key rule the price is whichever desk's
        // add made the line.
        QVERIFY2(stored[0].startsWith(kProgressive + "|7|"), qPrintable(stored[0]));
    }

    // The page: branch picker, table, tap and long press, add dialog.
    void pageControls() {
        // A supervisor allowed North and South.
        signInAs("Supervisor", "Optical", {"North", "South"});
        seedLine(kProgressive, 5, "450");
        QWidget window;
        InventoryLenses *page = shownPage(window);
        auto *picker = page->findChild<QComboBox *>("branchPicker");
        auto *table = page->findChild<QTableView *>("stockTable");
        auto *add = page->findChild<QPushButton *>("addStockButton");
        // 3 is the placeholder plus the two allowed branches.
        QTRY_COMPARE(picker->count(), 3);
        QVERIFY(!table->isVisible());
        QVERIFY(!add->isVisible());

        // Index 1 shows the one line seeded at North; South has none.
        pick(picker, 1);
        QTRY_VERIFY(table->isVisible());
        QCOMPARE(table->model()->rowCount(), 1);
        QStringList headers;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            headers << table->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Type", "Grade", "Quantity", "Price"}));
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("+1.00 Dsph = -0.25 Dcyl Add 2.00"));
        // The price column shows two decimals.
        QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("450.00"));
        QVERIFY(add->isVisible());

        // A message bar leaves "+" free and in place.
        const QPoint rest = add->pos();
        showMessageBar(page, QStringLiteral("Added to inventory."), nullptr, 400);
        QCoreApplication::processEvents();
        auto *bar = window.findChild<QWidget *>(QStringLiteral("messageBar"));
        QVERIFY(bar);
        QVERIFY(!QRect(add->mapTo(&window, QPoint(0, 0)), add->size()).intersects(bar->geometry()));
        // The bar takes room elsewhere in the window and does not move the add button either.
        QCOMPARE(add->pos(), rest);
        // Waits for the bar's 400 ms to run out before the presses below.
        QTRY_COMPARE(currentMessageBarText(&window), QString());

        // A long press is not a supervisor's, and does not end as a tap either.
        const QPoint cell = table->visualRect(table->model()->index(0, 0)).center();
        QVERIFY(holdPress(table->viewport(), cell));
        // A supervisor's long press opens neither the delete confirmation nor the edit.
        QVERIFY(!shownDialog("confirmStockDeleteDialog"));
        QVERIFY(!shownDialog("editStockDialog"));

        // A tap opens the edit dialog with the line's quantity.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTRY_VERIFY(shownDialog("editStockDialog"));
        auto *qty = shownDialog("editStockDialog")->findChild<QLineEdit *>("editQuantityField");
        // The edit field is prefilled with the tapped line's quantity.
        QCOMPARE(qty->text(), QStringLiteral("5"));
        shownDialog("editStockDialog")->close();

        // The add dialog: the addition shows only for the types that have one.
        add->click();
        QTRY_VERIFY(shownDialog("addLensDialog"));
        QDialog *dialog = shownDialog("addLensDialog");
        auto *type = dialog->findChild<QComboBox *>("lensType");
        auto *addition = dialog->findChild<QComboBox *>("addition");
        // The add dialog opens with the addition hidden.
        QVERIFY(!addition->isVisible());
        type->setCurrentText("Progressive");
        QVERIFY(addition->isVisible());
        type->setCurrentText("Single Vision");
        QVERIFY(!addition->isVisible());
        // The type combo writes into the state's lensType.
        QCOMPARE(page->state()->lensType, QStringLiteral("Single Vision"));
        dialog->close();

        // "Select" hides the table and the add button.
        pick(picker, 0);
        QTRY_VERIFY(!table->isVisible());
        QVERIFY(!add->isVisible());
    }

    // An administrator's long press opens the confirmation for that line.
    void adminLongPress() {
        signInAs("Admin", "Optical");
        seedLine(kProgressive, 5, "450");
        seedLine(kProgressive, 1, "450", "South");
        QWidget window;
        InventoryLenses *page = shownPage(window);
        auto *picker = page->findChild<QComboBox *>("branchPicker");
        // 4 is the placeholder plus the three branches.
        QTRY_COMPARE(picker->count(), 4);
        const int south = picker->findText("South");
        pick(picker, south);
        auto *table = page->findChild<QTableView *>("stockTable");
        QTRY_VERIFY(table->isVisible());
        const QPoint cell = table->visualRect(table->model()->index(0, 0)).center();
        QVERIFY(holdPress(table->viewport(), cell));
        QTRY_VERIFY(shownDialog("confirmStockDeleteDialog"));
        QVERIFY(!shownDialog("editStockDialog"));
        // Confirming deletes the tapped South line.
        shownDialog("confirmStockDeleteDialog")->findChild<QPushButton *>("action_YES")->click();
        QTRY_COMPARE(currentMessageBarText(page), QStringLiteral("Lens deleted."));
        QCOMPARE(lines("South"), QStringList{});
        // North's line with the same key stays.
        QCOMPARE(lines("North").size(), 1);
    }
};

// Runs each private slot as a case, calling init before and cleanup after every one.
QTEST_MAIN(TestInventoryLenses)
#include "test_inventory_lenses.moc"
