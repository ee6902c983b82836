// The patient list against the real server, offscreen.
#include "app/pages/all_patients.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/navigator.h"
#include "engine/infra/db_connection.h"
#include "engine/model/patient_tables.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/patient_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <ctime>

using namespace velmora;
using velmora::test::await;
using velmora::test::signIn;
using velmora::test::spin;
using velmora::test::sqlText;
using velmora::test::TestDatabase;

namespace {

// Inserts `n` patients into `table`, all in `branch`, named "P<i>".
void addPatients(const TestDatabase &db, const QString &table, int n, const QString &branch) {
    if (n == 0)
        return;
    const bool dental = table == "patientinfo";
    QStringList values;
    for (int i = 1; i <= n; ++i)
        values << QString("(%1,'nick%2','1990-01-01','0917%2',%3%4)")
                      .arg(sqlText(QString("P%1").arg(i)))
                      .arg(i)
                      .arg(sqlText(branch), dental ? QString(",'N-O'") : QString());
    db.admin(QString("INSERT INTO %1 (name,nickname,birthdate,mobilenumber,branch%2) VALUES %3")
                 .arg(table, dental ? QString(",ortho") : QString(), values.join(',')));
}

void addPatient(const TestDatabase &db, const QString &table, const QString &name, const std::optional<QString> &branch,
                const QString &nickname = "n") {
    db.admin(QString("INSERT INTO %1 (name,nickname,birthdate,branch) VALUES (%2,%3,'2000-05-05',%4)")
                 .arg(table, sqlText(name), sqlText(nickname), branch ? sqlText(*branch) : QString("NULL")));
}

QStringList names(const AllPatientsState &s) {
    QStringList out;
    for (const auto &row : s.patients())
        out << row.name.value_or("<null>");
    return out;
}

// Asks for pages as the loader row would, until the list ends.
int loadAll(AllPatientsState &s) {
    int guard = 0;
    while (s.hasMore() && guard++ < 100)
        await(s.loadPatients());
    return s.requestsMade();
}

} // namespace

