// The expense book against the real database: what each
// role sees of a month, the month bounds, adding (amounts, dates, branch) and
// deleting by the pressed row's key, and failed statements.
#include "app/pages/reports/expenses.h"
#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/expenses_state.h"
#include "tests/pages/report_support.h"
#include "tests/support/beside_menu.h"
#include "tests/support/focus_contrast.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

// Flattens each loaded record into "date amount" as the page shows it, in the order of `records`,
// so one comparison checks both the row order and the two-decimal formatting (a stored "50.5"
// reads "50.50").
QStringList recordDates(const ExpensesState &s) {
    QStringList out;
    for (const ReportRow &r : s.records)
        out << shownText(r, "expenseDate") + " " + shownText(r, "amount");
    return out;
}

} // namespace

// Each slot runs against the fixture's real database; `init` empties the tables and pins the clock
// before every slot, and `cleanup` closes leftover dialogs and unpins it, so no slot sees
// another's rows, dialogs or date.
class TestExpenses : public QObject {
    Q_OBJECT
    ReportFixture _f;

    // Reads every expense row straight from the table with admin rights, in expenseId (insertion)
    // order, joined by '|' as date|purpose|amount|addedBy|branch, so tests compare exactly what
    // was written, not what the page shows.
    QStringList stored() {
        QStringList out;
        for (const auto &r : _f.db().admin("SELECT expenseDate, purpose, amount, addedBy, branch FROM expenses "
                                           "ORDER BY expenseId"))
            out << QStringList{*r[0], *r[1], *r[2], *r[3], *r[4]}.join('|');
        return out;
    }
    // Waits for the branch list to finish loading before choosing a branch, then waits for that
    // branch's records. It returns nullptr if either wait times out, which is why every caller
    // checks the page with QVERIFY before using it.
    std::unique_ptr<Expenses> loadedPage(const QString &branch) {
        auto page = std::make_unique<Expenses>(nullptr, true);
        page->resize(825, 750);
        page->show();
        if (!waitFor([&] { return !page->state()->isLoadingBranches; }))
            return nullptr;
        page->state()->chooseBranch(branch);
        if (!waitFor([&] { return !page->state()->isLoadingRecords; }))
            return nullptr;
        return page;
    }

private slots:
    // The fixture is opened once under the name "expenses" for the whole run and closed in
    // cleanupTestCase.
    void initTestCase() { _f.open("expenses"); }
    // Every slot starts with empty tables, the branches North and South, and the clock fixed at
    // 2026-03-15 10:00. That is why "today" is March 15, 2026 and the current month is March 2026
    // in every expectation below.
    void init() {
        _f.emptyTables();
        _f.branches({"North", "South"});
        patient_tables::setClock([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
    }
    // Closes any dialog a failed or early-returning slot left open, and hands the clock an empty
    // function so later slots no longer see the fixed date.
    void cleanup() {
        closeAllDialogs();
        patient_tables::setClock({});
    }
    void cleanupTestCase() { _f.close(); }

    // Per role: the rows the page lists for North in March, and whether the "Today:" label shows.
    // Only the Admin's rows reach past today.
    void monthByRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("totalShown");
        const QStringList today{"2026-03-15 50.50", "2026-03-15 100.00"};
        QTest::newRow("Admin: the whole month, latest first")
            << "Admin" << (today + QStringList{"2026-03-10 20.00", "2026-03-01 5.00"}) << true;
        QTest::newRow("Branch Head: today's, with their total") << "Branch Head" << today << true;
        QTest::newRow("Receptionist: today's, no total") << "Receptionist" << today << false;
        QTest::newRow("Supervisor: today's, no total") << "Supervisor" << today << false;
    }
    void monthByRole() {
        QFETCH(QString, role);
        QFETCH(QStringList, rows);
        QFETCH(bool, totalShown);
        // The rows test the month bounds and the branch filter. Feb 28 and Apr 1 fall outside
        // March, and the South row of today is left out because North is chosen. Today's total for
        // North is therefore 100 + 50.50 = 150.50, that is 15050 cents.
        for (const auto &[date, amount, branch] :
             QList<std::tuple<QString, QString, QString>>{{"2026-03-01", "5", "North"},
                                                          {"2026-03-15", "100", "North"},
                                                          {"2026-03-10", "20", "North"},
                                                          {"2026-03-15", "50.5", "North"},
                                                          {"2026-02-28", "1", "North"},
                                                          {"2026-04-01", "2", "North"},
                                                          {"2026-03-15", "7", "South"}})
            _f.expense(date, amount, branch);
        // The branch list given at sign-in repeats North. The expected options list it once, and
        // for the Admin they come from the branches table instead.
        signIn(role, "Dental", QStringList{"North", "South", "North"});
        auto page = loadedPage("North");
        QVERIFY(page);
        const ExpensesState &s = *page->state();
        // The Admin's come from the table, the others' from the list, each once.
        QCOMPARE(s.branchOptions, (QStringList{"Select Branch", "North", "South"}));
        QCOMPARE(recordDates(s), rows);
        // The total is computed for every role, even where its label is hidden, and its text is
        // the same in each case.
        QCOMPARE(s.todayTotal, Money::fromCents(15050));
        QCOMPARE(page->findChild<QLabel *>("todayTotal")->isVisible(), totalShown);
        QCOMPARE(page->findChild<QLabel *>("todayTotal")->text(), QString("Today: 150.50"));
        QCOMPARE(page->table()->model()->rowCount(), rows.size());
        // The first column shows the record's date as month name and day ("March 15"), not the
        // stored ISO form.
        QCOMPARE(page->table()->model()->index(0, 0).data().toString(), QString("March 15"));
        QCOMPARE(page->findChild<QPushButton *>("addExpenseButton")->isVisible(), true);
        // Only the Admin gets the month button, which matches only the Admin's rows reaching past
        // today.
        QCOMPARE(page->findChild<QWidget *>("monthButton")->isVisible(), role == "Admin");
    }

    // Which sign-in list feeds the options depends on the department. Department "None" yields no
    // options at all, not even the placeholder. "Optical" takes the second list ({"South","South"}
    // becomes one South). "Dental" takes the first.
    void branchOptionsWithoutDepartment() {
        signIn("Receptionist", "None", QStringList{"North"}, QStringList{"South"});
        // The state object is used without a page here; `await` blocks until the branch load
        // finishes.
        ExpensesState s(nullptr, false);
        await(s.getBranches());
        QVERIFY(s.branchOptions.isEmpty());
        signIn("Receptionist", "Optical", QStringList{"North"}, QStringList{"South", "South"});
        ExpensesState optical(nullptr, false);
        await(optical.getBranches());
        QCOMPARE(optical.branchOptions, (QStringList{"Select Branch", "South"}));
        // A branch bearing the placeholder's text stays after it.
        signIn("Receptionist", "Dental", QStringList{"Select Branch", "North", "Select Branch"});
        ExpensesState named(nullptr, false);
        await(named.getBranches());
        QCOMPARE(named.branchOptions, (QStringList{"Select Branch", "Select Branch", "North"}));
    }

    // December runs up to, not including, the first of January; a past month
    // has no rows of today.
    void december() {
        // One day on each side of December is seeded, so the bounds are checked on both ends: Nov
        // 30 and Jan 1 must not appear.
        for (const QString &d : {"2025-11-30", "2025-12-01", "2025-12-31", "2026-01-01"})
            _f.expense(d, "10", "North");
        signIn("Admin", "Dental");
        auto page = loadedPage("North");
        QVERIFY(page);
        // Choosing the month starts a new records load, which is waited for before reading the
        // rows.
        page->state()->chooseMonth(QDate(2025, 12, 1));
        QVERIFY(waitFor([&] { return !page->state()->isLoadingRecords; }));
        QCOMPARE(recordDates(*page->state()), (QStringList{"2025-12-31 10.00", "2025-12-01 10.00"}));
        QCOMPARE(page->findChild<QLabel *>("monthText")->text(), QString("December 2025"));
        QCOMPARE(page->findChild<QLabel *>("todayTotal")->text(), QString("Today: 0.00"));
    }

    // Columns: the role, the text forced into the Date field (empty leaves today's), the purpose
    // and amount as keystrokes, the branch chosen on the page, and the one row expected in the
    // table. addedBy is always the stored preference name, whatever the role.
    void add_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("date"); // the Date field
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("typed");  // typed into Amount
        QTest::addColumn<QString>("branch"); // chosen in the page
        QTest::addColumn<QString>("row");    // stored; empty: nothing stored, the dialog stays
        // A trailing point is accepted: "12." stores 12.00.
        QTest::newRow("twelve and a point") << "Admin"
                                            << ""
                                            << "Rent"
                                            << "12."
                                            << "North"
                                            << "2026-03-15|Rent|12.00|Ana Admin|North";
        // A leading point is accepted: ".5" stores 0.50, and an empty purpose is stored as an
        // empty field between the bars.
        QTest::newRow("a point and five, empty purpose") << "Admin"
                                                         << ""
                                                         << ""
                                                         << ".5"
                                                         << "North"
                                                         << "2026-03-15||0.50|Ana Admin|North";
        // The field drops '-' and 'x' as they are typed, leaving "34", which stores 34.00.
        QTest::newRow("letters cannot be typed") << "Admin"
                                                 << ""
                                                 << "Ink"
                                                 << "-3x4"
                                                 << "North"
                                                 << "2026-03-15|Ink|34.00|Ana Admin|North";
        // The Admin's typed date "Jan 2, 1999" is stored as 1999-01-02, in the chosen South
        // branch.
        QTest::newRow("an Admin's chosen day") << "Admin"
                                               << "Jan 2, 1999"
                                               << "Old"
                                               << "1"
                                               << "South"
                                               << "1999-01-02|Old|1.00|Ana Admin|South";
        // The same forced date is ignored for a Receptionist: the stored date is still today,
        // 2026-03-15.
        QTest::newRow("others record today") << "Receptionist"
                                             << "Jan 2, 1999"
                                             << "Pens"
                                             << "3"
                                             << "North"
                                             << "2026-03-15|Pens|3.00|Ana Admin|North";
        // Each sentence's first letter is raised: "printer ink. two boxes" becomes "Printer ink.
        // Two boxes".
        QTest::newRow("the purpose is capitalised by sentence")
            << "Admin"
            << ""
            << "printer ink. two boxes"
            << "3"
            << "North"
            << "2026-03-15|Printer ink. Two boxes|3.00|Ana Admin|North";
        // The last three rows expect a refusal: nothing stored and the dialog stays open.
        QTest::newRow("empty amount") << "Admin"
                                      << ""
                                      << "Rent"
                                      << ""
                                      << "North"
                                      << "";
        QTest::newRow("lone point") << "Admin"
                                    << ""
                                    << "Rent"
                                    << "."
                                    << "North"
                                    << "";
        QTest::newRow("two points") << "Admin"
                                    << ""
                                    << "Rent"
                                    << "1.2.3"
                                    << "North"
                                    << "";
    }
    // Drives the add dialog as a user would, with clicks and keystrokes into named fields, then
    // checks the stored row or the refusal.
    void add() {
        QFETCH(QString, role);
        QFETCH(QString, date);
        QFETCH(QString, purpose);
        QFETCH(QString, typed);
        QFETCH(QString, branch);
        QFETCH(QString, row);
        signIn(role, "Dental", QStringList{"North", "South"});
        // This stored name becomes the addedBy column ("Ana Admin") for every role.
        Preferences::store().setText("name", "Ana Admin");
        auto page = loadedPage(branch);
        QVERIFY(page);
        QStringList messages;
        // Collects every message the state emits, so the refusal path can prove that none was
        // sent.
        connect(page->state(), &ExpensesState::message, this, [&](const QString &m) { messages << m; });

        page->findChild<QPushButton *>("addExpenseButton")->click();
        QList<QDialog *> dialogs = openDialogs("addExpensesDialog");
        QCOMPARE(dialogs.size(), 1);
        QDialog *dialog = dialogs.first();
        auto *dateField = dialog->findChild<QLineEdit *>("dateField");
        // The dialog opens on today's date in "MMM d, yyyy" form, and the field cannot be typed
        // into; the branch field mirrors the page's chosen branch.
        QCOMPARE(dateField->text(), QString("Mar 15, 2026"));
        QVERIFY(dateField->isReadOnly());
        QCOMPARE(dialog->findChild<QLineEdit *>("branchField")->text(), branch);
        // setText writes even into a read-only field, standing for the Admin's picker.
        if (!date.isEmpty())
            dateField->setText(date); // as the Admin's picker writes it
        QTest::keyClicks(dialog->findChild<QLineEdit *>("purposeField"), purpose);
        QTest::keyClicks(dialog->findChild<QLineEdit *>("amountField"), typed);
        dialog->findChild<QPushButton *>("action_ADD")->click();
        // On a refused ADD the dialog must stay visible. Pending statements are drained first, so
        // an empty table really means nothing was written.
        if (row.isEmpty()) {
            QVERIFY(dialog->isVisible());
            finishStatements(); // a write ADD had begun would have been answered by now
            QVERIFY(stored().isEmpty());
            QVERIFY(messages.isEmpty());
            return;
        }
        // The "Recorded" message comes only after the write completes, so the table is read only
        // once it arrives.
        QVERIFY(waitFor([&] { return messages.contains("Recorded"); }));
        QCOMPARE(stored(), QStringList{row});
        QVERIFY(openDialogs("addExpensesDialog").isEmpty());
        QCOMPARE(currentMessageBarText(page.get()), QString("Recorded"));
        // The bar that says so never covers the add button.
        QCoreApplication::processEvents();
        auto *add = page->findChild<QPushButton *>("addExpenseButton");
        const QList<QWidget *> bars = page->findChildren<QWidget *>(QStringLiteral("messageBar"));
        // Exactly one bar is expected, so the comparison is made against the bar that actually
        // shows.
        QCOMPARE(bars.size(), 1);
        QVERIFY(add->isVisible());
        QVERIFY(!add->geometry().intersects(bars.first()->geometry()));
    }

