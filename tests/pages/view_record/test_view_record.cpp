// The patient record against the real database, on offscreen widgets.
#include "app/pages/view_record/dental_forms/dental_chart.h"
#include "app/pages/view_record/dental_forms/medical_history.h"
#include "app/pages/view_record/image_paint/image_paint.h"
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/drawing/image_painter.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/message_bar.h"
#include "engine/infra/drive_client.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/settings.h"
#include "engine/model/amounts.h"
#include "engine/model/patient_tables.h"
#include "engine/pages/view_record/image_paint/image_paint_state.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/fake_drive.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/presses.h"
#include "tests/support/sign_in.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace velmora;
using velmora::test::shownDialog;
using velmora::test::signIn;
using velmora::test::TestDatabase;

namespace {

// One patient of each department with three entries, newest first:
//   2026-01-05 14:30:00 Filling (no branch), 2026-01-05 Cleaning, 2025-12-01 09:00:00 Checkup.
// Only dental patient 1 has a balance row; dental patient 2 has nothing.
void seed(const TestDatabase &db) {
    // Subtotals add up to each balance row: dental 1000 + 0 + 250.5 = 1250.50, optical 1000 + 0 +
    // 500 = 1500.00. The first dental patient's branch 'Main/North' holds two branches, and the
    // accented, emoji name checks text survives the database round trip. The second dental
    // patient's ortho 'X' is the unknown value shown as "Non-Ortho".
    db.admin(QStringLiteral(
        "INSERT INTO branches(branch) VALUES('Main'),('North'),('South');"
        "INSERT INTO patientinfo(name, nickname, sex, birthdate, age, nationality, occupation, homeaddress,"
        " mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, ortho, branch)"
        " VALUES('José Ñandú 😀', 'Pepe', 'Male', '1986-03-10', 40, 'Filipino', NULL, '12 Rizal St', '0917', NULL,"
        " 'jose@example.com', 'None', 'None', 'None', 'O', 'Main/North'),"
        " ('Ana Reyes', 'Ann', 'Female', '2000-01-01', 26, 'Filipino', NULL, 'x', '0918', '', '', 'None', 'None',"
        " 'None', 'X', 'Main');"
        "INSERT INTO TreatmentRecord(treatmentdate, dentist, proce, amountcharged, amountpaid, PatientID,"
        " subtotaltobal, branch) VALUES"
        " ('2026-01-05', 'Dr Alba', 'Cleaning', 1000, 0, 1, 1000, 'Main'),"
        " ('2025-12-01 09:00:00', 'Dr Alba', 'Checkup', 0, 0, 1, 0, 'North'),"
        " ('2026-01-05 14:30:00', 'Dr Bo', 'Filling', 500, 249.5, 1, 250.5, NULL);"
        "INSERT INTO PatientBalances(PatientID, balance) VALUES(1, 1250.50);"
        "INSERT INTO opticalPatientInfo(name, nickname, sex, birthdate, age, nationality, occupation, homeaddress,"
        " mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, branch)"
        " VALUES('Lea Optica', 'Lea', 'Female', '1986-03-10', 40, 'Filipino', NULL, 'y', '0919', '', '', 'None',"
        " 'None', 'None', 'South');"
        "INSERT INTO opticalTreatmentRecord(treatmentdate, optometrist, proce, amountcharged, amountpaid, PatientID,"
        " subtotaltobal, branch) VALUES"
        " ('2026-01-05', 'Op Cy', 'Buy frame: 1 FR 01', 1000, 0, 1, 1000, 'South'),"
        " ('2025-12-01 09:00:00', 'Op Cy', 'Eye test', 0, 0, 1, 0, 'South'),"
        " ('2026-01-05 14:30:00', 'Op Di', 'Buy lens: 1, Grade: -0.25 Dsph = -0.00 Dcyl Type: Single Vision"
        " Blue, Photochromic', 500, 0, 1, 500, NULL);"
        "INSERT INTO opticalPatientBalances(PatientID, balance) VALUES(1, 1500.00);"));
}

// Reads the display-role text of column c in every model row, so the comparisons see the same
// strings the table draws.
QStringList column(QTableView *table, int c) {
    QStringList out;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        out << table->model()->index(r, c).data().toString();
    return out;
}

} // namespace

// Runs ViewRecord against the seeded database on offscreen widgets: loading, layout,
// role-dependent controls, keyboard use, the action dial and forms dialog, load failures, and
// reloads that overlap or race another connection's changes.
class TestViewRecord : public QObject {
    Q_OBJECT

    velmora::test::PreferencesSandbox _prefs;
    std::unique_ptr<TestDatabase> _db; // one for the run; every case starts from the same rows
    // Rebuilt by each open call and reset in cleanup, so no page outlives its test.
    std::unique_ptr<Navigator> _nav;
    // A QPointer, so it reads null once the navigator deletes the record.
    QPointer<ViewRecord> _record;