class TestAllPatients : public test::PatientTablesFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        openDatabase();
        // Answers come through the event loop: a page asked for is in flight
        // until the test lets the loop run.
        DbConnection::setUiWaitAwake(std::chrono::microseconds(0));
    }
    void cleanup() { patient_tables::setClock({}); }
    void cleanupTestCase() { _db.reset(); }

    // --- rules without the server -------------------------------------------------

    void ageFromBirthdate_data() {
        QTest::addColumn<QString>("birthdate");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("age"); // -999: unreadable
        const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0));
        QTest::newRow("born today") << "2026-03-10" << noon << 0;
        QTest::newRow("day before 1st birthday") << "2025-03-11" << noon << 0;
        QTest::newRow("365 days") << "2025-03-10" << noon << 1;
        // No leap-day correction: 40 years hold 10 leap days, so 40 comes 10 days early.
        QTest::newRow("leap days count early") << "1986-03-20" << noon << 40;
        QTest::newRow("a day short of that") << "1986-03-21" << noon << 39;
        QTest::newRow("tomorrow, less than a day ahead") << "2026-03-11" << noon << 0;
        QTest::newRow("two days ahead") << "2026-03-12" << noon << -1;
        QTest::newRow("a year ahead") << "2027-03-12" << noon << -2;
        QTest::newRow("not a date") << "10/03/2020" << noon << -999;
        QTest::newRow("empty") << "" << noon << -999;
    }
    void ageFromBirthdate() {
        QFETCH(QString, birthdate);
        QFETCH(QDateTime, now);
        QFETCH(int, age);
        const auto got = patient_tables::ageFromBirthdate(birthdate, now);
        QCOMPARE(got.value_or(-999), age);
    }

    // The list's ages for a page (one moment, no local-time conversion per date)
    // are the exact ages, in zones with daylight saving time and one that skipped
    // a whole day (Apia, 2011-12-30: aged as born when the next day began), at
    // moments early and late in the day where the two UTC offsets could tip the
    // whole days.
    void pageAgesAreExact() {
        const QByteArray oldTz = qgetenv("TZ");
        for (const char *zone : {"UTC", "America/New_York", "Australia/Lord_Howe", "Pacific/Apia"}) {
            qputenv("TZ", zone);
            tzset();
            for (const QDateTime &at :
                 {QDateTime(QDate(2026, 3, 10), QTime(0, 30)), QDateTime(QDate(2026, 7, 1), QTime(0, 10)),
                  QDateTime(QDate(2026, 11, 1), QTime(23, 50))}) {
                const patient_tables::AgeAt ageAt(at);
                for (QDate d(1940, 1, 1); d < QDate(2030, 1, 1); d = d.addDays(1)) {
                    const QString text = d.toString("yyyy-MM-dd");
                    if (ageAt(text) != patient_tables::ageFromBirthdate(text, at))
                        QFAIL(qPrintable(QString("%1 at %2 in %3").arg(text, at.toString(Qt::ISODate), zone)));
                }
                for (const QString &odd : {"2020-1-05", "2020-02-30", " 2020-01-01", "2020-01-01 ", "2020/01/01",
                                           "0000-01-01", "abcd-ef-gh", "", "2020-13-01"})
                    QCOMPARE(ageAt(odd), patient_tables::ageFromBirthdate(odd, at));
            }
        }
        qputenv("TZ", "Pacific/Apia");
        tzset();
        QCOMPARE(patient_tables::ageFromBirthdate("2011-12-30", QDateTime(QDate(2026, 3, 10), QTime(12, 0))), 14);
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        tzset();
    }

    void patternsAndBranchLists() {
        QCOMPARE(patient_tables::containsPattern("100%_a!b"), QString("%100!%!_a!!b%"));
        QCOMPARE(patient_tables::branchPattern("A_B"), QString("%/A!_B/%"));
        QCOMPARE(patient_tables::splitBranchList("Main/North"), QStringList({"Main", "North"}));
        QCOMPARE(patient_tables::splitBranchList(""), QStringList());
        QCOMPARE(patient_tables::joinBranchList({"Main", "North"}), QString("Main/North"));
        QCOMPARE(patient_tables::forDepartment("Dental").patients, QString("patientinfo"));
        QCOMPARE(patient_tables::forDepartment("Optical").balances, QString("opticalPatientBalances"));
        QCOMPARE(patient_tables::forDepartment("null").patients, QString("opticalPatientInfo"));
    }

    void rowTexts() {
        const QDateTime at(QDate(2026, 3, 10), QTime(9, 0));
        AllPatientsState::Row row;
        row.patientID = 7;
        row.name = "Ana Cruz";
        row.nickname = "Ana";
        row.ortho = "O";
        row.birthdate = "2000-03-10";
        row.mobile = "0917";
        row.branchText = "Main/North";
        auto t = AllPatientsState::rowTexts(row, true, at);
        QCOMPARE(t.title, QString("Ana Cruz"));
        QCOMPARE(t.subtitle, QString("Ana  |  26 y.o.  |  0917  |  Main/North"));
        QCOMPARE(t.trailing, QString("O"));
        QCOMPARE(AllPatientsState::rowTexts(row, false, at).trailing, QString());
        row.nickname = row.mobile = row.branchText = row.birthdate = std::nullopt;
        QCOMPARE(AllPatientsState::rowTexts(row, true, at).subtitle, QString("null  |  - y.o.  |  null  |  null"));
    }

    // --- against the server -------------------------------------------------------

    void branchChoices() {
        TestDatabase &db = fresh("branches");
        db.admin("INSERT INTO branches (branch) VALUES ('Main'),('North'),('Cebu')");
        {
            signIn("Admin", "Dental");
            AllPatientsState s(nullptr, false);
            await(s.getBranches());
            // "All", then the rows in the order the server sends them.
            QStringList expected{"All"};
            for (const auto &row : db.admin("SELECT branch FROM branches"))
                expected << *row.first();
            QCOMPARE(expected.size(), 4);
            QCOMPARE(s.branchOptions(), expected);
            QCOMPARE(s.selectedBranch().value_or("-"), QString("All"));
        }
        {
            signIn("Doctor", "Optical", QStringList{"Main"}, QStringList{"Cebu", "North"});
            AllPatientsState s(nullptr, false);
            await(s.getBranches());
            QCOMPARE(s.branchOptions(), QStringList({"Cebu", "North"}));
            QCOMPARE(s.selectedBranch().value_or("-"), QString("Cebu"));
        }
        // No permissions at all: an empty choice, no request, no spinner, no crash.
        for (const auto &list : {std::optional<QStringList>(), std::optional<QStringList>(QStringList())}) {
            signIn("Receptionist", "Dental", list);
            AllPatientsState s(nullptr, false);
            await(s.init());
            QVERIFY(s.branchOptions().isEmpty());
            QVERIFY(!s.selectedBranch());
            QCOMPARE(s.requestsMade(), 0);
            QVERIFY(!s.isLoading());
            QVERIFY(!s.hasMore());
            QVERIFY(s.patients().isEmpty());
        }
    }

    void paging_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("department");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("requests");
        for (const auto &[role, dept] : {std::pair{"Doctor", "Dental"}, std::pair{"Admin", "Optical"}}) {
            for (const auto &[n, req] : {std::pair{0, 1}, std::pair{49, 2}, std::pair{50, 2}, std::pair{51, 3}})
                QTest::addRow("%s %s %d", role, dept, n) << QString(role) << QString(dept) << n << req;
        }
    }
    void paging() {
        QFETCH(QString, role);
        QFETCH(QString, department);
        QFETCH(int, count);
        QFETCH(int, requests);
        TestDatabase &db = fresh("paging");
        const QString table = patient_tables::forDepartment(department).patients;
        signIn(role, department, QStringList{"Main"}, QStringList{"Main"});
        if (role == "Admin") {
            // "All" lists both branches, interleaved by key.
            for (int i = 0; i < count; ++i)
                addPatient(db, table, QString("P%1").arg(i + 1), i % 3 ? "Main" : "Elsewhere");
        } else {
            addPatients(db, table, count, "Main");
            addPatients(db, table, 3, "Elsewhere"); // not this user's branch
        }

        AllPatientsState s(nullptr, false);
        await(s.init());
        QCOMPARE(s.requestsMade(), 1);
        QCOMPARE(int(s.patients().size()), qMin(count, 50));
        QCOMPARE(loadAll(s), requests);
        QCOMPARE(int(s.patients().size()), count);
        // Newest first, every patient once.
        QStringList expected;
        for (int i = count; i >= 1; --i)
            expected << QString("P%1").arg(i);
        QCOMPARE(names(s), expected);
        QVERIFY(!s.isFetching() && !s.isLoading() && !s.hasMore());
    }

    // A branch whose name is part of another's does not list the other's patients;
    // wildcard characters in branch names are plain characters.
    void branchWholeNames() {
        TestDatabase &db = fresh("wholename");
        for (const auto &[name, branch] :
             std::initializer_list<std::pair<QString, std::optional<QString>>>{{"only north", "North"},
                                                                               {"north hills", "North Hills"},
                                                                               {"first of two", "North/Main"},
                                                                               {"second of two", "Main/North"},
                                                                               {"middle", "Cebu/North/Main"},
                                                                               {"northside", "Northside/East"},
                                                                               {"no branch", std::nullopt},
                                                                               {"underscore", "A_B"},
                                                                               {"looks alike", "AxB"},
                                                                               {"percent", "50%"},
                                                                               {"fifty", "500"}})
            addPatient(db, "patientinfo", name, branch);
        struct Case {
            QString branch;
            QStringList expected; // newest first
        };
        for (const Case &c :
             {Case{"North", {"middle", "second of two", "first of two", "only north"}},
              Case{"north hills", {"north hills"}}, Case{"Main", {"middle", "second of two", "first of two"}},
              Case{"A_B", {"underscore"}}, Case{"50%", {"percent"}}, Case{"Nor", {}}}) {
            signIn("Doctor", "Dental", QStringList{c.branch});
            AllPatientsState s(nullptr, false);
            await(s.init());
            loadAll(s);
            QCOMPARE(names(s), c.expected);
        }
    }

    // A branch named "All" is a branch like any other for whoever is permitted
    // for it; only an administrator's "All" lists every branch.
    void allMeansEveryBranchOnlyForAnAdministrator() {
        TestDatabase &db = fresh("allbranch");
        addPatient(db, "patientinfo", "of main", "Main");
        addPatient(db, "patientinfo", "of a branch named All", "All");
        addPatient(db, "patientinfo", "of north", "North");
        for (const auto &[role, expected] :
             {std::pair{"Doctor", QStringList{"of a branch named All"}},
              std::pair{"Receptionist", QStringList{"of a branch named All"}},
              std::pair{"Admin", QStringList{"of north", "of a branch named All", "of main"}}}) {
            signIn(role, "Dental", QStringList{"All"});
            AllPatientsState s(nullptr, false);
            await(s.init());
            QCOMPARE(s.selectedBranch().value_or("-"), QString("All"));
            loadAll(s);
            QCOMPARE(names(s), expected);
        }
    }

    // Search texts are literal: "%", "_" and an apostrophe match only themselves;
    // blanks are no search; nicknames are not searched.
    void searchLiteral_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("percent") << "%" << QStringList{"100% Cotton"};
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b"};
        QTest::newRow("apostrophe") << "O'B" << QStringList{"O'Brien"};
        QTest::newRow("lone apostrophe") << "'" << QStringList{"O'Brien"};
        QTest::newRow("backslash") << "C:\\" << QStringList{"C:\\x"};
        QTest::newRow("escape char") << "!" << QStringList{"Hey!"};
        QTest::newRow("letter case ignored, anywhere") << "brien" << QStringList{"OBrien", "O'Brien"};
        QTest::newRow("trimmed") << "  cotton " << QStringList{"100% Cotton"};
        QTest::newRow("blanks are no search")
            << "   " << QStringList{"Hey!", "C:\\x", "axb", "a_b", "OBrien", "O'Brien", "100 Percent", "100% Cotton"};
        QTest::newRow("nickname not searched") << "secret" << QStringList{};
    }
    void searchLiteral() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        TestDatabase &db = fresh("search");
        for (const QString &n : {"100% Cotton", "100 Percent", "O'Brien", "OBrien", "a_b", "axb", "C:\\x", "Hey!"})
            addPatient(db, "opticalPatientInfo", n, "Main", n == "OBrien" ? "secret" : "n");
        signIn("Supervisor", "Optical", std::nullopt, QStringList{"Main"});
        AllPatientsState s(nullptr, false);
        await(s.init());
        s.setSearchFieldText(text);
        s.searchPatients();
        QVERIFY(s.isFetching());
        QTRY_VERIFY(!s.isFetching());
        loadAll(s);
        QCOMPARE(names(s), expected);
        QCOMPARE(s.searchText().has_value(), !text.trimmed().isEmpty());
    }

    // A page asked for before a newer branch choice or search is thrown away when
    // it arrives: the list never mixes two branches.
    void stalePagesDiscarded() {
        TestDatabase &db = fresh("stale");
        addPatients(db, "patientinfo", 30, "Main");
        addPatients(db, "patientinfo", 20, "North");
        signIn("Doctor", "Dental", QStringList{"Main", "North"});
        AllPatientsState s(nullptr, false);
        await(s.getBranches());
        s.loadPatients(true); // Main, in flight
        QVERIFY(s.isFetching());
        s.setSearchFieldText("P1");
        s.searchPatients();      // Main and "P1", in flight too
        s.chooseBranch("North"); // clears the search
        QVERIFY(!s.searchText());
        QTRY_VERIFY(!s.isFetching() && !s.isLoading());
        spin(100); // the older answers arrive and are dropped
        QCOMPARE(int(s.patients().size()), 20);
        for (const auto &row : s.patients())
            QCOMPARE(row.branchText.value_or(""), QString("North"));
        QCOMPARE(s.requestsMade(), 3);
    }

    // A failed page shows the message once, keeps what was loaded, and is asked
    // for again only on a retry: no endless loop while the server refuses.
    void failedLoadRetries() {
        TestDatabase &db = fresh("failure");
        addPatients(db, "patientinfo", 60, "Main");
        signIn("Doctor", "Dental", QStringList{"Main"});
        AllPatients page(nullptr, false);
        page.resize(600, 400);
        page.show();
        QStringList messages;
        connect(page.state(), &AllPatientsState::message, this, [&](const QString &m) { messages << m; });
        AllPatientsState &s = *page.state();
        await(s.init());
        QCOMPARE(int(s.patients().size()), 50);
        const std::optional<qint64> lastId = s.lastId();

        db.admin("RENAME TABLE patientinfo TO patientinfo_away");
        // Scroll to the loader row: it asks for the next page, which fails.
        page.listView()->scrollToBottom();
        QTRY_COMPARE(s.requestsMade(), 2);
        QTRY_VERIFY(s.loadFailed());
        spin(400); // the loader row is on screen, but no new request goes out
        QCOMPARE(s.requestsMade(), 2);
        QCOMPARE(messages, QStringList{"An error has occurred."});
        QCOMPARE(int(s.patients().size()), 50);
        QCOMPARE(s.lastId(), lastId);
        QVERIFY(s.hasMore() && !s.isFetching() && !s.isLoading());
        QVERIFY(page.model()->hasLoaderRow());
        const QModelIndex loader = page.model()->index(page.model()->rowCount() - 1);
        QCOMPARE(loader.data(PatientListModel::FailedRole).toBool(), true);

        db.admin("RENAME TABLE patientinfo_away TO patientinfo");
        // A click on the loader row retries the same page.
        page.listView()->scrollToBottom();
        QTest::mouseClick(page.listView()->viewport(), Qt::LeftButton, {},
                          page.listView()->visualRect(loader).center());
        QTRY_COMPARE(int(s.patients().size()), 60);
        // The last rows pushed the loader row down; scrolled to, it finds the end.
        QCOMPARE(s.requestsMade(), 3);
        page.listView()->scrollToBottom();
        QTRY_VERIFY(!s.hasMore());
        QCOMPARE(s.requestsMade(), 4);
        QCOMPARE(page.model()->patientCount(), 60);
        QVERIFY(!page.model()->hasLoaderRow());
    }

    // The keyboard alone: Tab reaches the list on its first row, the arrows
    // move the framed row, Enter and Space open that patient's record, and
    // leaving the record gives the focus back to that row. A search leads the
    // keyboard to the first patient found.
    void keyboardOpensARecord() {
        TestDatabase &db = fresh("keyboard");
        db.admin("INSERT INTO branches (branch) VALUES ('Main')");
        addPatients(db, "patientinfo", 3, "Main");
        signIn("Admin", "Dental");
        Navigator nav;
        auto *page = new AllPatients;
        nav.push(page);
        nav.resize(700, 500);
        nav.show();
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        QTRY_COMPARE(page->model()->patientCount(), 3);
        QListView *list = page->listView();
        const QImage unfocused = list->viewport()->grab().toImage();

        auto *search = page->findChild<QLineEdit *>("searchField");
        search->setFocus();
        for (int i = 0; i < 6 && QApplication::focusWidget() != list; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(list->viewport()->grab().toImage() != unfocused); // the focus is drawn

        const auto keyOf = [&](int row) {
            return page->model()->index(row).data(PatientListModel::PatientIdRole).toString();
        };
        for (const auto &[moves, key] :
             {std::pair{QList{Qt::Key_Down, Qt::Key_Down}, Qt::Key_Return}, std::pair{QList{Qt::Key_Up}, Qt::Key_Space},
              std::pair{QList<Qt::Key>{}, Qt::Key_Enter}}) {
            Preferences::store().setText("pxID", "-");
            for (Qt::Key move : moves)
                QTest::keyClick(list, move);
            const int row = list->currentIndex().row();
            QTest::keyClick(list, key);
            QCOMPARE(Preferences::store().text("pxID").value_or("-"), keyOf(row));
            QVERIFY(qobject_cast<ViewRecord *>(nav.top()));
            nav.pop();
            QCOMPARE(nav.top(), page);
            QCOMPARE(QApplication::focusWidget(), list);
            QCOMPARE(list->currentIndex().row(), row);
        }
        QCOMPARE(list->currentIndex().row(), 1);

        search->setFocus();
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(!search->hasFocus());
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentIndex().row(), 0);
    }

    // The screen: the first page fills the model, scrolling fetches the rest, a
    // tap stores the patient, the controls reach the state.
    void screenWiring() {
        TestDatabase &db = fresh("screen");
        db.admin("INSERT INTO branches (branch) VALUES ('Main'),('North')");
        addPatients(db, "patientinfo", 70, "Main");
        addPatient(db, "patientinfo", "Zed North", "North");
        signIn("Admin", "Dental");
        patient_tables::setClock([] { return QDateTime(QDate(2026, 1, 1), QTime(10, 0)); });
        Navigator nav;
        auto *page = new AllPatients;
        nav.push(page);
        nav.resize(700, 500);
        nav.show();
        AllPatientsState &s = *page->state();
        QTRY_COMPARE(page->model()->patientCount(), 50);
        auto *combo = page->findChild<QComboBox *>("branchDropdown");
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentText(), QString("All"));
        const QModelIndex first = page->model()->index(0);
        QCOMPARE(first.data().toString(), QString("Zed North"));
        QCOMPARE(page->model()->index(1).data(PatientListModel::SubtitleRole).toString(),
                 QString("nick70  |  36 y.o.  |  091770  |  Main"));
        QCOMPARE(page->model()->index(1).data(PatientListModel::TrailingRole).toString(), QString("N-O"));

        // Twenty years on before the next page: a row shows the age of the
        // build that added it, whenever it is first drawn.
        patient_tables::setClock([] { return QDateTime(QDate(2046, 1, 1), QTime(10, 0)); });
        page->listView()->scrollToBottom();
        QTRY_COMPARE(page->model()->patientCount(), 71);
        QCOMPARE(s.requestsMade(), 2); // the next page waits until the loader row shows
        QCOMPARE(page->model()->index(49).data(PatientListModel::SubtitleRole).toString(),
                 QString("nick22  |  36 y.o.  |  091722  |  Main"));
        QCOMPARE(page->model()->index(50).data(PatientListModel::SubtitleRole).toString(),
                 QString("nick21  |  56 y.o.  |  091721  |  Main"));
        page->listView()->scrollToBottom();
        QTRY_VERIFY(!s.hasMore());
        QCOMPARE(s.requestsMade(), 3);

        // Tap: pxID is the row's key.
        QTest::mouseClick(page->listView()->viewport(), Qt::LeftButton, {},
                          page->listView()->visualRect(page->model()->index(page->model()->rowCount() - 1)).center());
        const QString lastKey =
            page->model()->index(page->model()->rowCount() - 1).data(PatientListModel::PatientIdRole).toString();
        QCOMPARE(Preferences::store().text("pxID").value_or("-"), lastKey);
        // The record opens over the list; closing it shows the list as it was.
        QVERIFY(qobject_cast<ViewRecord *>(nav.top()));
        QCOMPARE(nav.count(), 2);
        nav.pop();
        QCOMPARE(nav.top(), page);
        QCOMPARE(s.requestsMade(), 3);
        QCOMPARE(page->model()->patientCount(), 71);

        // Search by Enter, then a branch choice clears it.
        auto *search = page->findChild<QLineEdit *>("searchField");
        search->setText("  zed ");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(s.searchText().value_or("-"), QString("zed"));
        QTRY_COMPARE(page->model()->patientCount(), 1);
        combo->setCurrentIndex(combo->findText("Main"));
        emit combo->activated(combo->currentIndex());
        QCOMPARE(search->text(), QString());
        QVERIFY(!s.searchText());
        QCOMPARE(s.selectedBranch().value_or("-"), QString("Main"));
        QTRY_COMPARE(page->model()->patientCount(), 50);
        QCOMPARE(page->model()->index(0).data().toString(), QString("P70"));
    }
};

QTEST_MAIN(TestAllPatients)
#include "test_all_patients.moc"