    // A number beyond the amount rule is refused with the rule's words over
    // the dialog, which keeps what was typed.
    void amountBeyondTheRuleIsTold_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("eleven digits") << "99999999999";
        QTest::newRow("three decimals") << "12.345";
    }
    void amountBeyondTheRuleIsTold() {
        QFETCH(QString, typed);
        // A 300 ms notice lets the later wait for the notice to clear finish quickly. The usual
        // 3000 ms is set back at the end of the slot.
        setNoticeDurationMs(300);
        signIn("Admin", "Dental");
        auto page = loadedPage("North");
        QVERIFY(page);
        page->findChild<QPushButton *>("addExpenseButton")->click();
        QDialog *dialog = shownDialog("addExpensesDialog");
        QVERIFY(dialog);
        auto *amount = dialog->findChild<QLineEdit *>("amountField");
        QTest::keyClicks(amount, typed);
        QCOMPARE(amount->text(), typed);
        dialog->findChild<QPushButton *>("action_ADD")->click();
        QTRY_COMPARE(currentNoticeText(dialog),
                     QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it."));
        QVERIFY(dialog->isVisible());
        QCOMPARE(amount->text(), typed);
        QVERIFY(stored().isEmpty());
        // The notice leaves by itself once its duration ends, with the dialog still open.
        QTRY_COMPARE(currentNoticeText(dialog), QString());
        setNoticeDurationMs(3000);
    }

    // Keys typed one by one drop what is no digit or point wherever it stands;
    // a pasted or dropped amount is taken whole, blanks around it dropped, or
    // not at all: "1,5" is never 15, the field keeps its text and says why.
    void pastedAmountIsWholeOrRefused_data() {
        // Columns: the field's text before the paste; whether it is all selected (the paste
        // replaces it) or the cursor sits at the end (the paste appends); the clipboard text; the
        // text after; whether a notice refuses it; and what ADD stores from the after text. An
        // empty stored amount means ADD is not tried.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("storedAmount"); // what ADD stores of `after`
        // "1,5" is refused outright rather than filtered to "15"; the field stays empty, so
        // nothing is added.
        QTest::newRow("decimal comma") << "" << false << "1,5"
                                       << "" << true << "";
        // Even with the whole field selected, a refused "3,000" leaves "1500" in place, and ADD
        // then stores 1500.00.
        QTest::newRow("thousands comma over a value") << "1500" << true << "3,000"
                                                      << "1500" << true << "1500.00";
        QTest::newRow("currency after digits") << "12" << false << "PHP 3"
                                               << "12" << true << "12.00";
        // The surrounding blanks are trimmed, including a tab, and the digits inside are kept.
        QTest::newRow("blanks around") << "" << false << " 300 "
                                       << "300" << false << "300.00";
        QTest::newRow("blanks over a value") << "1500" << true << "\t250.75 "
                                             << "250.75" << false << "250.75";
        // An accepted paste with the cursor at the end appends: "12" + "34" gives "1234".
        QTest::newRow("digits after digits") << "12" << false << "34"
                                             << "1234" << false << "1234.00";
    }
    void pastedAmountIsWholeOrRefused() {
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        QFETCH(QString, storedAmount);
        setNoticeDurationMs(300);
        signIn("Admin", "Dental");
        Preferences::store().setText("name", "Ana Admin");
        auto page = loadedPage("North");
        QVERIFY(page);
        page->findChild<QPushButton *>("addExpenseButton")->click();
        QDialog *dialog = shownDialog("addExpensesDialog");
        QVERIFY(dialog);
        auto *amount = dialog->findChild<QLineEdit *>("amountField");

        // Typed in the middle, a letter goes and the cursor stays in its place.
        amount->setFocus();
        // Trace: "12" is typed and the cursor is put between 1 and 2. The 'x' is dropped and '5'
        // goes in at that spot, giving "152" with the cursor right after the 5.
        QTest::keyClicks(amount, "12");
        amount->setCursorPosition(1);
        QTest::keyClicks(amount, "x5");
        QCOMPARE(amount->text(), QString("152"));
        QCOMPARE(amount->cursorPosition(), 2);

        // Each case starts from its own text. end(false) moves the cursor to the end without
        // selecting, so the paste appends.
        amount->setText(before);
        if (selectAll)
            amount->selectAll();
        else
            amount->end(false);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keySequence(amount, QKeySequence::Paste);
        QCOMPARE(amount->text(), after);
        if (refused) {
            QTRY_COMPARE(currentNoticeText(dialog), pastedNotAnAmountText());
            QTRY_COMPARE(currentNoticeText(dialog), QString());
        } else {
            // For an accepted paste no notice is expected. The short wait gives a wrongly raised
            // notice time to appear before the check.
            QTest::qWait(50);
            QCOMPARE(currentNoticeText(dialog), QString());
        }
        // A drop is a paste too.
        amount->setText(before);
        // The test owns the mime data. sendEvent delivers both events synchronously, so deleting
        // it right after both sends is done once the field has handled them.
        auto *mime = new QMimeData;
        mime->setText(pasted);
        QDragEnterEvent enter(amount->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(QPointF(amount->rect().center()), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(amount, &enter);
        QApplication::sendEvent(amount, &drop);
        delete mime;
        if (refused) {
            QCOMPARE(amount->text(), before);
            QTRY_COMPARE(currentNoticeText(dialog), pastedNotAnAmountText());
            QTRY_COMPARE(currentNoticeText(dialog), QString());
        }
        setNoticeDurationMs(3000);
        if (storedAmount.isEmpty())
            return;
        // The after text is put back before ADD, since the drop may have changed the field. The
        // stored row has an empty purpose because none was typed.
        amount->setText(after);
        dialog->findChild<QPushButton *>("action_ADD")->click();
        QVERIFY(waitFor([&] { return stored().size() == 1; }));
        QCOMPARE(stored(), QStringList{"2026-03-15||" + storedAmount + "|Ana Admin|North"});
    }

    // The Admin dates an expense through the arrow on "Date": the picker opens
    // over the dialog, which stays, and the day picked is the day stored.
    void adminDatesThroughTheArrow() {
        signIn("Admin", "Dental");
        Preferences::store().setText("name", "Ana Admin");
        auto page = loadedPage("North");
        QVERIFY(page);
        page->findChild<QPushButton *>("addExpenseButton")->click();
        QDialog *dialog = shownDialog("addExpensesDialog");
        QVERIFY(dialog);
        // The dialog must be on screen before the arrow's tool button can be found visible and
        // clicked.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *dateField = dialog->findChild<QLineEdit *>("dateField");
        // The arrow is a QAction named "pickExpenseDate" on the date field. The loop keeps the
        // last QToolButton among the action's associated objects, which is the button the field
        // shows for it.
        auto *arrow = dateField->findChild<QAction *>("pickExpenseDate");
        QVERIFY(arrow);
        QToolButton *button = nullptr;
        for (QObject *o : arrow->associatedObjects())
            if (auto *b = qobject_cast<QToolButton *>(o))
                button = b;
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(shownDialog("datePicker"));
        QDialog *picker = shownDialog("datePicker");
        // After a short spin the add dialog must still be open: opening the picker over it does
        // not close it.
        spin(100);
        QVERIFY(dialog->isVisible());
        auto *calendar = picker->findChild<QCalendarWidget *>("datePickerCalendar");
        // The calendar is bounded to 1900-01-01 through 2100-01-01.
        QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
        calendar->setSelectedDate(QDate(1999, 1, 2));
        // A click inside the picker is no click outside the dialog.
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(picker->findChild<QPushButton *>("action_OK"), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog("datePicker"));
        QVERIFY(dialog->isVisible());
        // OK writes the picked day into the field in the same "MMM d, yyyy" form, and the stored
        // date follows it.
        QCOMPARE(dateField->text(), QString("Jan 2, 1999"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>("amountField"), "5");
        dialog->findChild<QPushButton *>("action_ADD")->click();
        QVERIFY(waitFor([&] { return stored().size() == 1; }));
        QCOMPARE(stored(), QStringList{"1999-01-02||5.00|Ana Admin|North"});
    }

    // The Admin reaches "Date" by Shift+Tab from "Purpose" and opens its
    // picker from the keyboard, as a drop-down opens: Enter, Space, F4 or
    // Alt+Down. The field shows its focus (3:1 or more on the dialog's dark
    // grey) and names itself; the day chosen by the keyboard in the picker is
    // the day stored, Escape leaves the picker alone, and the focus comes back
    // to "Date". Other roles' date is no picker: the keys do nothing.
    void adminDatesFromTheKeyboard() {
        signIn("Admin", "Dental");
        Preferences::store().setText("name", "Ana Admin");
        auto page = loadedPage("North");
        QVERIFY(page);
        // The page is made the active window first, so the dialog it opens can itself become
        // active and take keystrokes.
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        page->showAlertDialogAddExpenses();
        QDialog *dialog = shownDialog("addExpensesDialog");
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *dateField = dialog->findChild<QLineEdit *>("dateField");
        auto *purpose = dialog->findChild<QLineEdit *>("purposeField");
        // The dialog opens with focus on Purpose; Date sits before it in tab order.
        QTRY_COMPARE(QApplication::focusWidget(), purpose);
        // The field's area is captured while unfocused. Comparing it with a capture after
        // Shift+Tab must show at least one field-width's worth of focus pixels, as counted by the
        // contrast helper.
        const QRect place(dateField->mapTo(dialog, QPoint()), dateField->size());
        const QImage plain = dialog->grab(place).toImage();
        QTest::keyClick(purpose, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dateField);
        QVERIFY(velmora::test::focusPixels(plain, dialog->grab(place).toImage()) >= dateField->width());
        QCOMPARE(dateField->accessibleName(), QString("Date"));
        // The accessible description must mention F4, so a screen-reader user learns how to open
        // the picker.
        QVERIFY(dateField->accessibleDescription().contains("F4"));

        // Each of these four key presses must open the picker. Each is followed by Escape, which
        // must leave the date as it was and return focus to the field.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } opens[] = {{Qt::Key_Return, {}}, {Qt::Key_Space, {}}, {Qt::Key_F4, {}}, {Qt::Key_Down, Qt::AltModifier}};
        for (const auto &k : opens) {
            QTest::keyClick(dateField, k.key, k.modifiers);
            QTRY_VERIFY(shownDialog("datePicker"));
            QDialog *picker = shownDialog("datePicker");
            QVERIFY(QTest::qWaitForWindowActive(picker));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!shownDialog("datePicker"));
            QVERIFY(dialog->isVisible());
            QCOMPARE(dateField->text(), QString("Mar 15, 2026"));
            QTRY_COMPARE(QApplication::focusWidget(), dateField);
        }
        // Plain Down and other keys are no opening.
        QTest::keyClick(dateField, Qt::Key_Down);
        QTest::keyClick(dateField, Qt::Key_A);
        QVERIFY(!shownDialog("datePicker"));
        QCOMPARE(dateField->text(), QString("Mar 15, 2026"));

        QTest::keyClick(dateField, Qt::Key_F4);
        QTRY_VERIFY(shownDialog("datePicker"));
        QDialog *picker = shownDialog("datePicker");
        QVERIFY(QTest::qWaitForWindowActive(picker));
        auto *calendar = picker->findChild<QCalendarWidget *>("datePickerCalendar");
        // The calendar's days take the arrows; Enter picks the day.
        QWidget *days = calendar->findChild<QWidget *>("qt_calendar_calendarview");
        QVERIFY(days);
        days->setFocus(Qt::TabFocusReason);
        QTest::keyClick(days, Qt::Key_Left);
        QTest::keyClick(days, Qt::Key_Up);
        QTest::keyClick(days, Qt::Key_Return);
        QTRY_VERIFY(!shownDialog("datePicker"));
        QCOMPARE(dateField->text(), QString("Mar 7, 2026"));
        QTRY_COMPARE(QApplication::focusWidget(), dateField);
        // Tab order runs Date, Purpose, Amount, so after Purpose the focused widget is the amount
        // field that receives "5".
        QTest::keyClick(dateField, Qt::Key_Tab);
        QTest::keyClicks(purpose, "Ink");
        QTest::keyClick(purpose, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "5");
        dialog->findChild<QPushButton *>("action_ADD")->click();
        QVERIFY(waitFor([&] { return stored().size() == 1; }));
        QCOMPARE(stored(), QStringList{"2026-03-07|Ink|5.00|Ana Admin|North"});
        // Closed here so the second role's dialog is the only "addExpensesDialog" found.
        closeAllDialogs();

        signIn("Receptionist", "Dental", QStringList{"North"});
        auto other = loadedPage("North");
        QVERIFY(other);
        other->showAlertDialogAddExpenses();
        dialog = shownDialog("addExpensesDialog");
        QVERIFY(dialog);
        dateField = dialog->findChild<QLineEdit *>("dateField");
        // For a Receptionist, Space, F4 and Alt+Down must not open the picker. Return is not tried
        // on this field.
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_F4})
            QTest::keyClick(dateField, k);
        QTest::keyClick(dateField, Qt::Key_Down, Qt::AltModifier);
        spin(100);
        QVERIFY(!shownDialog("datePicker"));
    }

    // The placeholder is told by its place in the drop-down, not by its text:
    // it shows no rows and takes no expense, while a real branch of the same
    // name is listed, shown and takes expenses like any other.
    void placeholderToldByItsPlace() {
        // A real branch named like the placeholder is added beside North and South, with one
        // expense of today.
        _f.branches({"Select Branch"});
        _f.expense("2026-03-15", "4", "Select Branch");
        signIn("Admin", "Dental");
        Preferences::store().setText("name", "Ana Admin");
        ExpensesState s(nullptr, false);
        // readNewExpense refuses an empty branch and an unparseable date, and accepts a
        // well-formed set.
        QVERIFY(!s.readNewExpense("Mar 15, 2026", "Rent", "10", ""));
        QVERIFY(!s.readNewExpense("not a date", "Rent", "10", "North"));
        QVERIFY(s.readNewExpense("Mar 15, 2026", "Rent", "10", "North"));

        // The page is built by hand rather than with loadedPage, so no branch is chosen and the
        // drop-down rests on index 0.
        auto page = std::make_unique<Expenses>(nullptr, true);
        page->resize(825, 750);
        page->show();
        ExpensesState *state = page->state();
        QVERIFY(waitFor([&] { return !state->isLoadingBranches; }));
        auto *box = page->findChild<QComboBox *>("branchDropDown");
        // The placeholder, then the branches in the server's order.
        QCOMPARE(state->branchOptions.first(), QString("Select Branch"));
        // Only the placeholder's place is fixed. The rest is sorted because their order comes from
        // the server.
        QStringList branches = state->branchOptions.mid(1);
        branches.sort();
        QCOMPARE(branches, (QStringList{"North", "Select Branch", "South"}));
        // The search starts at index 1, so it finds the real branch and skips the placeholder at
        // 0.
        const int named = int(state->branchOptions.indexOf("Select Branch", 1));
        QCOMPARE(box->currentIndex(), 0);
        auto *add = page->findChild<QPushButton *>("addExpenseButton");
        QVERIFY(!add->isVisible());

        box->setCurrentIndex(named);
        QVERIFY(waitFor([&] { return !state->isLoadingRecords; }));
        QCOMPARE(box->currentIndex(), named); // not taken back to the placeholder
        // The real branch's one seeded expense shows, and today's total is 4.00.
        QCOMPARE(recordDates(*state), QStringList{"2026-03-15 4.00"});
        QCOMPARE(page->findChild<QLabel *>("todayTotal")->text(), QString("Today: 4.00"));
        QVERIFY(add->isVisible());
        add->click();
        QDialog *dialog = shownDialog("addExpensesDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit *>("branchField")->text(), QString("Select Branch"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>("amountField"), "6");
        dialog->findChild<QPushButton *>("action_ADD")->click();
        QVERIFY(waitFor([&] { return stored().size() == 2; }));
        // The new expense is stored with the branch name "Select Branch", like any other branch.
        QCOMPARE(stored().last(), QString("2026-03-15||6.00|Ana Admin|Select Branch"));
        // The reload that follows the add must end before the drop-down is moved back.
        QVERIFY(waitFor([&] { return !state->isLoadingRecords; }));

        // Index 0 means no branch chosen, whatever its text. The add button and the total label
        // are hidden again.
        box->setCurrentIndex(0);
        QVERIFY(!state->branchChosen());
        QVERIFY(!add->isVisible());
        QVERIFY(!page->findChild<QLabel *>("todayTotal")->isVisible());
    }

    void failedInsert() {
        signIn("Admin", "Dental");
        auto page = loadedPage("North");
        QVERIFY(page);
        QStringList messages;
        connect(page->state(), &ExpensesState::message, this, [&](const QString &m) { messages << m; });
        // Hiding the table makes the insert fail and the reload that follows it fail too.
        _f.hide("expenses");
        // The new expense is given as date, purpose, amount in cents (1000 is 10.00) and branch.
        await(page->state()->addExpenses({"2026-03-15", "Rent", Money::fromCents(1000), "North"}));
        QCOMPARE(messages, QStringList{"An error has occurred"});
        QVERIFY(page->state()->recordsFailed); // the reload failed too: the error and TRY AGAIN show
        QVERIFY(page->findChild<QLabel *>("loadError")->isVisible());
        // Once the table is back, TRY AGAIN reloads the records and clears the failure, and the
        // add button returns.
        _f.restore("expenses");
        page->findChild<QPushButton *>("retryButton")->click();
        QVERIFY(waitFor([&] { return !page->state()->isLoadingRecords; }));
        QVERIFY(!page->state()->recordsFailed);
        QVERIFY(page->findChild<QPushButton *>("addExpenseButton")->isVisible());
    }

    // The keyboard alone: a Down in the branch drop-down chooses the next
    // branch, and once its rows are read the drop-down still has the focus, so
    // the next Down is not lost. After ADD stored the expense and the rows were
    // read again, the focus is back on the round + (not on the side menu's
    // Home beside the page, where the next Space would leave).
    void keyboardStaysOnThePage() {
        signIn("Admin", "Dental");
        Preferences::store().setText("name", "Ana Admin");
        // The stack window owns the page as its child, so the page is freed with the window and is
        // held by a raw pointer.
        QWidget window;
        auto *page = new Expenses(&window, true);
        test::showBesideMenu(window, page);
        QVERIFY(waitFor([&] { return !page->state()->isLoadingBranches; }));
        auto *branches = page->findChild<QComboBox *>("branchDropDown");
        // Index 0 is the placeholder, so one Down from it lands on North.
        QCOMPARE(branches->itemText(1), QString("North"));
        branches->setFocus(Qt::TabFocusReason);
        QTest::keyClick(branches, Qt::Key_Down);
        // The branch is chosen on the key press itself, before its records finish loading.
        QCOMPARE(page->state()->selectedBranch, QString("North"));
        QVERIFY(waitFor([&] { return !page->state()->isLoadingRecords; }));
        QCOMPARE(QApplication::focusWidget(), branches);
        QTest::keyClick(branches, Qt::Key_Down);
        QCOMPARE(page->state()->selectedBranch, QString("South"));
        QVERIFY(waitFor([&] { return !page->state()->isLoadingRecords; }));

        auto *add = page->findChild<QPushButton *>("addExpenseButton");
        QVERIFY(add->isVisible());
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Return);
        QList<QDialog *> dialogs = openDialogs("addExpensesDialog");
        QCOMPARE(dialogs.size(), 1);
        // QPointer clears itself if the dialog object is destroyed after ADD.
        QPointer<QDialog> dialog = dialogs.first();
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        QTest::keyClicks(dialog->findChild<QLineEdit *>("purposeField"), "Ink");
        QTest::keyClicks(dialog->findChild<QLineEdit *>("amountField"), "5");
        auto *submit = dialog->findChild<QPushButton *>("action_ADD");
        submit->setFocus();
        // Space on the focused ADD button submits, with no mouse involved.
        QTest::keyClick(submit, Qt::Key_Space);
        // Both conditions are awaited, since focus returns only after the reload that follows the
        // insert.
        QVERIFY(waitFor([&] { return stored().size() == 1 && !page->state()->isLoadingRecords; }));
        QCOMPARE(stored(), QStringList{"2026-03-15|Ink|5.00|Ana Admin|South"});
        QTRY_COMPARE(QApplication::focusWidget(), add);
    }

    // A long press names its row by key: of two rows alike, the pressed one goes.
    void deleteByLongPress() {
        // The first two rows are identical in date, amount, branch and purpose; only their keys
        // differ, which is what tells them apart.
        _f.expense("2026-03-15", "10", "North", "Same");
        _f.expense("2026-03-15", "10", "North", "Same");
        _f.expense("2026-03-14", "10", "North", "Other");
        signIn("Admin", "Dental");
        auto page = loadedPage("North");
        QVERIFY(page);
        QStringList messages;
        connect(page->state(), &ExpensesState::message, this, [&](const QString &m) { messages << m; });
        // The key of the second shown row is taken before any press, to check later that exactly
        // that row was removed.
        const QString pressedId = shownText(page->state()->records.at(1), "expenseId");

        page->longPressRow(1);
        QList<QDialog *> confirm = openDialogs("confirmExpenseDeleteDialog");
        QCOMPARE(confirm.size(), 1);
        QCOMPARE(confirm.first()->findChild<QLabel *>("dialogText")->text(),
                 QString("Are you sure you want to delete this record?"));
        confirm.first()->findChild<QPushButton *>("action_CANCEL")->click();
        // Cancel leaves all three rows.
        QCOMPARE(_f.db().adminValue("SELECT COUNT(*) FROM expenses"), QString("3"));

        // From the keyboard, Delete on the row the arrows chose asks the same.
        QTableView *table = page->table();
        QCOMPARE(table->focusPolicy(), Qt::StrongFocus);
        table->setFocus(Qt::TabFocusReason);
        // Ctrl+Home moves to the first row, and Down to the second, the same row as the long
        // press.
        QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Delete);
        confirm = openDialogs("confirmExpenseDeleteDialog");
        QCOMPARE(confirm.size(), 1);
        confirm.first()->findChild<QPushButton *>("action_CANCEL")->click();
        QCOMPARE(_f.db().adminValue("SELECT COUNT(*) FROM expenses"), QString("3"));

        // The press itself, held on the row.
        const QRect cell = page->table()->visualRect(page->table()->model()->index(1, 1));
        QTest::mousePress(page->table()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(waitFor([] { return !openDialogs("confirmExpenseDeleteDialog").isEmpty(); }, 3000));
        QTest::mouseRelease(page->table()->viewport(), Qt::LeftButton, {}, cell.center());
        openDialogs("confirmExpenseDeleteDialog").first()->findChild<QPushButton *>("action_YES")->click();
        QVERIFY(waitFor([&] { return messages.contains("Record deleted"); }));
        // The row with the pressed key is gone, one other row is left alike, and the page reloaded
        // to the two remaining rows.
        QCOMPARE(_f.db().adminValue("SELECT COUNT(*) FROM expenses WHERE expenseId = " + pressedId), QString("0"));
        QCOMPARE(_f.db().adminValue("SELECT COUNT(*) FROM expenses"), QString("2"));
        QCOMPARE(page->state()->records.size(), 2);

        // Nobody else deletes.
        signIn("Branch Head", "Dental", QStringList{"North"});
        auto other = loadedPage("North");
        QVERIFY(other);
        other->longPressRow(0);
        QVERIFY(openDialogs("confirmExpenseDeleteDialog").isEmpty());
        other->table()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(other->table(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(other->table(), Qt::Key_Delete);
        QVERIFY(openDialogs("confirmExpenseDeleteDialog").isEmpty());
    }
};

// QTEST_MAIN supplies main, which creates the application and runs the private slots. The moc
// include is needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestExpenses)
#include "test_expenses.moc"
