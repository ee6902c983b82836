// The signed forms open from the record's real buttons,
// with the record's patient, and the back arrow returns to the record.
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/navigator.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/patient_tables.h"
#include "tests/support/checks.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using velmora::test::shownDialog;
using velmora::test::signIn;

// Opens the record through the same navigator the app uses, presses the dial and forms-dialog
// buttons named in each data row, and checks the signed-form page that ends on top. Every row
// signs in as Admin with patient ID 1, so the record shows the single seeded patient of that
// department's table.
class TestSignedFormsRecord : public QObject {
    Q_OBJECT
    test::PreferencesSandbox _prefs;
    // Created once in initTestCase and dropped in cleanupTestCase after the clock is reset; every
    // data row reads the same two seeded patients.
    std::unique_ptr<test::TestDatabase> _db;
    // Replaced by each openRecord call and reset in cleanup, so a row never sees pages pushed by
    // the row before.
    std::unique_ptr<Navigator> _nav;

    // A blank base page sits under the record, so popping the form leaves the record on top.
    // QTRY_VERIFY returns from its enclosing function on failure, which must then return void; the
    // immediately invoked lambda gives it one inside this pointer-returning method.
    ViewRecord *openRecord() {
        _nav = std::make_unique<Navigator>();
        _nav->resize(900, 750);
        _nav->push(new QWidget);
        _nav->show();
        auto *record = new ViewRecord(nullptr, std::nullopt);
        _nav->push(record);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!record->state()->isLoading, 15000); }();
        return record;
    }

