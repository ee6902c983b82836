// Registration against the real server, offscreen.
#include "app/pages/all_patients.h"
#include "app/pages/main_screen.h"
#include "app/pages/new_patient.h"
#include "app/utils/navigator.h"
#include "app/utils/side_menu.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/focus_ring.h"
#include "app/utils/ui/message_bar.h"
#include "engine/model/patient_tables.h"
#include "tests/support/beside_menu.h"
#include "tests/support/dialogs.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/patient_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <tuple>

using namespace velmora;
using velmora::test::await;
using velmora::test::signIn;
using velmora::test::TestDatabase;

namespace {

const QDateTime kToday(QDate(2026, 3, 10), QTime(15, 30));

void fill(NewPatientState &s) {
    s.name = "Ana Cruz";
    s.nickname = "Ana";
    s.age = "26";
    s.nationality = "Filipino";
    s.address = "12 Rizal St";
    s.mobile = "09171234567";
    s.telephone = "8123456";
    s.email = "ana@example.com";
    s.gender = "Female";
    s.birthdate = QDate(2000, 1, 2);
    s.selectedBranch = "Main";
    if (s.dental())
        s.patientType = "N-O";
}

// Answers after a turn of the event loop, as a real lookup does.
void resolveAs(bool online, int *calls = nullptr) {
    NewPatientState::setResolver([online, calls](const QString &, QObject *context, std::function<void(bool)> done) {
        if (calls)
            ++*calls;
        QTimer::singleShot(10, context, [done, online] { done(online); });
    });
}

} // namespace

class TestNewPatient : public test::PatientTablesFixture {
    Q_OBJECT

    int rows(const QString &table) { return _db->adminValue("SELECT COUNT(*) FROM " + table).toInt(); }

private slots:
    void initTestCase() {
        openDatabase();
        patient_tables::setClock([] { return kToday; });
    }
    void cleanup() { NewPatientState::setResolver({}); }
    void cleanupTestCase() { _db.reset(); }