    // Opens the record over a base page, the way the patient lists do, and
    // waits for its first load.
    ViewRecord *open(std::optional<QString> department = std::nullopt) {
        _nav = std::make_unique<Navigator>();
        _nav->resize(900, 750);
        _nav->push(new QWidget);
        _nav->show();
        _record = new ViewRecord(nullptr, department);
        _nav->push(_record);
        // QTRY_VERIFY returns on failure and needs a void function, hence the immediately invoked
        // lambda inside this pointer-returning method.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!_record->state()->isLoading, 15000); }();
        // The branches follow a successful first load and rebuild once more.
        if (!_record->state()->loadFailed)
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!_record->state()->allBranches.isEmpty(), 15000); }();
        // Widgets replaced by the rebuild are deleted later; flushing here keeps findChild from
        // finding an old copy.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return _record;
    }

private slots:
    // The database is created once; init restores its rows before every test.
    void initTestCase() { _db = velmora::test::useTestDatabase(QStringLiteral("record")); }
    // The AUTO_INCREMENT resets make the seeded patients IDs 1 and 2 again in every test, which
    // signIn's "1" and "2" rely on. TreatmentRecord IDs are not reset, so tests read them back
    // with a query instead of assuming a number.
    void init() {
        _db->admin(QStringLiteral("DELETE FROM branches; ALTER TABLE branches AUTO_INCREMENT = 1;"
                                  "DELETE FROM patientinfo; ALTER TABLE patientinfo AUTO_INCREMENT = 1;"
                                  "DELETE FROM opticalPatientInfo; ALTER TABLE opticalPatientInfo AUTO_INCREMENT = 1;"
                                  "DELETE FROM TreatmentRecord; DELETE FROM opticalTreatmentRecord;"
                                  "DELETE FROM PatientBalances; DELETE FROM opticalPatientBalances;"));
        seed(*_db);
    }
    void cleanupTestCase() { _db.reset(); }
    // Also undoes the shared drive client and the fixed clock that formsDialog and loadsThePatient
    // install, and closes dialogs left open by a failed check.
    void cleanup() {
        _nav.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        velmora::test::closeAllDialogs();
        drive::DriveClient::setShared(nullptr);
        patient_tables::setClock({});
    }

    // Header, balance, entries newest first, "N/A" for a missing branch, the
    // encoder column of the department, and the patient's values as stored.
    void loadsThePatient_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QStringList>("procedures");
        QTest::addColumn<QStringList>("encoders");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("branches");
        // The dental patient's single branch value 'Main/North' is expected split into two
        // entries; the optical patient has no ortho type, so its type is empty.
        QTest::newRow("dental") << "Dental" << QString::fromUtf8("José Ñandú 😀") << "Balance: 1250.50"
                                << QStringList{"Filling", "Cleaning", "Checkup"}
                                << QStringList{"Dr Bo", "Dr Alba", "Dr Alba"} << "Ortho"
                                << QStringList{"Main", "North"};
        QTest::newRow("optical") << "Optical"
                                 << "Lea Optica"
                                 << "Balance: 1500.00"
                                 << QStringList{"Buy lens: 1, Grade: -0.25 Dsph = -0.00 Dcyl Type: Single Vision Blue, "
                                                "Photochromic",
                                                "Buy frame: 1 FR 01", "Eye test"}
                                 << QStringList{"Op Di", "Op Cy", "Op Cy"} << "" << QStringList{"South"};
    }
    void loadsThePatient() {
        QFETCH(QString, department);
        QFETCH(QString, name);
        QFETCH(QString, balance);
        QFETCH(QStringList, procedures);
        QFETCH(QStringList, encoders);
        QFETCH(QString, type);
        QFETCH(QStringList, branches);
        // Nine days before the 40th birthday: whole days / 365 already gives 40.
        patient_tables::setClock([] { return QDateTime(QDate(2026, 3, 1), QTime(12, 0)); });
        signIn(QStringLiteral("Receptionist"), department, QStringLiteral("1"));

        ViewRecord *record = open();
        ViewRecordState *s = record->state();
        QVERIFY(!s->loadFailed);
        // The name label is compared through its fullText property, not its drawn text.
        QCOMPARE(record->findChild<QLabel *>("pxName")->property("fullText").toString(), name);
        QCOMPARE(record->findChild<QLabel *>("balanceText")->text(), balance);

        auto *table = record->findChild<QTableView *>("entriesTable");
        QVERIFY(table);
        QStringList headers;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            headers << table->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Date", "Procedure", "Charged", "Paid", "Encoder", "Branch"}));
        // A date stored without a time reads back with 00:00:00. The two same-day entries sort by
        // time, so Filling at 14:30 comes before Cleaning at midnight.
        QCOMPARE(column(table, 0), (QStringList{"2026-01-05 14:30:00", "2026-01-05 00:00:00", "2025-12-01 09:00:00"}));
        QCOMPARE(column(table, 1), procedures);
        QCOMPARE(column(table, 4), encoders);
        // Filling, the newest row, has a NULL branch and shows "N/A"; the next row has a real
        // branch and must not.
        QCOMPARE(column(table, 5).first(), QStringLiteral("N/A"));
        QVERIFY(column(table, 5).at(1) != QStringLiteral("N/A"));
        for (int r = 0; r < table->model()->rowCount(); ++r)
            QVERIFY(table->rowHeight(r) >= 80);

        QCOMPARE(s->pxType, type);
        QCOMPARE(s->pxBranches, branches);
        // The stored birthdate is shown as abbreviated month, day and year.
        QCOMPARE(s->pxBirthdate, QStringLiteral("Mar 10, 1986"));
        QCOMPARE(s->pxAgeText, QStringLiteral("40"));
        // NULL stays absent for whoever writes the values back.
        QVERIFY(!s->patient.occupation.has_value());
        // param turns an absent value into a null variant for writing back, while shown gives the
        // text "null" for display.
        QVERIFY(ViewRecordState::param(s->patient.occupation).isNull());
        QCOMPARE(ViewRecordState::shown(s->patient.occupation), QStringLiteral("null"));
        QVERIFY(!s->entries.first().branch.has_value());

        QCOMPARE(s->allBranches, (QStringList{"Main", "North", "South"}));
        // The patient's own branches come after a leading "Branch" entry.
        QCOMPARE(s->branchChoices, QStringList{"Branch"} + branches);
    }

    // At the window sizes staff use, the last row scrolls clear of the action
    // button floating over the table, and the largest amount shows whole.
    void lastRowClearAndAmountsWhole_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("825x750, beside nothing") << QSize(825, 750);
        QTest::newRow("1024x700") << QSize(1024, 700);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }
    // Twelve extra entries carry the largest amount in both money columns, so with the three
    // seeded rows the table has 15. The first arg puts a comma before every row but the first,
    // keeping the VALUES list valid; the second fills days 10 to 21 of one month.
    void lastRowClearAndAmountsWhole() {
        QFETCH(QSize, window);
        QString rows;
        for (int i = 0; i < 12; ++i)
            rows += QStringLiteral("%1('2025-11-%2', 'Dr Alba', 'Visit', 9999999999.99, 9999999999.99, 1, 0, 'North')")
                        .arg(i ? QStringLiteral(",") : QString())
                        .arg(i + 10);
        _db->admin("INSERT INTO TreatmentRecord(treatmentdate, dentist, proce, amountcharged, amountpaid, PatientID,"
                   " subtotaltobal, branch) VALUES" +
                   rows);
        signIn(QStringLiteral("Receptionist"), QStringLiteral("Dental"), QStringLiteral("1"));
        ViewRecord *record = open();
        // Resized after the first load so the layout is redone at the size under test;
        // QTRY_COMPARE waits for the record to take the whole window.
        _nav->resize(window);
        QTRY_COMPARE(record->size(), window);
        auto *table = record->findChild<QTableView *>("entriesTable");
        auto *action = record->findChild<QToolButton *>("actionButton");
        QVERIFY(table && action);
        QTRY_VERIFY(table->model()->rowCount() == 15);
        // Processing events after scrolling lets visualRect report the scrolled position of the
        // last row.
        table->scrollToBottom();
        QCoreApplication::processEvents();
        const int last = table->model()->rowCount() - 1;
        const QRect branch = table->visualRect(table->model()->index(last, 5));
        // The cell's rectangle is in viewport coordinates and the button's in its own, so both are
        // mapped to the record before testing overlap.
        const QRect onRecord(table->viewport()->mapTo(record, branch.topLeft()), branch.size());
        const QRect button(action->mapTo(record, QPoint(0, 0)), action->size());
        QVERIFY2(!onRecord.intersects(button),
                 qPrintable(QStringLiteral("the last row's branch lies under the button")));
        // The delegate's size hint for the last row's Charged and Paid cells, columns 2 and 3, is
        // the width their text needs unelided.
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        auto textWidth = [&](int c) {
            const QModelIndex cell = table->model()->index(last, c);
            return table->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
        };
        for (int c : {2, 3}) // as wide as the cells' own text asks: nothing elided
            QVERIFY2(table->columnWidth(c) >= textWidth(c),
                     qPrintable(QStringLiteral("column %1 is %2 wide, its text %3")
                                    .arg(c)
                                    .arg(table->columnWidth(c))
                                    .arg(textWidth(c))));
    }

    // No entries: no balance row, "None"; an unknown ortho value is "Non-Ortho".
    void patientWithoutEntries() {
        // Patient 2 has no treatment or balance rows and the unknown ortho value.
        signIn(QStringLiteral("Doctor"), QStringLiteral("Dental"), QStringLiteral("2"));
        ViewRecord *record = open();
        QCOMPARE(record->findChild<QLabel *>("balanceText")->text(), QStringLiteral("Balance: None"));
        QCOMPARE(record->findChild<QTableView *>("entriesTable")->model()->rowCount(), 0);
        QCOMPARE(record->state()->pxType, QStringLiteral("Non-Ortho"));
    }

    // What an administrator and a receptionist get, with and without the
    // department of the day's sales list.
    void controlsByRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withDepartment");
        QTest::addColumn<bool>("admin");
        QTest::newRow("admin") << "Admin" << false << true;
        QTest::newRow("receptionist") << "Receptionist" << false << false;
        QTest::newRow("admin, from the day's sales") << "Admin" << true << true;
        QTest::newRow("receptionist, from the day's sales") << "Receptionist" << true << false;
    }
    // Info shows for every role, Delete only for admins, and the action button only when the
    // record is opened without a department.
    void controlsByRole() {
        QFETCH(QString, role);
        QFETCH(bool, withDepartment);
        QFETCH(bool, admin);
        const TestDatabase &db = *_db;
        signIn(role, QStringLiteral("Dental"), QStringLiteral("1"));
        ViewRecord *record = open(withDepartment ? std::optional<QString>("Dental") : std::nullopt);

        QVERIFY(record->findChild<QToolButton *>("infoButton")->isVisible());
        auto *del = record->findChild<QToolButton *>("deleteButton");
        QCOMPARE(del != nullptr && del->isVisible(), admin);
        auto *action = record->findChild<QToolButton *>("actionButton");
        QVERIFY(action);
        QCOMPARE(action->isVisible(), !withDepartment);

        // A long press on the second row ("Cleaning").
        auto *table = record->findChild<QTableView *>("entriesTable");
        // Row 1 is Cleaning once entries sort newest first; column 2 is its Charged cell.
        const QPoint at = table->visualRect(table->model()->index(1, 2)).center();
        QVERIFY(velmora::test::holdPress(table->viewport(), at));
        ViewRecordState *s = record->state();
        // Only an admin's long press opens the delete dialog and fills the selection; for a
        // receptionist every selected field stays empty.
        QCOMPARE(velmora::test::openDialogs("deleteEntryDialog").size(), admin ? 1 : 0);
        QCOMPARE(s->selProce, admin ? QStringLiteral("Cleaning") : QString());
        // The subtotal of 1000 is kept with two decimals as "1000.00".
        QCOMPARE(s->selSubtotal, admin ? QStringLiteral("1000.00") : QString());
        QCOMPARE(s->selEntryBranch, admin ? std::optional<QString>("Main") : std::nullopt);
        // TreatmentID is read back from the database because init does not reset that table's
        // counter.
        if (admin)
            QCOMPARE(s->selTreatmentID,
                     db.adminValue("SELECT TreatmentID FROM TreatmentRecord WHERE proce = 'Cleaning'"));

        // A short tap is no long press: its release ends the hold.
        velmora::test::closeAllDialogs();
        // The click presses and releases at the same point; the release must stop the hold timer
        // before it fires.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!velmora::test::longPressTimer(table->viewport())->isActive());
        QVERIFY(!shownDialog("deleteEntryDialog"));

        // From the keyboard: the table takes the focus, the arrows choose the
        // row and Delete stands for the long press.
        QCOMPARE(table->focusPolicy(), Qt::StrongFocus);
        table->setFocus(Qt::TabFocusReason);
        // Ctrl+Home goes to row 0 and Down to row 1, the Cleaning entry, the same row as the long
        // press above.
        QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(velmora::test::openDialogs("deleteEntryDialog").size(), admin ? 1 : 0);
        QCOMPARE(s->selProce, admin ? QStringLiteral("Cleaning") : QString());
        velmora::test::closeAllDialogs();
    }

    // The keyboard alone: Enter opens the dial, Tab reaches its first action,
    // Space opens that dialog; once the dialog closes the focus is back on the
    // dial's round button (not on the back arrow, where a Space would leave).
    // Escape folds an open dial wherever the focus is in the record.
    void keyboardComesBackToTheDial() {
        signIn(QStringLiteral("Doctor"), QStringLiteral("Dental"), QStringLiteral("1"));
        ViewRecord *record = open();
        // The window must be active for key events to move focus and for the dialog to become the
        // active window below.
        _nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_nav.get()));
        auto *main = record->findChild<QToolButton *>("actionButton");
        main->setFocus(Qt::TabFocusReason);
        QTest::keyClick(main, Qt::Key_Return);
        QVERIFY(record->state()->isDialOpen);
        // Tab from the opened dial reaches the first action's label, addRecord.
        QTest::keyClick(main, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("actionLabel_addRecord"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QPointer<QDialog> dialog = shownDialog("addRecordDialog");
        QVERIFY(dialog);
        // Escape is sent only once the dialog is the active window, so the key goes to the dialog.
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The dialog may be deleted or only hidden after Escape; the QPointer covers both.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), main);

        // Space on the round button reopens the dial, as Return did.
        QTest::keyClick(main, Qt::Key_Space);
        QVERIFY(record->state()->isDialOpen);
        auto *table = record->findChild<QTableView *>("entriesTable");
        // Focus moves to the table so that Escape is checked from outside the dial itself.
        table->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(table, Qt::Key_Escape);
        QVERIFY(!record->state()->isDialOpen);
        QVERIFY(!record->findChild<QToolButton *>("action_addRecord")->isVisible());
        QCOMPARE(_nav->top(), record); // Escape folded the dial and left nothing
    }

    // The action button's entries per department, each opening its screen 250 ms
    // after the choice, with the patient's values.
    void actionButtonEntries() {
        // A Doctor in Dental gets the five dental actions, each visible and enabled, and none of
        // the optical ones.
        signIn(QStringLiteral("Doctor"), QStringLiteral("Dental"), QStringLiteral("1"));
        ViewRecord *record = open();
        auto *main = record->findChild<QToolButton *>("actionButton");
        QVERIFY(!record->findChild<QToolButton *>("action_dentalChart")->isVisible());
        QTest::mouseClick(main, Qt::LeftButton);
        QVERIFY(record->state()->isDialOpen);
        const QStringList keys{"addRecord", "dentalChart", "medicalHistory", "informedConsent", "contractsAndForms"};
        for (const QString &key : keys)
            QVERIFY2(record->findChild<QToolButton *>("action_" + key)->isVisible(), qPrintable(key));
        for (const QString &key : keys)
            QVERIFY2(record->findChild<QToolButton *>("action_" + key)->isEnabled(), qPrintable(key));
        QVERIFY(!record->findChild<QToolButton *>("action_lens"));

        QTest::mouseClick(record->findChild<QToolButton *>("action_dentalChart"), Qt::LeftButton);
        QVERIFY(!record->state()->isDialOpen);
        QVERIFY(!record->findChild<QToolButton *>("action_dentalChart")->isVisible());
        QCOMPARE(_nav->top(), record); // not yet: the chart opens once the dial has closed
        // The chart opens up to 2 seconds later, once the dial has folded.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DentalChart *>(_nav->top()), 2000);
        auto *chart = qobject_cast<DentalChart *>(_nav->top());
        QCOMPARE(chart->pxName(), QString::fromUtf8("José Ñandú 😀"));
        QCOMPARE(chart->state()->pxID(), 1);
        // Popping the chart brings the record back before the next action is tried.
        _nav->pop();

        QTest::mouseClick(main, Qt::LeftButton);
        QTest::mouseClick(record->findChild<QToolButton *>("action_medicalHistory"), Qt::LeftButton);
        QCOMPARE(_nav->top(), record);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MedicalHistory *>(_nav->top()), 2000);
        // Every checked field comes from the seeded patient row; isAdmin is false because the user
        // signed in as Doctor.
        const MedicalHistoryState::Patient &p = qobject_cast<MedicalHistory *>(_nav->top())->state()->patient();
        QCOMPARE(p.pxID, 1);
        QCOMPARE(p.pxName, QString::fromUtf8("José Ñandú 😀"));
        QCOMPARE(p.pxSex, QStringLiteral("Male"));
        QCOMPARE(p.pxEmail, QStringLiteral("jose@example.com"));
        QCOMPARE(p.isAdmin, false);
    }

    void opticalActionEntries() {
        // An Admin in Optical gets the five optical actions and not the dental addRecord.
        signIn(QStringLiteral("Admin"), QStringLiteral("Optical"), QStringLiteral("1"));
        ViewRecord *record = open();
        QTest::mouseClick(record->findChild<QToolButton *>("actionButton"), Qt::LeftButton);
        for (const QString &key : {"warranty", "replacement", "lens", "frame", "opticalAdd"})
            QVERIFY2(record->findChild<QToolButton *>(QStringLiteral("action_") + key)->isVisible(), qPrintable(key));
        // opticalAdd has a button but no label; lens has a label reading "Lens".
        QVERIFY(!record->findChild<QPushButton *>("actionLabel_opticalAdd"));
        QCOMPARE(record->findChild<QPushButton *>("actionLabel_lens")->text(), QStringLiteral("Lens"));
        QVERIFY(!record->findChild<QToolButton *>("action_addRecord"));
    }

    // "Contracts and Forms": nine buttons; a form opens at once with the
    // patient's values; the treatment-plan pad's upload shows its message.
    void formsDialog() {
        // The fixed clock makes the patient 40, the age the surgery form must receive.
        patient_tables::setClock([] { return QDateTime(QDate(2026, 3, 1), QTime(12, 0)); });
        signIn(QStringLiteral("Doctor"), QStringLiteral("Dental"), QStringLiteral("1"));
        ViewRecord *record = open();
        QTest::mouseClick(record->findChild<QToolButton *>("actionButton"), Qt::LeftButton);
        QTest::mouseClick(record->findChild<QToolButton *>("action_contractsAndForms"), Qt::LeftButton);
        // Right after the click the dialog is not yet shown; it appears once the dial has closed.
        QVERIFY(!shownDialog("formsDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(shownDialog("formsDialog"), 2000);
        QDialog *dialog = shownDialog("formsDialog");
        QStringList labels;
        // Children are listed in creation order, so the label list also checks the dialog's button
        // order.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            labels << b->text();
        QCOMPARE(labels, (QStringList{"Orthodontics", "Ortho Informed Consent", "Braces Removal", "Endodontics",
                                      "Surgery", "Cosmetic", "Prosthesis", "Refusal", "TX Plan"}));
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            QVERIFY2(b->isEnabled(), qPrintable(b->text()));
        dialog->findChild<QPushButton *>("form_surgery")->click();
        auto *surgery = qobject_cast<SignedFormPage *>(_nav->top()); // no delay here
        QVERIFY(surgery);
        QCOMPARE(surgery->objectName(), QStringLiteral("signedForm_surgery"));
        // The form opens first; the dialog closes afterwards.
        QTRY_VERIFY(!shownDialog("formsDialog"));
        const FormPatient &received = surgery->formState().patient();
        QCOMPARE(received.pxName, QString::fromUtf8("José Ñandú 😀"));
        QCOMPARE(received.pxID, 1);
        QCOMPARE(received.pxAge, 40);
        QCOMPARE(received.pxEmail, QStringLiteral("jose@example.com"));
        _nav->pop();

        // The pad, uploading to a stand-in for the drive: the back arrow shows
        // nothing, an upload shows the message.
        QTemporaryDir tmp;
        // A local drive server runs from a temporary directory; the settings and the shared client
        // below point the pad at it.
        velmora::test::FakeDrive fakeDrive;
        QString error;
        QVERIFY2(fakeDrive.start(tmp.path(), &error), qPrintable(error));
        const Settings before = Settings::current();
        // qScopeGuard restores the settings on any exit from this test, including a failed check.
        const auto restore = qScopeGuard([before] { Settings::setCurrent(before); });
        Settings settings = before;
        settings.driveFolder = QStringLiteral("folder-tx");
        settings.credentialsFile = fakeDrive.credentialsFile;
        settings.driveApiRoot = fakeDrive.rootUrl();
        Settings::setCurrent(settings);
        drive::DriveClient::Options o;
        o.apiRoot = settings.driveApiRoot;
        o.extraCaCertificates = {fakeDrive.caCertificate};
        o.transferTimeoutMs = 4000;
        // The shared client trusts the local server's CA certificate and gives up on a transfer
        // after 4 seconds; cleanup removes it.
        drive::DriveClient::setShared(std::make_unique<drive::DriveClient>(o));
        // First back out of the pad without saving, then save and upload.
        for (bool upload : {false, true}) {
            // showFormsDialog opens the dialog directly, without going through the dial.
            record->showFormsDialog();
            QTRY_VERIFY(shownDialog("formsDialog"));
            shownDialog("formsDialog")->findChild<QPushButton *>("form_txPlan")->click();
            auto *pad = qobject_cast<ImagePaint *>(_nav->top());
            QVERIFY(pad);
            QCOMPARE(pad->findChild<QLabel *>("imagePaintTitle")->text(), QString::fromUtf8("José Ñandú 😀"));
            QSignalSpy finished(pad, &ImagePaint::finished);
            if (upload) {
                // Save is pressed only once the pad has an image to upload.
                QTRY_VERIFY_WITH_TIMEOUT(pad->state()->paintController->hasImage(), 5000);
                pad->findChild<QPushButton *>("saveButton")->click();
                QTRY_COMPARE_WITH_TIMEOUT(_nav->top(), record, 10000);
                // Exactly one upload request reached the server.
                QCOMPARE(fakeDrive.count("/upload/drive/v3/files"), 1);
                QTRY_COMPARE(currentMessageBarText(record), QStringLiteral("Uploaded to Google Drive"));
            } else {
                pad->findChild<QToolButton *>("backButton")->click();
                QTRY_COMPARE(_nav->top(), record);
                // The pad told the record it uploaded nothing: no message follows.
                QCOMPARE(finished.size(), 1);
                QCOMPARE(finished.first().first().toBool(), false);
                QCOMPARE(currentMessageBarText(record), QString());
            }
        }
    }

    // A record that cannot load keeps its way back and says so.
    void loadFailure_data() {
        // The pxID column goes to signIn as the chosen patient: an ID with no row, text that is
        // not a number, and no patient at all.
        QTest::addColumn<std::optional<QString>>("pxID");
        QTest::addColumn<QString>("said");
        QTest::newRow("patient gone") << std::optional<QString>("99") << "This patient no longer exists.";
        QTest::newRow("not a number") << std::optional<QString>("abc") << "An error has occurred.";
        QTest::newRow("nothing chosen") << std::optional<QString>() << "An error has occurred.";
    }
    void loadFailure() {
        QFETCH(std::optional<QString>, pxID);
        QFETCH(QString, said);
        signIn(QStringLiteral("Admin"), QStringLiteral("Dental"), pxID);
        ViewRecord *record = open();
        QVERIFY(record->state()->loadFailed);
        auto *text = record->findChild<QLabel *>("recordError");
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->text(), said);
        // The spinner may already be deleted or only hidden; either passes.
        QVERIFY(!record->findChild<QWidget *>("spinner") || !record->findChild<QWidget *>("spinner")->isVisible());
        QVERIFY(!record->findChild<QToolButton *>("actionButton")->isVisible());
        auto *del = record->findChild<QToolButton *>("deleteButton");
        QVERIFY(!del || !del->isVisible());
        QVERIFY(!record->findChild<QLabel *>("pxName")->isVisible());
        QVERIFY(!record->findChild<QLabel *>("balanceText")->isVisible());
        QVERIFY(!record->findChild<QTableView *>("entriesTable")->isVisible());
        QTest::mouseClick(record->findChild<QToolButton *>("backButton"), Qt::LeftButton);
        // Back pops the failed record, leaving only the base page.
        QCOMPARE(_nav->count(), 1);
    }

    // Back while the first load runs: the load finds the record gone and
    // touches nothing (the sanitizers watch).
    void backWhileLoading() {
        signIn(QStringLiteral("Admin"), QStringLiteral("Dental"), QStringLiteral("1"));
        _nav = std::make_unique<Navigator>();
        _nav->push(new QWidget);
        auto *record = new ViewRecord;
        _nav->push(record);
        QVERIFY(record->state()->isLoading);
        // isVisibleTo is used because the unshown navigator keeps every widget invisible.
        QVERIFY(record->findChild<QWidget *>("spinner")->isVisibleTo(record));
        QVERIFY(!record->findChild<QToolButton *>("backButton")->isVisibleTo(record));
        _nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the flush the record has been deleted, so its load can only come back to nothing.
        QVERIFY(!_nav->findChild<ViewRecord *>());
        velmora::test::finishStatements(); // the load's statements come back to nobody
        QCOMPARE(_nav->count(), 1);
    }

    // Two reloads started together list every entry once, the newest rows
    // included; a reload that fails later keeps what was shown.
    void overlappingReloads() {
        // The first reload starts before a new Crown entry and +10 on the balance are committed;
        // the other two start after. They are awaited out of order, first, third, second.
        const TestDatabase &db = *_db;
        signIn(QStringLiteral("Admin"), QStringLiteral("Dental"), QStringLiteral("1"));
        ViewRecord *record = open();
        ViewRecordState *s = record->state();
        QCOMPARE(s->entries.size(), 3);
        QPointer<QTableView> shownTable = record->findChild<QTableView *>("entriesTable");
        QPointer<QLabel> shownBalance = record->findChild<QLabel *>("balanceText");

        auto first = s->getPatientRecord();
        db.admin("INSERT INTO TreatmentRecord(treatmentdate, dentist, proce, amountcharged, amountpaid, PatientID,"
                 " subtotaltobal, branch) VALUES('2026-02-01', 'Dr Bo', 'Crown', 10, 0, 1, 10, 'Main');"
                 "UPDATE PatientBalances SET balance = balance + 10 WHERE PatientID = 1;");
        auto second = s->getPatientRecord();
        auto third = s->getPatientRecord();
        QVERIFY(velmora::test::await(std::move(first)));
        QVERIFY(velmora::test::await(std::move(third)));
        QVERIFY(velmora::test::await(std::move(second)));
        // Whatever order the reloads finish in, the Crown entry is listed once, as are the seeded
        // rows: four distinct IDs.
        QCOMPARE(s->entries.size(), 4);
        QSet<QString> ids;
        for (const RecordEntry &e : s->entries)
            ids.insert(e.treatmentID.value_or(QString()));
        QCOMPARE(ids.size(), 4);
        // Crown is the newest entry, so it sorts first.
        QCOMPARE(s->entries.first().proce, std::optional<QString>("Crown"));
        // The header and the table shown before take the new balance and rows:
        // nothing older stays behind them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The table and balance label are updated in place: still one of each, the same objects as
        // before, showing 4 rows and 1250.50 + 10 = 1260.50.
        QCOMPARE(record->findChildren<QTableView *>("entriesTable").size(), 1);
        QCOMPARE(record->findChild<QTableView *>("entriesTable"), shownTable.data());
        QCOMPARE(shownTable->model()->rowCount(), 4);
        QCOMPARE(record->findChildren<QLabel *>("balanceText").size(), 1);
        QVERIFY(shownBalance && shownBalance->isVisible());
        QCOMPARE(shownBalance->text(), QStringLiteral("Balance: 1260.50"));

        // Deleted elsewhere: the reload fails, the screen keeps its values and says so.
        db.admin("DELETE FROM patientinfo WHERE PatientID = 1;");
        // With the patient gone the reload fails, but loadFailed stays false because a record was
        // already shown; the old rows stay and the message bar reports it.
        QVERIFY(!velmora::test::await(s->getPatientRecord()));
        QVERIFY(!s->loadFailed);
        QCOMPARE(s->entries.size(), 4);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(record->findChild<QTableView *>("entriesTable")->model()->rowCount(), 4);
        QCOMPARE(currentMessageBarText(record), QStringLiteral("This patient no longer exists."));
    }

    // Another desk changes the entries and the balance while a load runs,
    // after the load has read the balance and before it reads the entries:
    // the balance shown is the sum of the rows shown, of one moment.
    void loadIsOneMoment_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("change");
        QTest::newRow("dental, an entry deleted")
            << "Dental"
            << "SELECT * FROM TreatmentRecord"
            << "DELETE FROM TreatmentRecord WHERE proce = 'Cleaning';"
               "UPDATE PatientBalances SET balance = balance - 1000 WHERE PatientID = 1;";
        QTest::newRow("dental, an entry added")
            << "Dental"
            << "SELECT * FROM TreatmentRecord"
            << "INSERT INTO TreatmentRecord(treatmentdate, dentist, proce, amountcharged, amountpaid, PatientID,"
               " subtotaltobal, branch) VALUES('2026-02-01', 'Dr Bo', 'Cleaning', 0.01, 0, 1, 0.01, 'Main');"
               "UPDATE PatientBalances SET balance = balance + 0.01 WHERE PatientID = 1;";
        QTest::newRow("optical, an entry deleted")
            << "Optical"
            << "SELECT * FROM opticalTreatmentRecord"
            << "DELETE FROM opticalTreatmentRecord WHERE proce = 'Eye test' OR subtotaltobal = 500;"
               "UPDATE opticalPatientBalances SET balance = balance - 500 WHERE PatientID = 1;";
    }
    void loadIsOneMoment() {
        QFETCH(QString, department);
        QFETCH(QString, before);
        QFETCH(QString, change);
        const TestDatabase &db = *_db;
        signIn(QStringLiteral("Admin"), department, QStringLiteral("1"));
        ViewRecord *record = open();
        ViewRecordState *s = record->state();
        // Sums each shown entry's subtotaltobal as Money and returns it in the balance's text
        // form.
        auto sumOfRows = [s] {
            Money sum;
            for (const RecordEntry &e : s->entries)
                sum += readAmount(e.subtotaltobal.value_or(QString()))->value;
            return sum.text();
        };
        // After the first load the seeded balance equals the sum of its rows.
        QCOMPARE(s->balanceText, sumOfRows());

        // The other desk's change commits on its own connection as the load
        // is about to send the statement.
        bool changed = false;
        // The hook runs before each statement is sent; the flag applies the change only once, just
        // before the first statement starting with before.
        MySQLService::instance().setStatementHook([&](const QString &sql) {
            if (!changed && sql.startsWith(before)) {
                changed = true;
                db.admin(change);
            }
        });
        // The hook is removed on every exit, including a failed check, so no later statement runs
        // the change again.
        auto unhook = qScopeGuard([] { MySQLService::instance().setStatementHook({}); });
        QVERIFY(velmora::test::await(s->getPatientRecord()));
        QVERIFY(changed);
        // After the raced load, the balance still equals the sum of the listed rows: both come
        // from the same moment.
        QCOMPARE(s->balanceText, sumOfRows());
        QCOMPARE(record->findChild<QLabel *>("balanceText")->text(), QStringLiteral("Balance: ") + sumOfRows());
        QCOMPARE(record->findChild<QTableView *>("entriesTable")->model()->rowCount(), s->entries.size());
        // The next load shows the change, again whole.
        QVERIFY(velmora::test::await(s->getPatientRecord()));
        QCOMPARE(s->balanceText, sumOfRows());
        // The placeholder picks the dental or optical balances table, so the shown balance is
        // compared with the committed one.
        QCOMPARE(db.adminValue(QStringLiteral("SELECT balance FROM %1PatientBalances WHERE PatientID = 1")
                                   .arg(department == QLatin1String("Dental") ? "" : "optical")),
                 s->balanceText);
    }
};

// QTEST_MAIN builds the application and runs the slots, calling init and cleanup around each test
// and the _data slots to feed their rows.
QTEST_MAIN(TestViewRecord)
#include "test_view_record.moc"
