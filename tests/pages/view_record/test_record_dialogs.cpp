// The record's entry, frame and info dialogs on offscreen widgets against the real database.
#include "app/pages/all_patients.h"
#include "app/pages/main_screen.h"
#include "app/pages/view_record/record_dialogs.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/side_menu.h"
#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/focus_ring.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "engine/infra/mysql_service.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/action_lists.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace velmora;
using velmora::test::clickRowButton;
using velmora::test::rowList;
using velmora::test::rowOf;
using velmora::test::shownDialog;
using velmora::test::TestDatabase;

namespace {

// Holds patient 1's row of `table` locked until `release` is set.
QCoro::Task<void> holdPatient(Transaction &tx, QString table, std::shared_ptr<bool> locked,
                              std::shared_ptr<bool> release) {
    // The row lock from FOR UPDATE lasts as long as the transaction `tx` belongs to, so this
    // coroutine keeps it only by staying inside the transaction's callback; any other statement
    // that locks or updates this patient's row in `table` waits meanwhile.
    co_await tx.execute(QStringLiteral("SELECT PatientID FROM %1 WHERE PatientID = 1 FOR UPDATE").arg(table));
    *locked = true;
    // Polls `release` every 20 ms through QCoro::sleepFor, which suspends instead of blocking, so
    // the event loop keeps running the dialogs and the test's own QTRY waits while the lock is
    // held.
    while (!*release)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

// Looks a child up by object name; findChild searches recursively by default, so nested layout
// containers do not hide a field.
template <typename T>
T *child(QWidget *dialog, const QString &name) {
    // A null `dialog` gives null here instead of calling through it, so a dialog that failed to
    // show still reaches the warning below.
    T *found = dialog ? dialog->findChild<T *>(name) : nullptr;
    // The warning names the missing object, so the test log shows which name was not found before
    // any later check fails.
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

// Patient 1's real record pushed over a blank page of `nav`, shown, once its
// entries and its branches are read; null when they are not within 15 s.
ViewRecord *loadedRecord(Navigator &nav) {
    // The size is set before anything is pushed, so the record lays itself out at 900×700 from its
    // first show.
    nav.resize(900, 700);
    // A blank page goes under the record, so the record is pushed as the navigator's second page
    // and not its first.
    nav.push(new QWidget);
    nav.show();
    auto *record = new ViewRecord;
    nav.push(record);
    // qWaitFor processes events while it polls, up to 15000 ms; init seeds three branches, so a
    // non-empty allBranches together with isLoading false means both reads have come back.
    const bool loaded = QTest::qWaitFor(
        [record] { return !record->state()->isLoading && !record->state()->allBranches.isEmpty(); }, 15000);
    // Callers QVERIFY the result, so a record that did not load in time fails the test there
    // instead of leaving half-filled widgets.
    return loaded ? record : nullptr;
}

// Patient 1's values as the record passes them to Patient Info.
PatientInfoValues josesInfo() {
    // The mobile number, email and "None" texts match the patientinfo row init seeds, so the
    // dialog starts from what is stored and only the test's own edits differ.
    PatientInfoValues values;
    record_actions::PatientContact{QString("0917"), QString("jose@example.com"), QString("None"), QString("None"),
                                   QString("None")}
        .writeTo(values.patient);
    // "Ortho" is what the record passes for the stored ortho value 'O';
    // patientInfoChangedElsewhere relies on this being out of date once the row says 'N-O'.
    values.type = QStringLiteral("Ortho");
    return values;
}

} // namespace

// Each test gets freshly truncated and reseeded tables from init(), a new shown parent widget with
// its own RecordDrafts, and a reload counter set back to zero; cleanup() closes leftover dialogs
// and deletes the parent, so nothing carries into the next test.
class TestRecordDialogs : public QObject {
    Q_OBJECT

    velmora::test::PreferencesSandbox _prefs;
    // Created once in initTestCase and reset last in cleanupTestCase, after pending statements and
    // work have finished.
    std::unique_ptr<TestDatabase> _db;
    // A plain top-level QWidget that the dialogs open over and that owns the drafts; it is rebuilt
    // in init for every test and every data row.
    std::unique_ptr<QWidget> _record;
    // A QPointer because the drafts are a child of `_record` and die with it in cleanup;
    // afterwards it reads null instead of pointing at freed memory.
    QPointer<RecordDrafts> _drafts; // the record's, as a record keeps them
    // Counts calls of the context's reload callback; tests compare it with the number of saves
    // that went through, since a refused save never counts.
    int _reloads = 0;

    // Builds the context every fixture-opened dialog gets: patient 1, the given department, and
    // Admin or Receptionist role by `isAdmin`. Its branch choices start with "Branch" at index 0,
    // which the dialogs treat as none chosen, then South and North; Main is seeded as a branch but
    // is not offered here.
    RecordContext context(Department department, bool isAdmin) {
        RecordContext c;
        c.department = department;
        c.patientID = 1;
        c.userName = QStringLiteral("Ana Cruz");
        c.role = isAdmin ? Role::Admin : Role::Receptionist;
        c.isAdmin = isAdmin;
        c.branchChoices = {QStringLiteral("Branch"), QStringLiteral("South"), QStringLiteral("North")};
        // Every dialog opened in one test shares this single RecordDrafts, which is how a second
        // opening finds the text a cancelled one left behind.
        c.drafts = _drafts;
        // Captures `this`, which holds because the fixture outlives every dialog it opens.
        c.reload = [this] { ++_reloads; };
        return c;
    }

private slots:
    // Notices last 800 ms, so waits for a notice to appear and then vanish fit inside QTRY's
    // default 5 s timeout.
    void initTestCase() {
        setNoticeDurationMs(800);
        // The database stays up for the whole run; only its rows are reset between tests.
        _db = velmora::test::useTestDatabase(QStringLiteral("dialogs"));
    }
    void cleanupTestCase() {
        // Statements and pending work are finished before the database goes, so nothing is still
        // running against it when `_db` is reset.
        velmora::test::finishStatements();
        velmora::test::finishPendingWork();
        _db.reset();
    }
    void init() {
        // Truncates every table the tests touch and reseeds. Under MySQL, TRUNCATE restarts
        // AUTO_INCREMENT, so the one dental patient and the one optical patient each get PatientID
        // 1, the ID the context uses. The dental patient belongs to Main, the optical one to
        // South, and one frame is stocked 3 at South, priced 150.
        _db->admin(QStringLiteral(
            "TRUNCATE TABLE patientinfo; TRUNCATE TABLE opticalPatientInfo; TRUNCATE TABLE TreatmentRecord;"
            "TRUNCATE TABLE opticalTreatmentRecord; TRUNCATE TABLE PatientBalances;"
            "TRUNCATE TABLE opticalPatientBalances; TRUNCATE TABLE opticalInventoryFrame; TRUNCATE TABLE branches;"
            "TRUNCATE TABLE opticalInventoryLens;"
            "INSERT INTO branches(branch) VALUES('Main'),('North'),('South');"
            "INSERT INTO patientinfo(name, nickname, sex, birthdate, age, nationality, occupation, homeaddress,"
            " mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, ortho, branch)"
            " VALUES('José Ñandú', NULL, 'Male', '1986-03-10', 40, 'Filipino', NULL, '12 Rizal St', '0917', NULL,"
            " 'jose@example.com', 'None', 'None', 'None', 'O', 'Main');"
            "INSERT INTO opticalPatientInfo(name, nickname, sex, birthdate, age, nationality, occupation,"
            " homeaddress, mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, branch)"
            " VALUES('Lea Optica', 'Lea', 'Female', '1986-03-10', 40, 'Filipino', NULL, 'y', '0919', '', '',"
            " 'None', 'None', 'None', 'South');"
            "INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch) VALUES"
            " ('Ray', 'AB 104', 'Full rim', 3, 150, 'South');"));
        // Shown at 800×600 so the dialogs have a visible parent window and clicks at its corner
        // land on it and not on a dialog.
        _record = std::make_unique<QWidget>();
        _record->resize(800, 600);
        _record->show();
        // Parented to `_record`, so the drafts are deleted with it in cleanup and each test starts
        // with empty drafts.
        _drafts = new RecordDrafts(_record.get());
        _reloads = 0;
    }
    void cleanup() {
        // Closes any dialog a failed check left open, so it cannot take the clicks or keys of the
        // next test.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->close();
        // Deleting `_record` deletes its children, the drafts among them; the posted
        // DeferredDelete events then run pending deleteLater calls before the next test starts.
        _record.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The amount fields keep to their filter whether the text is typed or pasted.
    void amountFieldsFilterTypedAndPastedText_data() {
        // Each row types one text and pastes another into Amount Charged, as staff or as admin.
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("afterTyping");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("afterPasting");
        // Staff: typing "-12.5.3x" keeps "12.53", with the minus, the second point and the letter
        // dropped; pasting "-7.25" leaves the field empty, because a paste the filter would change
        // is refused whole instead of being cut to "7.25".
        QTest::newRow("staff") << false << "-12.5.3x"
                               << "12.53"
                               << "-7.25"
                               << "";
        // Admin: the minus is allowed, so "-12.53" stays; "12.5.3" has a second point, so that
        // paste is refused and the field stays empty.
        QTest::newRow("admin") << true << "-12.5.3x"
                               << "-12.53"
                               << "12.5.3"
                               << "";
    }
    // Checks what the filter leaves after typing and after pasting into a cleared field, and that
    // the date picker and its icon exist only for an admin.
    void amountFieldsFilterTypedAndPastedText() {
        QFETCH(bool, isAdmin);
        QFETCH(QString, typed);
        QFETCH(QString, afterTyping);
        QFETCH(QString, pasted);
        QFETCH(QString, afterPasting);
        // Opened over `_record` with a Dental context, so the dialog writes to TreatmentRecord.
        showAddRecordDialog(_record.get(), context(Department::Dental, isAdmin));
        QDialog *dialog = shownDialog("addRecordDialog");
        QVERIFY(dialog);
        QCOMPARE(bool(dialog->findChild<QToolButton *>("datePicker")), isAdmin);
        QCOMPARE(bool(dialog->findChild<QLabel *>("dateIcon")), isAdmin); // no calendar without a picker
        auto *charged = child<QLineEdit>(dialog, "chargedField");
        QVERIFY(charged);
        charged->setFocus();
        QTest::keyClicks(charged, typed);
        QCOMPARE(charged->text(), afterTyping);
        // The field is cleared first, so the paste result is the paste alone; paste() is the
        // QLineEdit slot, a different path from the key shortcut used in the next test.
        charged->clear();
        QGuiApplication::clipboard()->setText(pasted);
        charged->paste();
        QCOMPARE(charged->text(), afterPasting);
    }

    // A paste is never cut to another number: one the filter would change
    // leaves the field as it was and says why; blanks around an amount go.
    // What SUBMIT then stores is the field's text.
    void pastedAmountIsWholeOrRefused_data() {
        // `before` is the field's text, `selectAll` says whether the paste replaces it or goes
        // after it, and `notice` is the refusal text, or empty when the paste is taken.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("notice");
        // Taken from the code under test, so the rows follow its wording.
        const QString refused = pastedNotAnAmountText();
        // A thousands comma is refused instead of being dropped to "3000", which would be another
        // number.
        QTest::newRow("thousands comma") << "" << false << "3,000"
                                         << "" << refused;
        // Refused over a selected "1500": the field keeps "1500" and does not become empty.
        QTest::newRow("comma over a value") << "1500" << true << "3,000"
                                            << "1500" << refused;
        QTest::newRow("comma after digits") << "12" << false << "3,000"
                                            << "12" << refused;
        // Blanks around an amount are trimmed: " 300 " becomes "300" with no notice.
        QTest::newRow("blanks around") << "" << false << " 300 "
                                       << "300" << QString();
        // A tab counts as a blank; "\t300 " replaces the selected "1500" and leaves "300".
        QTest::newRow("blanks over a value") << "1500" << true << "\t300 "
                                             << "300" << QString();
        // With the cursor after "12", pasting "34" inserts at the cursor and gives "1234".
        QTest::newRow("digits after digits") << "12" << false << "34"
                                             << "1234" << QString();
        QTest::newRow("words") << "" << false << "three hundred"
                               << "" << refused;
    }
    // Each row pastes by shortcut and by drop, then, where the result is not empty, submits and
    // checks the stored amount.
    void pastedAmountIsWholeOrRefused() {
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(QString, notice);
        showAddRecordDialog(_record.get(), context(Department::Dental, false));
        QDialog *dialog = shownDialog("addRecordDialog");
        QVERIFY(dialog);
        auto *charged = child<QLineEdit>(dialog, "chargedField");
        charged->setText(before);
        charged->setFocus();
        // end(false) moves the cursor to the end without selecting, so the paste goes after the
        // existing text.
        if (selectAll)
            charged->selectAll();
        else
            charged->end(false);
        QGuiApplication::clipboard()->setText(pasted);
        // The platform's paste shortcut is sent as a key event, which is the path a user's Ctrl+V
        // takes.
        QTest::keySequence(charged, QKeySequence::Paste);
        QCOMPARE(charged->text(), after);
        // Without a notice expected, a short wait gives one a chance to show and then checks none
        // did.
        if (notice.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(currentNoticeText(dialog), QString());
        } else {
            // A refusal is checked appearing and then clearing, so the next part starts with no
            // notice shown.
            QTRY_COMPARE(currentNoticeText(dialog), notice);
            QTRY_COMPARE(currentNoticeText(dialog), QString());
        }
        // A drop is a paste too.
        charged->setText(before);
        // The enter event goes first because QLineEdit takes a drop only after accepting the
        // drag's enter; both events are sent synchronously, so the mime data can be deleted once
        // they have returned.
        auto *mime = new QMimeData;
        mime->setText(pasted);
        QDropEvent drop(QPointF(charged->rect().center()), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QDragEnterEvent enter(charged->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(charged, &enter);
        QApplication::sendEvent(charged, &drop);
        delete mime;
        // Only refused drops are checked: a drop that is taken inserts at the drop point, which
        // this test does not pin down.
        if (!notice.isEmpty())
            QCOMPARE(charged->text(), before);
        // The other required fields are filled, and Amount Charged is set to `after` directly, so
        // SUBMIT stores the expected text whatever the drop left.
        child<QLineEdit>(dialog, "procedureField")->setText("Cleaning");
        child<QComboBox>(dialog, "branchChoice")->setCurrentText("North");
        child<QLineEdit>(dialog, "paidField")->setText("0");
        charged->setText(after);
        // Rows whose expected text is empty have nothing to submit.
        if (after.isEmpty())
            return;
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("addRecordDialog"), 10000);
        // amountcharged comes back with two decimals, so "300" reads "300.00" and "1234" reads
        // "1234.00".
        QCOMPARE(_db->adminValue("SELECT amountcharged FROM TreatmentRecord"), after + QStringLiteral(".00"));
    }

    // Until it is edited, every way into a proposed amount replaces it whole:
    // a double click after its end, a triple click, a drop; a middle-click
    // paste where the system has a selection to paste.
    void proposedAmountIsReplacedWhole_data() {
        // Each row names a way of getting into the proposed Amount Charged in the frame sale
        // dialog.
        QTest::addColumn<QString>("way");
        QTest::newRow("double click") << "double";
        QTest::newRow("click, then double click") << "click+double";
        QTest::newRow("triple click") << "triple";
        QTest::newRow("drop") << "drop";
        QTest::newRow("middle-click paste") << "middle";
    }
    // Fills Amount Charged from a quantity, enters it one way, then checks the whole proposal is
    // replaced and that SUBMIT stores the replacement.
    void proposedAmountIsReplacedWhole() {
        QFETCH(QString, way);
        // supportsSelection is true only where the system has a selection clipboard for
        // middle-click paste.
        if (way == QLatin1String("middle") && !QGuiApplication::clipboard()->supportsSelection())
            QSKIP("this platform has no selection to paste with the middle button");
        // Stock of 20 lets 10 be sold; with the seeded price of 150, 10 × 150 = 1500 gives the
        // proposal "1500.0".
        _db->admin("UPDATE opticalInventoryFrame SET quantity = 20");
        QDialog *dialog = saleDialogAfterLookup(false);
        QVERIFY(dialog);
        auto *quantity = child<QLineEdit>(dialog, "frameQuantityField");
        auto *amount = child<QLineEdit>(dialog, "frameAmountField");
        // Clicking and typing into the quantity refills Amount Charged from the looked-up price.
        QTest::mouseClick(quantity, Qt::LeftButton);
        QTest::keyClicks(quantity, "10");
        QCOMPARE(amount->text(), QStringLiteral("1500.0"));
        // After the end of the text: a plain double click there selects the last "0".
        const QPoint end(amount->width() - 4, amount->height() / 2);
        QString typed = QStringLiteral("99");
        if (way == QLatin1String("double")) {
            QTest::mouseDClick(amount, Qt::LeftButton, {}, end);
        } else if (way == QLatin1String("click+double")) {
            QTest::mouseClick(amount, Qt::LeftButton, {}, end);
            QTest::mouseClick(amount, Qt::LeftButton, {}, end); // the cursor goes to the end
            QTest::mouseDClick(amount, Qt::LeftButton, {}, end);
        } else if (way == QLatin1String("triple")) {
            // A double click followed by a single click at the same point makes a triple click.
            QTest::mouseDClick(amount, Qt::LeftButton, {}, end);
            QTest::mouseClick(amount, Qt::LeftButton, {}, end);
        } else if (way == QLatin1String("drop")) {
            // A drop of "200" onto the proposal must leave "200" alone, not "200" inserted into
            // "1500.0"; `typed` is cleared because nothing is typed afterwards.
            auto *mime = new QMimeData;
            mime->setText(QStringLiteral("200"));
            QDragEnterEvent enter(end, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(amount, &enter);
            QDropEvent drop(QPointF(end), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(amount, &drop);
            delete mime;
            typed.clear();
            QCOMPARE(amount->text(), QStringLiteral("200"));
        } else {
            // The text goes on the selection clipboard, the one a middle click pastes from.
            QGuiApplication::clipboard()->setText(QStringLiteral("200"), QClipboard::Selection);
            QTest::mouseClick(amount, Qt::MiddleButton, {}, end);
            typed.clear();
            QCOMPARE(amount->text(), QStringLiteral("200"));
        }
        // For the click ways the whole "1500.0" must be selected, so typing "99" replaces it and
        // leaves "99".
        if (!typed.isEmpty()) {
            QCOMPARE(amount->selectedText(), QStringLiteral("1500.0"));
            QTest::keyClicks(amount, typed);
            QCOMPARE(amount->text(), typed);
        }
        // Every text left here has no point, so two decimals are appended: "99" is stored as
        // "99.00", "200" as "200.00".
        const QString stored = amount->text() + QStringLiteral(".00");
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        // The dialog closes only after a save that went through.
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("frameSaleDialog"), 10000);
        QCOMPARE(_db->adminValue("SELECT amountcharged FROM opticalTreatmentRecord"), stored);
    }

    // An amount beyond the rule (ten digits before the point, two after it)
    // is kept as typed, never cut in its middle, and SUBMIT refuses it with
    // the rule's text: nothing is rounded or stored, the dialog keeps it all.
    void amountBeyondTheRuleIsRefusedAtSubmit_data() {
        // Both rows break the limit of ten digits before the point and two after it: twelve digits
        // in the first, three decimals in the second.
        QTest::addColumn<QString>("charged");
        QTest::newRow("eleven digits before the point") << "-123456789012.5";
        QTest::newRow("three decimals") << "1234.567";
    }
    // Admin, so the minus of the first row is typed and kept.
    void amountBeyondTheRuleIsRefusedAtSubmit() {
        QFETCH(QString, charged);
        showAddRecordDialog(_record.get(), context(Department::Dental, true));
        QDialog *dialog = shownDialog("addRecordDialog");
        QVERIFY(dialog);
        auto *field = child<QLineEdit>(dialog, "chargedField");
        field->setFocus();
        QTest::keyClicks(field, charged);
        // Nothing is cut as the text is typed: the field holds every character.
        QCOMPARE(field->text(), charged);
        // The drafts follow the field character for character, so a reopening would show the same
        // text.
        QCOMPARE(_drafts->charged, charged);
        child<QLineEdit>(dialog, "procedureField")->setText("Crown");
        child<QLineEdit>(dialog, "paidField")->setText("0");
        child<QComboBox>(dialog, "branchChoice")->setCurrentText("North");
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        // The refusal comes at SUBMIT and not while typing.
        QTRY_COMPARE(currentNoticeText(dialog),
                     QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it."));
        // Waits until SUBMIT is shown again before checking that the dialog stayed and kept the
        // text.
        QTRY_VERIFY(child<QPushButton>(dialog, "action_SUBMIT")->isVisible());
        QVERIFY(shownDialog("addRecordDialog"));
        QCOMPARE(field->text(), charged);
        // A count of 0 shows nothing was rounded and written.
        QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM TreatmentRecord"), "0");
    }

    // A sale dialog that looked its item up: the lens's or frame's values and
    // Amount Charged shown, for one in stock at South. Null when the lookup
    // did not show.
    QDialog *saleDialogAfterLookup(bool lens) {
        // Replaces the lens stock with one South lens, 9 in stock at 150, which the lens choices
        // below are expected to find; the frame seeded in init, 3 at South at 150, serves the
        // frame dialogs.
        _db->admin(QStringLiteral("DELETE FROM opticalInventoryLens;"
                                  "INSERT INTO opticalInventoryLens(type, grade, quantity, price, branch) VALUES"
                                  " ('Single Vision Uncoated', '-1.25 Dsph = -0.50 Dcyl', 9, 150, 'South');"));
        if (lens)
            showLensSaleDialog(_record.get(), context(Department::Optical, false));
        else
            showFrameSaleDialog(_record.get(), context(Department::Optical, false));
        QDialog *dialog = shownDialog(lens ? "lensSaleDialog" : "frameSaleDialog");
        // Exposure and then activation are waited for; on either timeout the caller gets null,
        // since mouse clicks and Tab focus depend on an active window.
        if (!dialog || !QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        dialog->activateWindow(); // clicks and Tab move the focus as on a desk
        if (!QTest::qWaitForWindowActive(dialog))
            return nullptr;
        // South is the branch where both items are stocked.
        child<QComboBox>(dialog, "branchChoice")->setCurrentText("South");
        if (lens) {
            child<QComboBox>(dialog, "lensType")->setCurrentText("Single Vision");
            child<QComboBox>(dialog, "lensCoating")->setCurrentText("Uncoated");
            child<QComboBox>(dialog, "lensSphere")->setCurrentText("-1.25");
            child<QComboBox>(dialog, "lensCylinder")->setCurrentText("-0.50");
            QTest::mouseClick(child<QToolButton>(dialog, "lensSearch"), Qt::LeftButton);
        } else {
            child<QLineEdit>(dialog, "frameNumberField")->setText("AB 104");
            QTest::mouseClick(child<QToolButton>(dialog, "frameSearch"), Qt::LeftButton);
        }
        const auto amount = child<QLineEdit>(dialog, lens ? "lensAmountField" : "frameAmountField");
        // Amount Charged shows only once the lookup has answered, so its visibility is the signal
        // that the item's values are in.
        if (!QTest::qWaitFor([&] { return amount->isVisible(); }, 10000))
            return nullptr;
        return dialog;
    }

    // After a refusal the sale dialog is reset and takes back the height it
    // had before the lookup showed the item's price and stock: no stretched
    // gaps where those lines stood.
    void saleDialogShrinksBackAfterARefusal_data() {
        // Each row names the dialog and the refusal it shows when asked for more than is in stock.
        QTest::addColumn<bool>("lens");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("lens") << true << "Not enough lenses.";
        QTest::newRow("frame") << false << "Not enough frame/s";
    }
    // Measures the dialog's height with no lookup, opens a fresh one with a lookup, refuses a sale
    // and checks the height returns to the first value.
    void saleDialogShrinksBackAfterARefusal() {
        QFETCH(bool, lens);
        QFETCH(QString, refusal);
        // A shorter notice lets the wait for it to clear finish quickly; 800 ms is set back at the
        // end.
        setNoticeDurationMs(300);
        if (lens)
            showLensSaleDialog(_record.get(), context(Department::Optical, false));
        else
            showFrameSaleDialog(_record.get(), context(Department::Optical, false));
        // This first dialog is opened only to measure its height before any lookup, then closed,
        // so the later comparison has a base.
        QDialog *first = shownDialog(lens ? "lensSaleDialog" : "frameSaleDialog");
        QVERIFY(first && QTest::qWaitForWindowExposed(first));
        const int before = first->height();
        first->close();
        QTRY_VERIFY(!shownDialog(lens ? "lensSaleDialog" : "frameSaleDialog"));
        QDialog *dialog = saleDialogAfterLookup(lens);
        QVERIFY(dialog);
        // The lookup's lines make the dialog taller, which is the growth that must be undone.
        QTRY_VERIFY(dialog->height() > before);
        // 50 is more than either stock, 9 lenses or 3 frames, so SUBMIT is refused.
        child<QLineEdit>(dialog, lens ? "lensQuantityField" : "frameQuantityField")->setText("50");
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(dialog), refusal, 10000);
        // The refusal resets the dialog: the looked-up lines, Amount Charged among them, are
        // hidden again.
        QVERIFY(!child<QLineEdit>(dialog, lens ? "lensAmountField" : "frameAmountField")->isVisible());
        QTRY_COMPARE(dialog->height(), before);
        QTRY_COMPARE(currentNoticeText(dialog), QString());
        setNoticeDurationMs(800);
    }

    // Amount Charged, filled in from the quantity, is replaced by what is
    // typed after a click or a Tab into it, not joined by it; a later click
    // places the cursor as in any field.
    void prefilledAmountIsReplacedByTyping_data() {
        // Every row sells 2 at the seeded price of 150, so Amount Charged is filled with 2 × 150 =
        // "300.0".
        QTest::addColumn<bool>("lens");
        QTest::addColumn<bool>("byTab");
        QTest::addColumn<QString>("prefilled");
        QTest::newRow("frame, click") << false << false << "300.0";
        QTest::newRow("frame, Tab") << false << true << "300.0";
        QTest::newRow("lens, click") << true << false << "300.0";
        QTest::newRow("lens, Tab") << true << true << "300.0";
    }
    // Checks that the first typing into the filled amount replaces it, that later clicks are
    // ordinary, and what a 250 sale stores.
    void prefilledAmountIsReplacedByTyping() {
        QFETCH(bool, lens);
        QFETCH(bool, byTab);
        QFETCH(QString, prefilled);
        QDialog *dialog = saleDialogAfterLookup(lens);
        QVERIFY(dialog);
        auto *quantity = child<QLineEdit>(dialog, lens ? "lensQuantityField" : "frameQuantityField");
        auto *amount = child<QLineEdit>(dialog, lens ? "lensAmountField" : "frameAmountField");
        QTest::mouseClick(quantity, Qt::LeftButton);
        QTest::keyClicks(quantity, "2");
        QCOMPARE(amount->text(), prefilled);
        // Tab from the quantity must land on Amount Charged; either way the check below needs it
        // to hold the focus.
        if (byTab)
            QTest::keyClick(quantity, Qt::Key_Tab);
        else
            QTest::mouseClick(amount, Qt::LeftButton);
        QVERIFY(amount->hasFocus());
        // Typing "250" replaces "300.0" whole instead of being added to it.
        QTest::keyClicks(amount, "250");
        QCOMPARE(amount->text(), QStringLiteral("250"));
        // Typed now, no longer proposed: a click places the cursor.
        amount->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(amount, Qt::LeftButton);
        QTest::keyClicks(amount, "0");
        // The click now places the cursor and "0" is inserted somewhere in "250", giving four
        // characters; had it replaced the text, one would be left.
        QCOMPARE(amount->text().size(), 4);
        // Reset to "250", so the stored values below do not depend on where that click put the
        // cursor.
        amount->setText("250");
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog(lens ? "lensSaleDialog" : "frameSaleDialog"), 10000);
        // The optical tables start empty after truncation, so the one sale's amount, its subtotal
        // to balance and the patient's balance all read 250.00.
        QCOMPARE(_db->admin("SELECT amountcharged, subtotaltobal FROM opticalTreatmentRecord"),
                 (QList<QList<std::optional<QString>>>{{"250.00", "250.00"}}));
        QCOMPARE(_db->adminValue("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "250.00");
    }

    // What Amount Charged holds at SUBMIT, against what is stored: the lens's
    // field keeps every character and refuses what is no amount; the frame's
    // keeps to the amount filter; neither reads more than two decimals.
    void typedAmountsStoredOrRefused_data() {
        // Each row types into a cleared Amount Charged and gives what the field shows and either
        // what is stored or the refusal text.
        QTest::addColumn<bool>("lens");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // the field after typing
        QTest::addColumn<QString>("stored"); // amountcharged, or the refusal
        const QString rule = QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.");
        // The letter O, not zero: the lens field keeps it as typed and SUBMIT refuses the text as
        // no amount.
        QTest::newRow("lens, letters O") << true << "3OO"
                                         << "3OO"
                                         << "Invalid amount charged.";
        // Four decimals are kept as typed and refused by the amount rule at SUBMIT.
        QTest::newRow("lens, typed after the prefill") << true << "900.0900"
                                                       << "900.0900" << rule;
        QTest::newRow("lens, blank inside") << true << "4 50"
                                            << "4 50"
                                            << "Invalid amount charged.";
        QTest::newRow("lens, plain") << true << "450"
                                     << "450"
                                     << "450.00";
        // Blanks around are kept in the field but trimmed at SUBMIT, so 300.00 is stored.
        QTest::newRow("lens, blanks around") << true << " 300 "
                                             << " 300 "
                                             << "300.00";
        QTest::newRow("lens, blanks alone") << true << "   "
                                            << "   "
                                            << "Invalid amount charged.";
        QTest::newRow("frame, typed after the prefill") << false << "3000.03000"
                                                        << "3000.03000" << rule;
        // The frame field's filter drops the letters as they are typed, leaving "3", which is
        // stored as 3.00.
        QTest::newRow("frame, letters dropped by the filter") << false << "3OO"
                                                              << "3"
                                                              << "3.00";
        QTest::newRow("frame, two decimals") << false << "120.51"
                                             << "120.51"
                                             << "120.51";
    }
    // Runs each row through a looked-up sale with a quantity of 1.
    void typedAmountsStoredOrRefused() {
        QFETCH(bool, lens);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QDialog *dialog = saleDialogAfterLookup(lens);
        QVERIFY(dialog);
        child<QLineEdit>(dialog, lens ? "lensQuantityField" : "frameQuantityField")->setText("1");
        auto *amount = child<QLineEdit>(dialog, lens ? "lensAmountField" : "frameAmountField");
        // The filled amount is cleared first, so the field ends up showing exactly what is typed.
        amount->clear();
        amount->setFocus();
        QTest::keyClicks(amount, typed);
        QCOMPARE(amount->text(), shown);
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        // Stored values begin with a digit and refusal texts with a letter, so the first character
        // tells which outcome a row expects.
        const bool refused = !stored.front().isDigit();
        if (refused) {
            QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(dialog), stored, 10000);
            QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM opticalTreatmentRecord"), "0");
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!shownDialog(lens ? "lensSaleDialog" : "frameSaleDialog"), 10000);
            QCOMPARE(_db->adminValue("SELECT amountcharged FROM opticalTreatmentRecord"), stored);
        }
    }

    // The amount filled in is the sale's own in cents: 5 frames at 19.99 are
    // 99.95 (the doubles' product would read 99.94999999999999 and break the
    // amount rule at SUBMIT); a round price is written out in digits.
    void filledAmountIsWholeCents_data() {
        // `filled` is Amount Charged right after the quantity is set, and `stored` is
        // amountcharged or the refusal text.
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("stored");
        // 19.99 × 5 computed in cents is 1999 × 5 = 9995, so 99.95 is shown and stored.
        QTest::newRow("cents") << "19.99"
                               << "5"
                               << "99.95"
                               << "99.95";
        // 100000 × 2 = 200000 is written out in digits as "200000.0" and stored with two decimals.
        QTest::newRow("round price") << "100000"
                                     << "2"
                                     << "200000.0"
                                     << "200000.00";
        // Beyond 64 bits of cents: written exactly all the same, and refused
        // at SUBMIT as a total beyond the largest amount, as is one just past it.
        const QString total =
            QStringLiteral("The total, quantity times price, would pass the largest amount, 9,999,999,999.99.");
        // 999999999999 cents × 2147483647 = 2147483646997852516353 cents, past the 64-bit range,
        // shown exactly as 21474836469978525163.53.
        QTest::newRow("beyond any amount") << "9999999999.99"
                                           << "2147483647"
                                           << "21474836469978525163.53" << total;
        // 5000000000 × 2 = 10000000000.0, one cent over 9,999,999,999.99, gets the same refusal.
        QTest::newRow("just past the largest amount") << "5000000000"
                                                      << "2"
                                                      << "10000000000.0" << total;
    }
    // Sets the frame's price and stock, fills the quantity and checks the filled amount and what
    // SUBMIT does with it.
    void filledAmountIsWholeCents() {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, filled);
        QFETCH(QString, stored);
        // A stock of 2147483647 keeps every row's quantity in stock, so only the total can cause a
        // refusal.
        _db->admin("UPDATE opticalInventoryFrame SET price = " + price + ", quantity = 2147483647");
        QDialog *dialog = saleDialogAfterLookup(false);
        QVERIFY(dialog);
        // setText without typing is enough to refill Amount Charged, so the fill follows text
        // changes.
        child<QLineEdit>(dialog, "frameQuantityField")->setText(quantity);
        QCOMPARE(child<QLineEdit>(dialog, "frameAmountField")->text(), filled);
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        if (!stored.front().isDigit()) {
            QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(dialog), stored, 10000);
            QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM opticalTreatmentRecord"), "0");
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("frameSaleDialog"), 10000);
        QCOMPARE(_db->adminValue("SELECT amountcharged FROM opticalTreatmentRecord"), stored);
    }

    // The entry and sale dialogs close on a click outside them, not on one
    // inside; the Date caption stays above the day.
    void entryDialogsCloseOnAClickOutside() {
        // Each entry pairs a dialog's object name with a call that opens it as admin.
        const QList<std::pair<const char *, std::function<void()>>> dialogs{
            {"addRecordDialog", [this] { showAddRecordDialog(_record.get(), context(Department::Dental, true)); }},
            {"frameSaleDialog", [this] { showFrameSaleDialog(_record.get(), context(Department::Optical, true)); }},
            {"lensSaleDialog", [this] { showLensSaleDialog(_record.get(), context(Department::Optical, true)); }},
        };
        for (const auto &[name, open] : dialogs) {
            open();
            QDialog *dialog = shownDialog(name);
            QVERIFY2(dialog, name);
            // The Date caption is checked both by its text and by being visible.
            QCOMPARE(child<QLabel>(dialog, "dateFieldLabel")->text(), QStringLiteral("Date"));
            QVERIFY(child<QLabel>(dialog, "dateFieldLabel")->isVisible());
            // A click inside, on the date field, must leave the dialog open.
            QTest::mouseClick(child<QLineEdit>(dialog, "dateField"), Qt::LeftButton);
            QVERIFY2(shownDialog(name), name);
            // A click on the parent window's corner, outside the dialog, must close it.
            QTest::mouseClick(_record.get(), Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_VERIFY2(!shownDialog(name), name);
        }
    }

    // Cancel keeps what was typed for the next opening; SUBMIT writes the
    // entry, empties the fields and asks the record to reload.
    void addRecordSubmits() {
        // Cancels a partly filled entry, reopens it, is refused once with Paid empty, then submits
        // and checks the stored row, the balance and the emptied drafts.
        showAddRecordDialog(_record.get(), context(Department::Dental, false));
        QDialog *dialog = shownDialog("addRecordDialog");
        QVERIFY(dialog);
        child<QLineEdit>(dialog, "procedureField")->setText("Cleaning");
        child<QLineEdit>(dialog, "chargedField")->setText("1500");
        QTest::mouseClick(child<QPushButton>(dialog, "action_CANCEL"), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog("addRecordDialog"));

        // The second opening shows "Cleaning" because the shared drafts kept it through Cancel.
        showAddRecordDialog(_record.get(), context(Department::Dental, false));
        dialog = shownDialog("addRecordDialog");
        QVERIFY(dialog);
        QCOMPARE(child<QLineEdit>(dialog, "procedureField")->text(), QStringLiteral("Cleaning"));
        // Paid left empty: refused.
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        // Nothing is written and SUBMIT shows again, so the same dialog can be completed.
        QTRY_COMPARE(currentNoticeText(dialog), QStringLiteral("Error, please review your entries."));
        QTRY_VERIFY(child<QPushButton>(dialog, "action_SUBMIT")->isVisible());
        QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM TreatmentRecord"), "0");

        // Charged 1500 less paid 499.88 leaves 1000.12, which is both the entry's subtotal to
        // balance and the patient's balance.
        child<QLineEdit>(dialog, "paidField")->setText("499.88");
        child<QComboBox>(dialog, "branchChoice")->setCurrentText("North");
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("addRecordDialog"), 10000);
        // One reload, for the one save that went through.
        QCOMPARE(_reloads, 1);
        QCOMPARE(_db->admin("SELECT proce, amountpaid, subtotaltobal, branch, dentist FROM TreatmentRecord"),
                 (QList<QList<std::optional<QString>>>{{"Cleaning", "499.88", "1000.12", "North", "Ana Cruz"}}));
        QCOMPARE(_db->adminValue("SELECT balance FROM PatientBalances WHERE PatientID = 1"), "1000.12");
        RecordDrafts *drafts = _drafts.data();
        // A save that went through empties the drafts, so the next opening starts blank.
        QVERIFY(drafts->procedure.isEmpty() && drafts->charged.isEmpty() && drafts->paid.isEmpty());
        QVERIFY(drafts->entryBranch.isEmpty());
    }

    // While its save runs a dialog cannot be closed (Escape, the window's close
    // button); once saved it empties its fields and the record reloads, so a
    // second SUBMIT cannot book the same thing again.
    void noClosingWhileSaving_data() {
        // Each row names the dialog whose save is made to wait.
        QTest::addColumn<QString>("dialogName");
        QTest::newRow("entry") << "addRecordDialog";
        QTest::newRow("frame sale") << "frameSaleDialog";
    }
    // Holds the optical patient's row from a second connection so the save waits, tries to close
    // the dialog during the wait, then releases the lock and checks one save went through.
    void noClosingWhileSaving() {
        QFETCH(QString, dialogName);
        const bool entry = dialogName == QLatin1String("addRecordDialog");
        // Another desk holds the patient, so the save waits.
        MySQLService other(_db->settings());
        auto locked = std::make_shared<bool>(false), release = std::make_shared<bool>(false);
        // Both dialogs are opened with an Optical context, so their saves reach the locked
        // opticalPatientInfo row and wait for it.
        auto holder = other.transaction([locked, release](Transaction &tx) {
            return holdPatient(tx, QStringLiteral("opticalPatientInfo"), locked, release);
        });
        // The save must start only after the lock is held; otherwise it could finish before the
        // close attempts.
        QTRY_VERIFY_WITH_TIMEOUT(*locked, 10000);

        if (entry)
            showAddRecordDialog(_record.get(), context(Department::Optical, false));
        else
            showFrameSaleDialog(_record.get(), context(Department::Optical, false));
        QDialog *dialog = shownDialog(dialogName);
        QVERIFY(dialog);
        child<QComboBox>(dialog, "branchChoice")->setCurrentText("South");
        if (entry) {
            child<QLineEdit>(dialog, "procedureField")->setText("Cleaning");
            child<QLineEdit>(dialog, "chargedField")->setText("100");
            child<QLineEdit>(dialog, "paidField")->setText("0");
        } else {
            child<QLineEdit>(dialog, "frameNumberField")->setText("AB 104");
            child<QLineEdit>(dialog, "frameQuantityField")->setText("1");
        }
        // SUBMIT starts the save that waits on the lock; Escape and close() are both tried while
        // it waits.
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        // Neither way closed the dialog during the save.
        QVERIFY(shownDialog(dialogName));

        *release = true;
        // Waiting for the holder lets its transaction end, which frees the lock and lets the save
        // finish.
        velmora::test::await(std::move(holder));
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog(dialogName), 10000);
        QCOMPARE(_reloads, 1);
        // Exactly one entry: the attempts to close did not stop the save, nor add a second one.
        QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM opticalTreatmentRecord"), "1");
        RecordDrafts *drafts = _drafts.data();
        QVERIFY(drafts->entryBranch.isEmpty());
        // The drafts are emptied once the save is done, so another SUBMIT has nothing to book.
        QVERIFY(drafts->charged.isEmpty() && drafts->frameQuantity.isEmpty());
    }

    // A remembered branch that the patient no longer has is not kept hidden
    // behind "Branch": the entry is refused until a branch is chosen.
    void rememberedBranchNotOfferedStartsAgain() {
        // "East" is not among the context's branch choices.
        _drafts->entryBranch = QStringLiteral("East");
        showAddRecordDialog(_record.get(), context(Department::Dental, false));
        QDialog *dialog = shownDialog("addRecordDialog");
        QVERIFY(dialog);
        // The dropdown shows the placeholder, and the remembered branch is dropped from the drafts
        // instead of staying hidden behind it.
        QCOMPARE(child<QComboBox>(dialog, "branchChoice")->currentText(), QStringLiteral("Branch"));
        QVERIFY(_drafts->entryBranch.isEmpty());
        child<QLineEdit>(dialog, "procedureField")->setText("Cleaning");
        child<QLineEdit>(dialog, "chargedField")->setText("100");
        child<QLineEdit>(dialog, "paidField")->setText("0");
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        // With no branch chosen, SUBMIT is refused and nothing is written.
        QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(dialog), QStringLiteral("Error, please review your entries."),
                                  10000);
        QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM TreatmentRecord"), "0");
    }

    // A branch that already bears the placeholder's name is a branch like any
    // other: the dropdown's first place alone means none chosen.
    void branchNamedLikeThePlaceholderIsChosen() {
        // Adds a real branch named "Branch", with 5 frames stocked there.
        _db->admin("INSERT INTO branches(branch) VALUES('Branch');"
                   "INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch) VALUES"
                   " ('Ray', 'AB 104', 'Full rim', 5, 150, 'Branch')");
        RecordContext c = context(Department::Optical, false);
        // Index 0 is the placeholder and index 2 the real branch of the same name; only the
        // position tells them apart.
        c.branchChoices = {QStringLiteral("Branch"), QStringLiteral("South"), QStringLiteral("Branch")};
        showFrameSaleDialog(_record.get(), c);
        QDialog *dialog = shownDialog("frameSaleDialog");
        QVERIFY(dialog);
        auto *branch = child<QComboBox>(dialog, "branchChoice");
        child<QLineEdit>(dialog, "frameNumberField")->setText("AB 104");
        child<QLineEdit>(dialog, "frameQuantityField")->setText("1");
        // With the placeholder still chosen, SUBMIT is refused as a blank.
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(dialog), QStringLiteral("Please fill up all the blanks."), 10000);

        // Index 2 is the real branch, and the drafts now remember it.
        branch->setCurrentIndex(2);
        QCOMPARE(_drafts->entryBranch, QStringLiteral("Branch"));
        QTest::mouseClick(child<QToolButton>(dialog, "frameSearch"), Qt::LeftButton);
        // A lookup at the real branch finds its 5 frames.
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(dialog, "frameAvailable")->text(), QStringLiteral("Available: 5"),
                                  10000);
        child<QLineEdit>(dialog, "frameQuantityField")->setText("1");
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("frameSaleDialog"), 10000);
        // Only the chosen branch's stock drops, 5 to 4; South keeps 3. ORDER BY branch puts
        // "Branch" before "South".
        QCOMPARE(_db->admin("SELECT branch, quantity FROM opticalInventoryFrame ORDER BY branch"),
                 (QList<QList<std::optional<QString>>>{{"Branch", "4"}, {"South", "3"}}));
        QCOMPARE(_db->adminValue("SELECT branch FROM opticalTreatmentRecord"), "Branch");

        // Remembered, it comes back at its own place, not at the placeholder's.
        _drafts->entryBranch = QStringLiteral("Branch");
        showAddRecordDialog(_record.get(), c);
        dialog = shownDialog("addRecordDialog");
        QVERIFY(dialog);
        QCOMPARE(child<QComboBox>(dialog, "branchChoice")->currentIndex(), 2);
        QCOMPARE(_drafts->entryBranch, QStringLiteral("Branch"));
    }

    // An edit that lost a race shows the stored values and says why; the next
    // Submit starts from them and goes through.
    void patientInfoChangedElsewhere() {
        // Opens Patient Info from the values in `josesInfo`, then changes the row in the database
        // before submitting.
        showPatientInfoDialog(_record.get(), context(Department::Dental, true), josesInfo());
        QDialog *info = shownDialog("patientInfoDialog");
        QVERIFY(info);
        // Changes the mobile number and the type behind the open dialog.
        _db->admin("UPDATE patientinfo SET mobilenumber = '0555', ortho = 'N-O' WHERE PatientID = 1");
        child<QLineEdit>(info, "remarksField")->setText("Sensitive");
        // The submit loses the race: it is refused with the notice below and nothing is written.
        QTest::mouseClick(child<QPushButton>(info, "action_Submit"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            currentNoticeText(info),
            QStringLiteral("This patient was changed elsewhere. The latest values are shown now."), 10000);
        // The dialog now shows the stored values: the new mobile number, and the stored "None"
        // remarks in place of the edit.
        QCOMPARE(child<QLineEdit>(info, "mobileField")->text(), QStringLiteral("0555"));
        QCOMPARE(child<QLineEdit>(info, "remarksField")->text(), QStringLiteral("None"));
        QCOMPARE(_db->adminValue("SELECT remarks FROM patientinfo WHERE PatientID = 1"), "None");
        // The second submit starts from the refreshed values and goes through, keeping the mobile
        // number changed elsewhere.
        child<QLineEdit>(info, "remarksField")->setText("Sensitive");
        QTest::mouseClick(child<QPushButton>(info, "action_Submit"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("patientInfoDialog"), 10000);
        QCOMPARE(_db->adminValue("SELECT CONCAT(mobilenumber, remarks) FROM patientinfo WHERE PatientID = 1"),
                 "0555Sensitive");

        // The type shown from the old load: refused, and the stored type shown.
        showPatientInfoDialog(_record.get(), context(Department::Dental, true), josesInfo());
        info = shownDialog("patientInfoDialog");
        QVERIFY(info);
        // Pressing Change is refused as a lost race and the stored type is shown as Non-Ortho; the
        // row keeps 'N-O'.
        QTest::mouseClick(child<QPushButton>(info, "changeType"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            currentNoticeText(info),
            QStringLiteral("This patient was changed elsewhere. The latest values are shown now."), 10000);
        QCOMPARE(child<QLabel>(info, "typeLine")->text(), QStringLiteral("Type:  Non-Ortho"));
        QCOMPARE(_db->adminValue("SELECT ortho FROM patientinfo WHERE PatientID = 1"), "N-O");
    }

    // A paste longer than a line edit's usual limit is taken whole: saved
    // whole when its column holds it, else refused in words with the field
    // kept, nothing written.
    void patientInfoTakesLongPastesWhole() {
        // Pastes texts longer than QLineEdit's default limit of 32767 characters and checks that
        // each is taken whole.
        showPatientInfoDialog(_record.get(), context(Department::Dental, true), josesInfo());
        QDialog *info = shownDialog("patientInfoDialog");
        QVERIFY(info);
        auto *remarks = child<QLineEdit>(info, "remarksField");
        // Selects all first, so each paste replaces the whole field.
        auto paste = [remarks](const QString &text) {
            QGuiApplication::clipboard()->setText(text);
            remarks->selectAll();
            QTest::keySequence(remarks, QKeySequence::Paste);
        };
        paste(QString(70000, u'7')); // beyond what the column holds
        QCOMPARE(remarks->text().size(), 70000);
        // SUBMIT refuses the 70000-character text with the field's caption in the notice and
        // writes nothing.
        QTest::mouseClick(child<QPushButton>(info, "action_Submit"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(info), QStringLiteral("The text of \"Remarks\" is too long."),
                                  10000);
        // The refusal leaves the pasted text in the field.
        QCOMPARE(remarks->text().size(), 70000);
        QCOMPARE(_db->adminValue("SELECT remarks FROM patientinfo WHERE PatientID = 1"), "None");

        // 40000 characters, also past the default limit, are kept and then stored whole.
        paste(QString(40000, u'4'));
        QCOMPARE(remarks->text().size(), 40000);
        QTest::mouseClick(child<QPushButton>(info, "action_Submit"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("patientInfoDialog"), 10000);
        QCOMPARE(_db->adminValue("SELECT remarks FROM patientinfo WHERE PatientID = 1"), QString(40000, u'4'));
    }

    // The lookup shown belongs to the frame number and branch it was made for.
    void frameLookupFollowsItsKey() {
        // Looks the frame up at South, switches branch, tries to sell at North, then goes back to
        // South and sells.
        showFrameSaleDialog(_record.get(), context(Department::Optical, false));
        QDialog *dialog = shownDialog("frameSaleDialog");
        QVERIFY(dialog);
        child<QComboBox>(dialog, "branchChoice")->setCurrentText("South");
        child<QLineEdit>(dialog, "frameNumberField")->setText("AB 104");
        QTest::mouseClick(child<QToolButton>(dialog, "frameSearch"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(dialog, "frameAvailable")->isVisible(), 10000);
        QCOMPARE(child<QLabel>(dialog, "frameAvailable")->text(), QStringLiteral("Available: 3"));
        // The price is shown with the currency sign and one decimal.
        QCOMPARE(child<QLabel>(dialog, "framePrice")->text(), QStringLiteral("\u20B1 150.0"));
        auto *quantity = child<QLineEdit>(dialog, "frameQuantityField");
        auto *amount = child<QLineEdit>(dialog, "frameAmountField");
        // 2 × 150 = 300, filled in as "300.0".
        quantity->setText("2");
        QCOMPARE(amount->text(), QStringLiteral("300.0"));
        QVERIFY(amount->isVisible());

        // Changing the branch hides the lookup's lines, since they were made for South.
        child<QComboBox>(dialog, "branchChoice")->setCurrentText("North");
        QVERIFY(!amount->isVisible());
        QVERIFY(!child<QLabel>(dialog, "frameAvailable")->isVisible());
        quantity->setText("1");
        // No lookup holds for North: the amount is not refilled from South's price.
        QCOMPARE(amount->text(), QStringLiteral("300.0"));
        // Sold at North, where the frame is not stocked: refused, and nothing written.
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(dialog), QStringLiteral("Frame not found"), 10000);
        // The stock stays at 3 after the refusal.
        QCOMPARE(_db->adminValue("SELECT quantity FROM opticalInventoryFrame"), "3");

        child<QComboBox>(dialog, "branchChoice")->setCurrentText("South");
        // A new lookup at South brings the amount back into view.
        QTest::mouseClick(child<QToolButton>(dialog, "frameSearch"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(amount->isVisible(), 10000);
        quantity->setText("1");
        // The amount is set by hand to 120, below the 150 price.
        amount->setText("120");
        QTest::mouseClick(child<QPushButton>(dialog, "action_SUBMIT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("frameSaleDialog"), 10000);
        // Stock 3 becomes 2, and the balance is the 120 charged.
        QCOMPARE(_db->adminValue("SELECT quantity FROM opticalInventoryFrame"), "2");
        QCOMPARE(_db->adminValue("SELECT balance FROM opticalPatientBalances WHERE PatientID = 1"), "120.00");
        // One reload: the refused sale caused none.
        QCOMPARE(_reloads, 1);
    }

    // A deleted patient's record goes and the patient list shows beside the
    // side menu, through the navigator's route: back to the main screen under
    // the record, or a new one when there is none. Without a route the record
    // stays and tells the outcome itself.
    void deletedPatientShowsTheList_data() {
        // `route` says whether the navigator has a patient-list route, and `mainScreenUnder`
        // whether a main screen is the page under the record.
        QTest::addColumn<bool>("route");
        QTest::addColumn<bool>("mainScreenUnder");
        QTest::newRow("back to the main screen") << true << true;
        QTest::newRow("a new main screen") << true << false;
        QTest::newRow("no route") << false << true;
    }
    // Deletes patient 1 through its dialog and checks where the navigator lands.
    void deletedPatientShowsTheList() {
        QFETCH(bool, route);
        QFETCH(bool, mainScreenUnder);
        // Signs in as a Dental admin; the main screen below depends on a signed-in user.
        velmora::test::signIn("Admin", "Dental", QStringLiteral("1"));
        Navigator nav;
        nav.resize(900, 700);
        // Without this route the record has nowhere to send the list and stays.
        if (route)
            nav.setPatientList(&MainScreen::showPatientList); // as the application sets it
        QPointer<MainScreen> under;
        if (mainScreenUnder)
            nav.push(under = new MainScreen(nullptr, Page::Branches));
        else
            nav.push(new QWidget);
        // A plain widget in the record's place, so only the navigator's stack is checked.
        auto *record = new QWidget;
        // Turns null once the record is deleted, which the last check uses.
        QPointer<QWidget> recordAlive(record);
        nav.push(record);
        nav.show();
        showDeletePatientDialog(record, context(Department::Dental, true));
        QDialog *dialog = shownDialog("deletePatientDialog");
        QVERIFY(dialog);
        QTest::mouseClick(child<QPushButton>(dialog, "action_YES"), Qt::LeftButton);
        // Waits until the patient's row is gone before checking the screens.
        QTRY_COMPARE_WITH_TIMEOUT(_db->adminValue("SELECT COUNT(*) FROM patientinfo"), QStringLiteral("0"), 10000);
        if (!route) {
            // Without a route the record shows the outcome in its own message bar and stays on
            // top.
            QTRY_COMPARE_WITH_TIMEOUT(currentMessageBarText(record), QStringLiteral("Patient deleted."), 10000);
            QCOMPARE(nav.top(), record);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MainScreen *>(nav.top()), 10000);
        auto *main = qobject_cast<MainScreen *>(nav.top());
        // Only the main screen is left: the record is gone, and so is the blank page in the row
        // without a main screen.
        QCOMPARE(nav.count(), 1);
        // The same main screen comes back only in the row where one was under the record;
        // otherwise it is a new one.
        QCOMPARE(main == under, mainScreenUnder);
        QCOMPARE(main->state().selected, Page::AllPatients);
        QVERIFY(main->sideMenu()->isVisible());
        QVERIFY(qobject_cast<AllPatients *>(main->currentPage()));
        QCOMPARE(currentMessageBarText(&nav), QStringLiteral("Patient deleted."));
        // Runs pending deferred deletes, so a record that was only scheduled for deletion is gone
        // before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!recordAlive);
    }

    // The branch editor shows every change in the rows it has: a branch moves
    // from one list to the other, "None" comes and goes, the last branch
    // stays; a patient it cannot read shows the failure, not empty lists.
    void branchEditorShowsEachChange() {
        // Adds and removes the patient's branches step by step and checks the notice, the stored
        // column and the texts shown top-down after each step.
        showPatientBranchesDialog(_record.get(), context(Department::Dental, true), QStringLiteral("José Ñandú"));
        QDialog *dialog = shownDialog("patientBranchesDialog");
        QVERIFY(dialog);
        // Collects the names of row buttons in visible lists that start with `prefix`, with the
        // prefix cut off: "add_North" gives "North".
        auto shownNames = [&dialog](const QString &prefix) {
            QStringList out;
            for (ActionList *list : dialog->findChildren<ActionList *>())
                if (list->isVisibleTo(dialog))
                    for (const ActionListRow &row : list->shownRows())
                        for (const ActionListButton &b : row.buttons)
                            if (b.name.startsWith(prefix))
                                out << b.name.mid(prefix.size());
            return out;
        };
        // Clicks the row button `name` with the mouse; false when no list shows it.
        auto clickButton = [&dialog](const QString &name) {
            for (ActionList *list : dialog->findChildren<ActionList *>())
                for (const ActionListRow &row : list->shownRows())
                    for (const ActionListButton &b : row.buttons)
                        if (b.name == name && list->isVisibleTo(dialog))
                            return clickRowButton(list, row.key, name);
            return false;
        };
        // The texts shown, from the top down.
        auto shownLabels = [&dialog] {
            // Layout requests are posted events, so several rounds of sending them let layouts
            // place rows that have just changed before positions are read.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents(); // the layouts place what changed
            // Gathers the vertical position and text of every visible non-empty label, the notice
            // and title excepted, and of every list row's title.
            QList<QPair<int, QString>> placed;
            for (QLabel *l : dialog->findChildren<QLabel *>())
                if (l->isVisibleTo(dialog) && !l->text().isEmpty() && l->objectName() != QLatin1String("notice") &&
                    l->objectName() != QLatin1String("dialogTitle"))
                    placed.append({l->mapTo(dialog, QPoint(0, 0)).y(), l->text()});
            for (ActionList *list : dialog->findChildren<ActionList *>())
                if (list->isVisibleTo(dialog))
                    for (int row = 0; row < list->shownRows().size(); ++row)
                        placed.append({list->viewport()->mapTo(dialog, list->textRect(row).topLeft()).y(),
                                       list->shownRows().at(row).title});
            // Sorted by height alone; stable_sort keeps items at the same height in the order they
            // were gathered.
            std::stable_sort(placed.begin(), placed.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            QStringList out;
            for (const auto &p : placed)
                out << p.second;
            return out;
        };
        // At the start the patient has Main, and North and South are offered to add.
        QTRY_COMPARE_WITH_TIMEOUT(shownNames("remove_"), QStringList{"Main"}, 10000);
        QCOMPARE(shownNames("add_"), (QStringList{"North", "South"}));
        ActionList *patientRows = rowList(dialog, QStringLiteral("patientBranchRows"));
        QVERIFY(patientRows);
        // Taken from North's row after the first step; a QPersistentModelIndex becomes invalid if
        // its row is removed or the model is reset.
        QPersistentModelIndex northRow;

        // One step: the button clicked, the notice expected, the stored branch column with '/'
        // between branches, and the texts shown from the top down.
        struct Step {
            QString button;
            QString notice;
            QString stored;
            QStringList labels;
        };
        // Adding both offered branches leaves "None" under Available Branches; removing the last
        // one, North, is refused and changes nothing.
        const QList<Step> steps{
            {"add_North",
             "Branch successfully added.",
             "Main/North",
             {"Name:  José Ñandú", "Branches:", "Main", "North", "Available Branches:", "South"}},
            {"add_South",
             "Branch successfully added.",
             "Main/North/South",
             {"Name:  José Ñandú", "Branches:", "Main", "North", "South", "Available Branches:", "None"}},
            {"remove_Main",
             "Branch successfully removed.",
             "North/South",
             {"Name:  José Ñandú", "Branches:", "North", "South", "Available Branches:", "Main"}},
            {"remove_South",
             "Branch successfully removed.",
             "North",
             {"Name:  José Ñandú", "Branches:", "North", "Available Branches:", "Main", "South"}},
            {"remove_North",
             "Cannot empty a patient's branches.",
             "North",
             {"Name:  José Ñandú", "Branches:", "North", "Available Branches:", "Main", "South"}},
        };
        for (const Step &step : steps) {
            // Waits for the previous notice to clear, so the next comparison sees the notice this
            // step causes.
            QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(dialog), QString(), 5000);
            QVERIFY2(clickButton(step.button), qPrintable(step.button));
            QTRY_COMPARE_WITH_TIMEOUT(currentNoticeText(dialog), step.notice, 10000);
            QCOMPARE(_db->adminValue("SELECT branch FROM patientinfo WHERE PatientID = 1"), step.stored);
            QCOMPARE(shownLabels(), step.labels);
            if (!northRow.isValid())
                northRow = patientRows->listModel()->index(rowOf(patientRows, QStringLiteral("North")));
        }
        // Four reloads, one for each step that changed the patient; the refused last step makes
        // none.
        QCOMPARE(_reloads, 4);
        // The lists changed in place: North's row lived through every change.
        QVERIFY(northRow.isValid());
        // The index still points at North, so the rows were updated in place and not rebuilt.
        QCOMPARE(northRow.data(ActionListModel::KeyRole).toString(), QStringLiteral("North"));

        RecordContext gone = context(Department::Dental, true);
        // Patient 99 does not exist, so the branch read fails.
        gone.patientID = 99;
        dialog->close();
        showPatientBranchesDialog(_record.get(), gone, QStringLiteral("Nobody"));
        dialog = shownDialog("patientBranchesDialog");
        QVERIFY(dialog);
        // The failure is shown as an error label and not as empty lists.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<QLabel *>("loadError")->isVisibleTo(dialog), 10000);
        QCOMPARE(dialog->findChild<QLabel *>("loadError")->text(), QStringLiteral("An error has occurred."));
        QCOMPARE(shownNames("add_"), QStringList());
        // "None" is not shown, because nothing could be read that would make the lists empty.
        QVERIFY(!shownLabels().contains(QStringLiteral("None")));
    }

    // Assistive tools read every control of the patient's dialogs by a name:
    // each field by its caption, the branches' add and remove buttons by what
    // they do, and "Copy to Optical" without the blanks that space it.
    void patientDialogsNameTheirControls() {
        // Lists visible buttons, line edits and combo boxes whose accessible name is missing or
        // blank, by object name, and every accessible child of an ActionList with an empty name,
        // by the list's object name followed by the child's index.
        const auto unnamed = [](QWidget *dialog) {
            QStringList out;
            for (QWidget *w : dialog->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(dialog) || !(qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                                                 qobject_cast<QComboBox *>(w)))
                    continue;
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
                if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                    out << w->objectName();
            }
            for (ActionList *list : dialog->findChildren<ActionList *>()) {
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
                for (int i = 0; face && i < face->childCount(); ++i)
                    if (face->child(i)->text(QAccessible::Name).isEmpty())
                        out << list->objectName() + QString::number(i);
            }
            return out;
        };
        showPatientInfoDialog(_record.get(), context(Department::Dental, true), josesInfo());
        QDialog *info = shownDialog("patientInfoDialog");
        QVERIFY(info);
        QCOMPARE(unnamed(info), QStringList());
        // The object name carries the button's text with its three trailing blanks; the accessible
        // name must be the text without them.
        auto *copy = child<QPushButton>(info, "action_Copy to Optical   ");
        QVERIFY(copy);
        QCOMPARE(QAccessible::queryAccessibleInterface(copy)->text(QAccessible::Name), QString("Copy to Optical"));
        info->close();

        showPatientBranchesDialog(_record.get(), context(Department::Dental, true), QStringLiteral("José Ñandú"));
        QDialog *branches = shownDialog("patientBranchesDialog");
        QVERIFY(branches);
        auto *available = child<ActionList>(branches, "availableBranchRows");
        // Waits for the available rows to load, so their buttons exist to be checked.
        QTRY_VERIFY_WITH_TIMEOUT(available && !available->shownRows().isEmpty(), 10000);
        QCOMPARE(unnamed(branches), QStringList());
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(available);
        // The list's second accessible child is an add button, named by what it does.
        QCOMPARE(face->child(1)->role(), QAccessible::Button);
        QCOMPARE(face->child(1)->text(QAccessible::Name), QString("Add branch"));
    }

    // From the back arrow, Tab goes (i), the deletion, the entries, the speed
    // dial and round to the back arrow; each shows a frame from the first Tab
    // on, (i)'s standing out by at least 3:1 from the white header. Without
    // entries the table shows nothing and is no stop.
    void recordTabOrderShowsTheFocus() {
        velmora::test::signIn("Admin", "Dental", QStringLiteral("1"));
        // One entry, so the entries table has something to take the focus.
        _db->admin("INSERT INTO TreatmentRecord(treatmentdate, dentist, proce, amountcharged, amountpaid, PatientID,"
                   " subtotaltobal, branch) VALUES ('2026-01-05', 'Dr Alba', 'Cleaning', 1000, 0, 1, 1000, 'Main')");
        Navigator nav;
        ViewRecord *record = loadedRecord(nav);
        QVERIFY(record);
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        auto *back = child<QToolButton>(record, "backButton");
        auto *info = child<QToolButton>(record, "infoButton");
        QVERIFY(back && info);
        // Events are processed first so the image of the unfocused (i) is taken after it has
        // finished painting.
        QCoreApplication::processEvents();
        const QImage unfocused = info->grab().toImage();
        back->setFocus();
        QStringList order;
        // Tabs at most six times and stops once the focus is back on the back arrow; "-" stands
        // for no focused widget.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *at = QApplication::focusWidget();
            order << (at ? at->objectName() : QString("-"));
            if (at == info) {
                const QImage framed = info->grab().toImage();
                // The focused (i) must look different from its unfocused image.
                QVERIFY(framed != unfocused);
                const int mid = framed.height() / 2;
                // On the middle row, the pixel in column 3 must contrast by at least 3:1 with
                // those in columns 1 and 6.
                QVERIFY(contrastRatio(framed.pixelColor(3, mid), framed.pixelColor(1, mid)) >= 3.0);
                QVERIFY(contrastRatio(framed.pixelColor(3, mid), framed.pixelColor(6, mid)) >= 3.0);
            }
            if (at == back)
                break;
        }
        QCOMPARE(order, (QStringList{"infoButton", "deleteButton", "entriesTable", "actionButton", "backButton"}));

        // Removes the entry from the database and from the record's state, and signals the change,
        // so the view updates without reloading.
        _db->admin("DELETE FROM TreatmentRecord");
        record->state()->entries.clear();
        emit record->state()->changed();
        back->setFocus();
        order.clear();
        // Stops at the back arrow or after five Tabs, so a focus that never returns still ends the
        // loop.
        for (int i = 0; i < 5 && (order.isEmpty() || order.last() != "backButton"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        // Without entries the table is skipped.
        QCOMPARE(order, (QStringList{"infoButton", "deleteButton", "actionButton", "backButton"}));
    }

    // The real record's buttons open the dialogs with the record's values.
    // Over the record, each dialog holds the keyboard: it takes the focus when
    // it opens, Tab stays in it, the keys of the record's window (where the back
    // arrow held the focus) press neither the back arrow nor (i), and Escape
    // closes it at once.
    void recordDialogsHoldTheKeyboard() {
        // Opens each of the record's dialogs from a focused back arrow and checks that focus, Tab,
        // keys sent to the record's window and Escape all behave as the dialog requires.
        velmora::test::signIn("Admin", "Dental", QStringLiteral("1"));
        Navigator nav;
        ViewRecord *record = loadedRecord(nav);
        QVERIFY(record);
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        auto *back = child<QToolButton>(record, "backButton");
        QVERIFY(back);

        // The speed dial opens with Space and folds again with Escape.
        auto *dial = child<QToolButton>(record, "actionButton");
        dial->setFocus();
        // Space on the focused speed dial opens it and shows its actions.
        QTest::keyClick(dial, Qt::Key_Space);
        QVERIFY(child<QToolButton>(record, "action_addRecord")->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Tab moves into the opened dial, and Escape there folds it and gives the focus back to
        // the dial.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!child<QToolButton>(record, "action_addRecord")->isVisible());
        QVERIFY(!record->state()->isDialOpen);
        QCOMPARE(QApplication::focusWidget(), dial);

        // Most dialogs get the record's own context; the two sale dialogs get the fixture's
        // Optical context.
        const QList<std::pair<const char *, std::function<void()>>> dialogs{
            {"addRecordDialog", [&] { showAddRecordDialog(record, recordContextOf(*record)); }},
            {"frameSaleDialog", [&] { showFrameSaleDialog(record, context(Department::Optical, true)); }},
            {"lensSaleDialog", [&] { showLensSaleDialog(record, context(Department::Optical, true)); }},
            {"deletePatientDialog", [&] { showDeletePatientDialog(record, recordContextOf(*record)); }},
            {"deleteEntryDialog", [&] { showDeleteEntryDialog(record, recordContextOf(*record), "1"); }},
            {"patientInfoDialog",
             [&] { showPatientInfoDialog(record, recordContextOf(*record), patientInfoOf(*record->state())); }},
            {"patientBranchesDialog", [&] { showPatientBranchesDialog(record, recordContextOf(*record), "José"); }},
        };
        for (const auto &[name, open] : dialogs) {
            // The navigator is activated again each round, since the previous dialog took the
            // activation.
            nav.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &nav);
            // The back arrow holds the focus, so a stray Space reaching the record would press it.
            back->setFocus();
            open();
            QDialog *dialog = shownDialog(name);
            QVERIFY2(dialog, name);
            QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog, name);
            QCOMPARE(QApplication::activeWindow(), dialog);
            // Twelve Tabs must all leave the focus inside the dialog.
            for (int i = 0; i < 12; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY2(QApplication::focusWidget()->window() == dialog, name);
            }
            // Keys behind go to the dialog: with the dialog itself focused,
            // Space presses nothing there either.
            dialog->setFocus();
            // Space is sent to the navigator's window handle, the record's window behind the
            // dialog.
            for (int i = 0; i < 2; ++i)
                QTest::keyClick(nav.windowHandle(), Qt::Key_Space);
            QCoreApplication::processEvents();
            // The record is still on top, so the back arrow was not pressed.
            QVERIFY2(nav.top() == record, name);
            QVERIFY2(shownDialog(name), name);
            // No Patient Info opened from the Spaces, so (i) was not pressed either.
            if (QString(name) != "patientInfoDialog")
                QVERIFY2(!shownDialog("patientInfoDialog"), name);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Checked without waiting: Escape closes the dialog at once.
            QVERIFY2(!shownDialog(name), name);
            // Deletes each closed dialog before the next is opened.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Patient Info opens on its first field, not on the type's "Change" that a
    // Space would press (and store); the copy question opens on "No". Tab
    // reaches "Change", whose focus is drawn by at least 3:1 on the dark
    // dialog, and a Space at the opening of either dialog changes nothing.
    void recordDialogsOpenWhereNothingChanges() {
        velmora::test::signIn("Admin", "Dental", QStringLiteral("1"));
        Navigator nav;
        ViewRecord *record = loadedRecord(nav);
        QVERIFY(record);
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        // The stored type, compared at the end to show that a Space changed nothing.
        const QString type = _db->adminValue("SELECT ortho FROM patientinfo WHERE PatientID = 1");

        showPatientInfoDialog(record, recordContextOf(*record), patientInfoOf(*record->state()));
        QDialog *info = shownDialog("patientInfoDialog");
        QVERIFY(info);
        // The first field takes the focus, not Change.
        QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(info, "mobileField"));
        auto *change = child<QPushButton>(info, "changeType");
        QVERIFY(change);
        // A keyboard reason, as a Shift+Tab would give, instead of setFocus's default
        // OtherFocusReason.
        change->setFocus(Qt::BacktabFocusReason);
        const QImage shot = info->grab().toImage();
        // The left edge of Change at half its height, in the dialog's coordinates, since the whole
        // dialog is grabbed.
        const QPoint at = change->mapTo(info, QPoint(0, change->height() / 2));
        // Column 3 from Change's edge against column 6 must reach 3:1; on failure the colour's
        // name is printed.
        QVERIFY2(contrastRatio(shot.pixelColor(at + QPoint(3, 0)), shot.pixelColor(at + QPoint(6, 0))) >= 3.0,
                 qPrintable(shot.pixelColor(at + QPoint(3, 0)).name()));
        child<QLineEdit>(info, "mobileField")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!shownDialog("patientInfoDialog"));

        showPatientInfoDialog(record, recordContextOf(*record), patientInfoOf(*record->state()));
        info = shownDialog("patientInfoDialog");
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == info);
        // Space at the opening goes to the first field, which stores nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCoreApplication::processEvents();
        QVERIFY(shownDialog("patientInfoDialog"));
        // The stored type is unchanged.
        QCOMPARE(_db->adminValue("SELECT ortho FROM patientinfo WHERE PatientID = 1"), type);
        info->close();
        QTRY_VERIFY(!shownDialog("patientInfoDialog"));

        // Counts optical patients before the copy question, to show afterwards that No copied
        // nothing.
        const qint64 opticalBefore = _db->adminValue("SELECT COUNT(*) FROM opticalPatientInfo").toLongLong();
        showCopyPatientDialog(record, recordContextOf(*record), record->state()->patient);
        QDialog *copy = shownDialog("copyPatientDialog");
        QVERIFY(copy);
        // The copy question opens with the focus on No.
        QTRY_COMPARE(QApplication::focusWidget(), child<QPushButton>(copy, "action_No"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Space presses No: the question closes and the optical patient count is unchanged.
        QTRY_VERIFY(!shownDialog("copyPatientDialog"));
        QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM opticalPatientInfo").toLongLong(), opticalBefore);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens Patient Info from (i), saves a new mobile number, then opens the entry dialog from the
    // speed dial.
    void theRecordOpensItsDialogs() {
        velmora::test::signIn("Admin", "Dental", QStringLiteral("1"));
        Navigator nav;
        ViewRecord *record = loadedRecord(nav);
        QVERIFY(record);

        QTest::mouseClick(child<QToolButton>(record, "infoButton"), Qt::LeftButton);
        QDialog *info = shownDialog("patientInfoDialog");
        QVERIFY(info);
        // The dialog shows the number the record loaded from the seeded row.
        QCOMPARE(child<QLineEdit>(info, "mobileField")->text(), QStringLiteral("0917"));
        QVERIFY(info->findChild<QPushButton *>("action_Copy to Optical   "));
        child<QLineEdit>(info, "mobileField")->setText("0999");
        QTest::mouseClick(child<QPushButton>(info, "action_Submit"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog("patientInfoDialog"), 10000);
        // The edit is saved to the row.
        QCOMPARE(_db->adminValue("SELECT mobilenumber FROM patientinfo WHERE PatientID = 1"), "0999");
        // NULL columns that were not edited stay NULL.
        QCOMPARE(_db->admin("SELECT telephonenumber FROM patientinfo WHERE PatientID = 1"),
                 (QList<QList<std::optional<QString>>>{{std::nullopt}}));
        // The record's own state follows the save.
        QTRY_COMPARE_WITH_TIMEOUT(ViewRecordState::shown(record->state()->patient.mobile), QStringLiteral("0999"),
                                  10000);

        QTest::mouseClick(child<QToolButton>(record, "actionButton"), Qt::LeftButton);
        // The entry dialog is reached through the speed dial's action.
        QTest::mouseClick(child<QToolButton>(record, "action_addRecord"), Qt::LeftButton);
        QDialog *add = shownDialog("addRecordDialog");
        QVERIFY(add);
        // The record's context offers only the patient's own branch, unlike the fixture's three
        // choices.
        QCOMPARE(child<QComboBox>(add, "branchChoice")->count(), 2); // "Branch" and "Main"
        add->close();
    }
};

// QTEST_MAIN builds the application object and runs every private slot as a test, with init before
// and cleanup after each test function and each data row.
QTEST_MAIN(TestRecordDialogs)
#include "test_record_dialogs.moc"