    void validation_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<std::function<void(NewPatientState &)>>("change");
        QTest::addColumn<bool>("valid");
        using F = std::function<void(NewPatientState &)>;
        for (const QString dept : {"Dental", "Optical"}) {
            auto row = [&](const char *name, F f, bool valid) {
                QTest::addRow("%s: %s", qPrintable(dept), name) << dept << f << valid;
            };
            row(
                "all filled", [](NewPatientState &) {}, true);
            row(
                "empty name", [](NewPatientState &s) { s.name.clear(); }, false);
            row(
                "empty nickname", [](NewPatientState &s) { s.nickname.clear(); }, false);
            row(
                "empty nationality", [](NewPatientState &s) { s.nationality.clear(); }, false);
            row(
                "empty address", [](NewPatientState &s) { s.address.clear(); }, false);
            row(
                "empty mobile", [](NewPatientState &s) { s.mobile.clear(); }, false);
            row(
                "empty telephone", [](NewPatientState &s) { s.telephone.clear(); }, false);
            row(
                "empty e-mail", [](NewPatientState &s) { s.email.clear(); }, false);
            row(
                "blanks count as filled", [](NewPatientState &s) { s.nickname = "  "; }, true);
            row(
                "any e-mail text", [](NewPatientState &s) { s.email = "not an address"; }, true);
            row(
                "age not a number", [](NewPatientState &s) { s.age = "twenty"; }, false);
            row(
                "age empty", [](NewPatientState &s) { s.age.clear(); }, false);
            row(
                "age decimal", [](NewPatientState &s) { s.age = "2.5"; }, false);
            row(
                "negative age passes", [](NewPatientState &s) { s.age = "-3"; }, true);
            row(
                "age against birth date not checked", [](NewPatientState &s) { s.age = "90"; }, true);
            row(
                "birth date not picked", [](NewPatientState &s) { s.birthdate = kToday.date(); }, false);
            row(
                "birth date in the future", [](NewPatientState &s) { s.birthdate = QDate(2030, 1, 1); }, true);
            row(
                "no gender", [](NewPatientState &s) { s.gender.clear(); }, false);
            row(
                "no branch", [](NewPatientState &s) { s.selectedBranch.reset(); }, false);
            row(
                "no type", [](NewPatientState &s) { s.patientType.clear(); }, dept == "Optical");
        }
    }
    void validation() {
        QFETCH(QString, department);
        QFETCH(std::function<void(NewPatientState &)>, change);
        QFETCH(bool, valid);
        fresh("validation");
        signIn("Admin", department);
        const QString table = patient_tables::forDepartment(department).patients;
        NewPatientState s(nullptr, false);
        QStringList messages;
        connect(&s, &NewPatientState::message, this, [&](const QString &m) { messages << m; });
        fill(s);
        change(s);
        QCOMPARE(s.entriesValid(), valid);
        await(s.submitNewPx());
        QVERIFY(!s.isLoading());
        QCOMPARE(rows(table), valid ? 1 : 0);
        QCOMPARE(s.lastOutcome(), valid ? NewPatientState::Outcome::Created : NewPatientState::Outcome::Invalid);
        QCOMPARE(messages, valid ? QStringList() : QStringList{"Error, please review your entries!"});
    }

    // What was typed is what is stored: untrimmed, accents and characters outside
    // the basic plane included; occupation stays NULL, never the text "null".
    void storedExactly_data() {
        QTest::addColumn<QString>("department");
        QTest::newRow("dental") << "Dental";
        QTest::newRow("optical") << "Optical";
    }
    void storedExactly() {
        QFETCH(QString, department);
        TestDatabase &db = fresh("stored");
        signIn("Doctor", department, QStringList{"Ñuñoa Norte"}, QStringList{"Ñuñoa Norte"});
        NewPatientState s(nullptr, false);
        await(s.getBranches());
        QCOMPARE(s.branchOptions(), QStringList{"Ñuñoa Norte"});
        QVERIFY(!s.selectedBranch); // nothing chosen in advance
        s.name = "  José Ñúñez-Çelik 😀 ";
        s.nickname = "𝒜na's \"Pepe\" \\ %_";
        s.age = "41";
        s.nationality = "Português";
        s.address = "Rua São João, 12 — 3º 🏠";
        s.mobile = "+63 917 123 4567";
        s.telephone = "(02) 8123-4567";
        s.email = "josé@exämple.com";
        s.gender = "Male";
        s.birthdate = QDate(1984, 12, 31);
        s.selectedBranch = s.branchOptions().first();
        s.patientType = "O";
        await(s.submitNewPx());
        QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::Created);
        QVERIFY(s.lastPatientId() > 0);

        const bool dental = department == "Dental";
        const QString table = patient_tables::forDepartment(department).patients;
        const auto got = db.admin(QString("SELECT name,nickname,sex,birthdate,age,nationality,occupation,homeaddress,"
                                          "mobilenumber,telephonenumber,emailaddress,chiefcomplaint,remarks,package,"
                                          "branch,PatientID%1 FROM %2")
                                      .arg(dental ? ",ortho,dentalChart" : "", table));
        QCOMPARE(got.size(), 1);
        const auto &r = got.first();
        QList<std::optional<QString>> expected{
            s.name,   s.nickname,  "Male",        "1984-12-31",
            "41",     "Português", std::nullopt,  s.address,
            s.mobile, s.telephone, s.email,       "None",
            "None",   "None",      "Ñuñoa Norte", QString::number(s.lastPatientId())};
        if (dental)
            expected << std::optional<QString>("O") << std::optional<QString>();
        QCOMPARE(r, expected);
    }

    // The column description names every column of both patient tables and
    // nothing else: the statements built from it are the whole rows.
    void everyColumnDescribed() {
        TestDatabase &db = fresh("columns");
        for (const Department d : {Department::Dental, Department::Optical}) {
            QStringList stored;
            for (const auto &row : db.admin(QString("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                                    "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1'")
                                                .arg(tablesOf(d).patients)))
                stored << *row.first();
            QStringList described = patient_columns::names(d);
            stored.sort();
            described.sort();
            QCOMPARE(described, stored);
        }
    }

    void branchChoices() {
        TestDatabase &db = fresh("branches");
        db.admin("INSERT INTO branches (branch) VALUES ('Main'),('North'),('Cebu')");
        struct Case {
            QString role, department;
            std::optional<QStringList> dental, optical;
            QStringList expected;
        };
        QStringList all; // in the order the server sends them
        for (const auto &row : db.admin("SELECT branch FROM branches"))
            all << *row.first();
        QCOMPARE(all.size(), 3);
        for (const Case &c :
             {Case{"Admin", "Optical", {}, {}, all},
              Case{"Doctor", "Dental", QStringList{"North", "Main"}, QStringList{"Cebu"}, {"North", "Main"}},
              Case{"Doctor", "Optical", QStringList{"North"}, QStringList{"Cebu"}, {"Cebu"}},
              Case{"Doctor", "Optical", QStringList{"North"}, {}, {}},
              Case{"Receptionist", "None", QStringList{"North"}, QStringList{"Cebu"}, {}}}) {
            signIn(c.role, c.department, c.dental, c.optical);
            NewPatientState s(nullptr, false);
            await(s.getBranches());
            QCOMPARE(s.branchOptions(), c.expected);
            QVERIFY(s.branchesRead());
            QVERIFY(!s.selectedBranch);
        }
    }

    // The connectivity check comes first; a second press while one runs does
    // nothing; a refused insert ends the busy state with a message.
    void submitFlow() {
        fresh("submit");
        signIn("Doctor", "Dental", QStringList{"Main"});
        NewPatientState s(nullptr, false);
        QStringList messages;
        connect(&s, &NewPatientState::message, this, [&](const QString &m) { messages << m; });
        fill(s);

        resolveAs(false);
        await(s.internetSubmit());
        QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::NoInternet);
        QCOMPARE(messages, QStringList{"No internet connection."});
        QVERIFY(!s.isLoading() && !s.hasInternet());
        QCOMPARE(rows("patientinfo"), 0);
        QCOMPARE(s.name, QString("Ana Cruz")); // the form keeps its contents

        int lookups = 0;
        resolveAs(true, &lookups);
        s.internetSubmit();
        QVERIFY(s.isLoading());
        await(s.internetSubmit()); // returns at once
        QTRY_VERIFY(!s.isLoading());
        QCOMPARE(lookups, 1);
        QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::Created);
        QVERIFY(s.hasInternet());
        QCOMPARE(rows("patientinfo"), 1);

        // The unchanged form just registered is asked about first, never
        // stored twice by a second press alone; YES registers it again.
        int asked = 0;
        connect(&s, &NewPatientState::repeatAsked, this, [&] { ++asked; });
        await(s.internetSubmit());
        QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::RepeatAsked);
        QCOMPARE(asked, 1);
        QCOMPARE(rows("patientinfo"), 1);
        await(s.submitAgain());
        QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::Created);
        QCOMPARE(rows("patientinfo"), 2);
        // A changed form is another registration: no question.
        s.nickname = "Annie";
        await(s.internetSubmit());
        QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::Created);
        QCOMPARE(asked, 1);
        QCOMPARE(rows("patientinfo"), 3);

        // A text longer than its column is named, its field given, nothing stored.
        const QList<std::tuple<QString NewPatientState::*, int, QString, QString>> tooLong{
            {&NewPatientState::name, 299, "name", "Name"},
            {&NewPatientState::nickname, 256, "nickname", "Nickname"},
            {&NewPatientState::nationality, 101, "nationality", "Nationality"},
            {&NewPatientState::address, 501, "address", "Home Address"},
            {&NewPatientState::mobile, 101, "mobile", "Mobile Number"},
            {&NewPatientState::telephone, 101, "telephone", "Telephone Number"},
        };
        for (const auto &[member, length, field, label] : tooLong) {
            messages.clear();
            const QString kept = s.*member;
            s.*member = QString(length, u'7');
            await(s.internetSubmit());
            QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::Failed);
            QCOMPARE(messages, QStringList{QString("The text of \"%1\" is too long.").arg(label)});
            QCOMPARE(s.tooLongField(), field);
            QVERIFY(!s.isLoading());
            QCOMPARE(rows("patientinfo"), 3);
            s.*member = kept;
        }
        s.nickname = "Ann";
        await(s.internetSubmit());
        QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::Created);
        QCOMPARE(s.tooLongField(), QString());
    }

    // A connection cut at every point of a registration (the probe, the
    // unit's start, its token, the insert, the COMMIT after the server
    // applied it, the answer): the staff are told "created" only with the row
    // stored once, told it failed only with no row, and a registration the
    // server applied is never told failed.
    void cutRegistration_data() {
        QTest::addColumn<int>("requests");
        for (int n = 1; n <= 6; ++n)
            QTest::addRow("cut after request %d", n) << n;
    }
    void cutRegistration() {
        QFETCH(int, requests);
        TestDatabase &db = fresh("cut");
        signIn("Doctor", "Dental", QStringList{"Main"});
        test::FaultProxy proxy(db.settings().port);
        MySQLService &service = MySQLService::instance();
        service.setSettings(test::throughProxy(db.settings(), proxy));
        auto restore = qScopeGuard([&] { service.setSettings(db.settings()); });
        await(service.execute("SELECT 1")); // the connection the cut is ordered on

        resolveAs(true);
        NewPatientState s(nullptr, false);
        fill(s);
        QStringList messages;
        connect(&s, &NewPatientState::message, this, [&](const QString &m) { messages << m; });
        static std::atomic<bool> serverTriggerFault;
        serverTriggerFault = false;
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.contains(QLatin1String("Unknown trigger has an error in its body")))
                serverTriggerFault = true;
            previous(type, context, text);
        });
        auto handler = qScopeGuard([] { qInstallMessageHandler(previous); });
        proxy.cutAfterRequests(requests);
        await(s.internetSubmit());
        QVERIFY(!s.isLoading());

        const int stored = rows("patientinfo");
        QVERIFY2(stored <= 1, "stored twice");
        switch (s.lastOutcome()) {
        case NewPatientState::Outcome::Created:
            QCOMPARE(stored, 1);
            QVERIFY(messages.isEmpty());
            break;
        case NewPatientState::Outcome::Failed:
            QCOMPARE(stored, 0);
            QCOMPARE(messages, QStringList{"An error has occurred."});
            break;
        case NewPatientState::Outcome::Unconfirmed:
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages.first().contains("did not confirm"));
            break;
        default: QFAIL(qPrintable(QString("unexpected outcome %1").arg(int(s.lastOutcome()))));
        }
        // Nothing the server applied is ever told failed; and a connection
        // cut anywhere before the COMMIT only runs the unit again. One fault
        // of the server's own is let through: a cut that lands while the
        // server reads the table's triggers can leave them unreadable for the
        // next few statements ("Unknown trigger has an error in its body");
        // the staff are then told it failed, and nothing is stored (above).
        if (s.lastOutcome() == NewPatientState::Outcome::Failed && serverTriggerFault.load()) {
            qWarning("the server could not read the table's triggers after the cut; nothing was stored");
            return;
        }
        QVERIFY(s.lastOutcome() != NewPatientState::Outcome::Failed);
        if (s.lastOutcome() == NewPatientState::Outcome::Created)
            QCOMPARE(db.adminValue("SELECT name FROM patientinfo"), QString("Ana Cruz"));
    }

    // The form reaches the state; the dental form has the type row; "OK" of the
    // success dialog puts a patient list alone in place of what was showing.
    void screen() {
        TestDatabase &db = fresh("screen");
        Q_UNUSED(db);
        signIn("Doctor", "Optical", std::nullopt, QStringList{"Main", "North"});
        {
            NewPatient optical(nullptr, true);
            QVERIFY(!optical.findChild<QRadioButton *>("typeOrtho"));
        }
        signIn("Doctor", "Dental", QStringList{"Main", "North"});
        Navigator nav;
        nav.resize(800, 700);
        nav.setPatientList(&MainScreen::showPatientList); // as the application sets it
        auto *mainScreen = new QWidget;
        nav.push(mainScreen);
        auto *page = new NewPatient(mainScreen, true);
        page->resize(800, 700);
        nav.show();
        page->show();
        NewPatientState &s = *page->state();
        QTRY_VERIFY(s.branchesRead());
        auto *combo = page->findChild<QComboBox *>("branchDropdown");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentIndex(), -1); // empty until chosen
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        QCOMPARE(s.selectedBranch.value_or("-"), QString("Main"));

        // Tab goes round the form's controls and SUBMIT, never to the scroll
        // area around them, which would show nothing; SUBMIT's focus stands
        // out from its orange by at least 3:1.
        {
            QVERIFY(QTest::qWaitForWindowActive(&nav));
            auto *submit = page->findChild<QPushButton *>("submitButton");
            auto *name = page->findChild<QLineEdit *>("nameField");
            name->setFocus();
            bool reachedSubmit = false;
            for (int i = 0; i < 60; ++i) { // once round, back to the first field
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget *at = QApplication::focusWidget();
                QVERIFY(at);
                QVERIFY2(!qobject_cast<QScrollArea *>(at), qPrintable(at->objectName()));
                reachedSubmit = reachedSubmit || at == submit;
                if (at == name)
                    break;
            }
            QCOMPARE(QApplication::focusWidget(), name);
            QVERIFY(reachedSubmit);
            submit->setFocus(Qt::TabFocusReason);
            const QImage shot = submit->grab().toImage();
            const int mid = shot.height() / 2;
            QVERIFY2(contrastRatio(shot.pixelColor(3, mid), shot.pixelColor(6, mid)) >= 3.0,
                     qPrintable(shot.pixelColor(3, mid).name()));
            page->setFocus();
        }

        // Refused entries: the fields at fault are marked, and the message
        // bar leaves SUBMIT in sight and in place.
        resolveAs(true);
        auto *submit = page->findChild<QPushButton *>("submitButton");
        page->findChild<QLineEdit *>("nicknameField")->setText("x");
        const QPoint submitAt = submit->mapTo(&nav, QPoint(0, 0));
        submit->click();
        QTRY_VERIFY(!s.isLoading());
        QCOMPARE(s.lastOutcome(), NewPatientState::Outcome::Invalid);
        QCOMPARE(currentMessageBarText(page), QString("Error, please review your entries!"));
        for (const char *name : {"nameField", "ageField", "emailField"})
            QVERIFY2(page->findChild<QLineEdit *>(name)->property("fault").toBool(), name);
        QVERIFY(!page->findChild<QLineEdit *>("nicknameField")->property("fault").toBool());
        // A text too long for its column: that field alone is marked, and the bar names it.
        {
            NewPatientState &t = s;
            const auto kept = std::make_tuple(t.name, t.nickname, t.age, t.nationality, t.address, t.mobile,
                                              t.telephone, t.email, t.gender, t.patientType, t.birthdate);
            fill(t);
            t.selectedBranch = "Main";
            t.address = QString(501, u'a');
            submit->click();
            QTRY_VERIFY(!s.isLoading());
            QCOMPARE(currentMessageBarText(page), QString("The text of \"Home Address\" is too long."));
            QVERIFY(page->findChild<QLineEdit *>("addressField")->property("fault").toBool());
            for (const char *name : {"nameField", "ageField", "emailField", "nicknameField"})
                QVERIFY2(!page->findChild<QLineEdit *>(name)->property("fault").toBool(), name);
            QCOMPARE(rows("patientinfo"), 0);
            std::tie(t.name, t.nickname, t.age, t.nationality, t.address, t.mobile, t.telephone, t.email, t.gender,
                     t.patientType, t.birthdate) = kept;
            emit t.changed(); // the page shows the form as it was
        }
        QWidget *bar = nav.findChild<QWidget *>("messageBar");
        QVERIFY(bar);
        QTRY_VERIFY(!QRect(submit->mapTo(&nav, QPoint(0, 0)), submit->size()).intersects(bar->geometry()));
        QCOMPARE(submit->mapTo(&nav, QPoint(0, 0)), submitAt); // it never moves under the pointer
        page->findChild<QLineEdit *>("nicknameField")->clear();

        auto type = [&](const char *name, const QString &text) {
            auto *edit = page->findChild<QLineEdit *>(name);
            QVERIFY2(edit, name);
            edit->setFocus();
            QTest::keyClicks(edit, text);
        };
        type("nameField", "ana de la cruz");
        QCOMPARE(s.name, QString("Ana De La Cruz")); // words capitalised as typed
        type("nicknameField", "ana");
        type("ageField", "26");
        type("nationalityField", "filipino");
        type("addressField", "12 rizal st");
        type("mobileField", "0917");
        type("telephoneField", "812");
        type("emailField", "ana@example.com");
        QCOMPARE(s.email, QString("ana@example.com")); // not capitalised
        page->findChild<QRadioButton *>("genderFemale")->click();
        page->findChild<QRadioButton *>("typeOrtho")->click();
        QCOMPARE(s.gender, QString("Female"));
        QCOMPARE(s.patientType, QString("O"));
        QCOMPARE(page->findChild<QLabel *>("birthdateText")->text(), QString("Mar / 10 / 2026"));
        s.birthdate = QDate(1999, 7, 4);

        resolveAs(true);
        page->findChild<QPushButton *>("submitButton")->click();
        QVERIFY(s.isLoading());
        QTRY_VERIFY(!s.isLoading());
        QCOMPARE(rows("patientinfo"), 1);
        QCOMPARE(_db->adminValue("SELECT CONCAT_WS('|',name,ortho,branch,birthdate,age) FROM patientinfo"),
                 QString("Ana De La Cruz|O|Main|1999-07-04|26"));
        DarkDialog *dialog = page->findChild<DarkDialog *>("successDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        auto *ok = dialog->findChild<QPushButton *>("action_OK");
        QVERIFY(ok);
        QVERIFY(ok->isDefault());
        QCOMPARE(dialog->focusWidget(), ok); // Space presses it too
        QPointer<QWidget> oldScreen(mainScreen);
        QTest::keyClick(dialog, Qt::Key_Return);
        // The list comes as the main screen's page, with the side menu and its
        // Logout beside it: nothing strands the user.
        QCOMPARE(nav.count(), 1);
        auto *main = qobject_cast<MainScreen *>(nav.top());
        QVERIFY(main);
        QCOMPARE(main->state().selected, Page::AllPatients);
        QVERIFY(main->sideMenu()->isVisible());
        QVERIFY(main->findChild<QWidget *>("menu_logout"));
        auto *list = qobject_cast<AllPatients *>(main->currentPage());
        QVERIFY(list);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldScreen);
        QTRY_VERIFY(!list->state()->isLoading());
        QCOMPARE(list->model()->patientCount(), 1);
    }

    // The keyboard alone: Enter on "Select" opens the birth-date picker, and
    // once it closes the focus is back on "Select", not on the side menu
    // beside the form (where a Space would leave it and drop what was typed).
    // Enter presses SUBMIT as Space does.
    void keyboardStaysOnTheForm() {
        TestDatabase &db = fresh("keys");
        Q_UNUSED(db);
        signIn("Doctor", "Dental", QStringList{"Main"});
        QWidget window;
        auto *page = new NewPatient(&window, true);
        test::showBesideMenu(window, page);
        QTRY_VERIFY(page->state()->branchesRead());
        auto *name = page->findChild<QLineEdit *>("nameField");
        name->setFocus();
        QTest::keyClicks(name, "ana");
        auto *select = page->findChild<QPushButton *>("selectBirthdate");
        select->setFocus(Qt::TabFocusReason);

        bool closed = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            QDialog *picker = velmora::test::shownDialog("birthdatePicker");
            if (!picker || QApplication::activeWindow() != picker || !QApplication::focusWidget())
                return;
            poll.stop();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            closed = true;
        });
        poll.start();
        QTest::keyClick(select, Qt::Key_Return);
        QVERIFY(closed);
        QTRY_COMPARE(QApplication::focusWidget(), select);
        QCOMPARE(name->text(), QString("Ana"));

        auto *submit = page->findChild<QPushButton *>("submitButton");
        QSignalSpy pressed(submit, &QPushButton::clicked);
        resolveAs(true);
        submit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(submit, Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
        QTRY_VERIFY(!page->state()->isLoading());
        QCOMPARE(rows("patientinfo"), 0); // the form is not complete
    }
};

QTEST_MAIN(TestNewPatient)
#include "test_new_patient.moc"