private slots:
    void initTestCase() {
        // The ages below are those of this day, whatever the machine's date.
        patient_tables::setClock([] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); });
        // One branch and one patient per patient table are inserted into this run's database, so
        // each patient is the row with ID 1 that the test later compares with pxID.
        _db = test::useTestDatabase(QStringLiteral("formsrecord"));
        // The stored ages, 36 and 46, are the whole-year ages at the fixed clock above; the test
        // expects the form to carry exactly these numbers.
        _db->admin(QStringLiteral(
            "INSERT INTO branches(branch) VALUES('Main');"
            "INSERT INTO patientinfo(name, nickname, sex, birthdate, age, nationality, homeaddress, mobilenumber,"
            " emailaddress, chiefcomplaint, remarks, package, ortho, branch)"
            " VALUES('Dina Dental', 'D', 'Female', '1990-01-01', 36, 'Filipino', 'x', '0917', 'dina@example.com',"
            " 'None', 'None', 'None', 'X', 'Main');"
            "INSERT INTO opticalPatientInfo(name, nickname, sex, birthdate, age, nationality, homeaddress,"
            " mobilenumber, emailaddress, chiefcomplaint, remarks, package, branch)"
            " VALUES('Otto Optical', 'O', 'Male', '1980-01-01', 46, 'Filipino', 'y', '0918', 'otto@example.com',"
            " 'None', 'None', 'None', 'Main');"));
    }
    // Deleting the navigator schedules page deletions with deleteLater; flushing the deferred
    // deletes here destroys them before the next data row signs in and opens a new record.
    void cleanup() {
        _nav.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The clock goes back to real time before the database is released, so nothing after the run
    // still reads the fixed day.
    void cleanupTestCase() {
        patient_tables::setClock({});
        _db.reset();
    }

    // One-button paths use an action directly on the dial; two-button paths go through the forms
    // dialog, whose button is always the path's last entry.
    void opensFromTheRecord_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("path"); // buttons pressed, in order
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::addRow("informed consent")
            << "Dental" << QStringList{"action_informedConsent"} << "signedForm_informed_consent"
            << "Dina Dental";
        QTest::addRow("braces removal") << "Dental" << QStringList{"action_contractsAndForms", "form_bracesRemoval"}
                                        << "signedForm_braces_removal"
                                        << "Dina Dental";
        // The seven contract forms follow one pattern: dialog button "form_<key>" opens page
        // "signedForm_<page>". The key and page differ only for the two ortho entries, e.g.
        // orthodontics opens signedForm_ortho_contract_new.
        for (const auto &[button, page] : {std::pair{"orthodontics", "ortho_contract_new"},
                                           {"orthoInformedConsent", "ortho_informed_consent"},
                                           {"endodontics", "endodontics"},
                                           {"surgery", "surgery"},
                                           {"cosmetic", "cosmetic"},
                                           {"prosthesis", "prosthesis"},
                                           {"refusal", "refusal"}})
            QTest::addRow("%s", button) << "Dental"
                                        << QStringList{"action_contractsAndForms", QStringLiteral("form_") + button}
                                        << QStringLiteral("signedForm_") + page << "Dina Dental";
        // Optical rows sign in to Optical, so the record loads the optical patient and these
        // actions sit directly on the dial.
        QTest::addRow("warranty") << "Optical" << QStringList{"action_warranty"} << "signedForm_warranty"
                                  << "Otto Optical";
        QTest::addRow("replacement") << "Optical" << QStringList{"action_replacement"} << "signedForm_replacement"
                                     << "Otto Optical";
    }
    void opensFromTheRecord() {
        QFETCH(QString, department);
        QFETCH(QStringList, path);
        QFETCH(QString, page);
        QFETCH(QString, name);
        // The third argument is the patient ID the record loads when it is built.
        signIn(QStringLiteral("Admin"), department, QStringLiteral("1"));
        ViewRecord *record = nullptr;
        CHECKED(record = openRecord());
        // The action buttons are only reachable once the dial is opened, so the main button is
        // clicked first.
        QTest::mouseClick(record->findChild<QToolButton *>("actionButton"), Qt::LeftButton);
        auto *first = record->findChild<QToolButton *>(path.first());
        QVERIFY(first && first->isEnabled());
        QTest::mouseClick(first, Qt::LeftButton);
        // The forms dialog appears only after the dial has closed, so its button is looked up
        // after waiting for it to show.
        if (path.size() > 1) {
            QTRY_VERIFY_WITH_TIMEOUT(shownDialog("formsDialog"), 2000);
            auto *button = shownDialog("formsDialog")->findChild<QPushButton *>(path.last());
            QVERIFY(button && button->isEnabled());
            button->click();
        }
        // The page can open after a delay following the choice, so the navigator's top is polled
        // until its objectName matches the expected page.
        QTRY_COMPARE_WITH_TIMEOUT(_nav->top()->objectName(), page, 3000);
        auto *form = qobject_cast<SignedFormPage *>(_nav->top());
        QVERIFY(form);
        // The patient is compared before the form's own load ends, showing it arrives with the
        // page rather than from the form's load.
        QCOMPARE(form->formState().patient().pxName, name);
        QCOMPARE(form->formState().patient().pxID, 1);
        // Whether Save or the notApplicable label shows depends on the form's load, so that wait
        // comes before the check below.
        QTRY_VERIFY_WITH_TIMEOUT(!form->formState().isLoading, 15000);
        // Each form offers "Save"; the consent for old contracts does not apply
        // to a patient without a contract and says so.
        if (page == QLatin1String("signedForm_ortho_informed_consent"))
            QVERIFY(form->findChild<QLabel *>("notApplicable")->isVisible());
        else
            QVERIFY(form->findChild<QPushButton *>("saveButton")->isVisible());
        QCOMPARE(form->formState().pxAge, department == QLatin1String("Dental") ? 36 : 46); // the record's age
        form->findChild<QToolButton *>("backButton")->click();
        // The back arrow pops only the form; the record, and the blank page under it, stay on the
        // stack.
        QCOMPARE(_nav->top(), record);
    }
};

// QTEST_MAIN builds the application and runs each private slot in declaration order; the moc
// include is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestSignedFormsRecord)
#include "test_signed_forms_record.moc"
