// The financial summary against the real database (the
// day totals and what follows from them, month edges, branch lists, the
// latest choice winning, failed loads) and the patients behind a day's sales.
#include "app/pages/main_screen.h"
#include "app/pages/reports/financials/financials.h"
#include "app/pages/reports/financials/patients_from_sales.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/app_colors.h"
#include "app/utils/line_chart.h"
#include "app/utils/navigator.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/day_patients_state.h"
#include "engine/pages/reports/financials/financials_state.h"
#include "tests/pages/report_support.h"
#include "tests/support/focus_contrast.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <ctime>

using namespace velmora;
using namespace velmora::test;

namespace {

// Renders each record as "day:total", using -1 where the day or the total is missing, joined by
// spaces. For example, records for day 3 with 350.5 and day 4 with 30 give "3:350.5 4:30", and an
// empty list gives "". Totals print through QString::arg's default format, so 100.0 shows as
// "100".
template <class Rec>
QString days(const QList<Rec> &list) {
    QStringList out;
    for (const Rec &r : list)
        out << QStringLiteral("%1:%2").arg(r.day.value_or(-1)).arg(r.total ? r.total->toDouble() : -1);
    return out.join(' ');
}

// Renders raw query rows in the same "day:total" shape so they can be compared with days(). Column
// 0 is the day text, or "-" when absent. Column 1 is the total, or 0 when absent, where days()
// would print -1.
QString rowsAsDays(const QList<QList<std::optional<QString>>> &rows) {
    QStringList out;
    for (const auto &r : rows)
        out << QStringLiteral("%1:%2").arg(r.value(0).value_or("-")).arg(r.value(1) ? r.value(1)->toDouble() : 0);
    return out.join(' ');
}

} // namespace

// One ReportFixture serves every case. It opens the "financials" database once, and init() empties
// its tables before each case, so each case seeds only the rows it needs.
class TestFinancials : public QObject {
    Q_OBJECT
    ReportFixture _f;

    // "D 2025-05-03 100" a dental payment, "O ..." an optical one, "E ..." an
    // expense; a fourth word names another branch than North; a time may
    // follow the date with "T".
    void seed(const QStringList &rows) {
        // Each call adds a fresh dental patient and a fresh optical patient, and every seeded
        // payment belongs to one of these two.
        const int dental = _f.patient(true, "Dana", "North");
        const int optical = _f.patient(false, "Olga", "North");
        for (const QString &line : rows) {
            const QStringList w = line.split(' ');
            // The "T" becomes a space so "2025-05-03T09:30:00" is quoted as one SQL datetime.
            // Expense lines below take the date word as written, without this quoting.
            const QString when = sqlText(QString(w[1]).replace('T', ' '));
            // A row of three words belongs to North; a fourth word such as "South" books it to
            // that branch instead.
            const QString branch = w.size() > 3 ? w[3] : QStringLiteral("North");
            // "E" books an expense. "D" books a dental payment for Dana, and any other letter
            // books an optical payment for Olga.
            if (w[0] == "E")
                _f.expense(w[1], w[2], branch);
            else
                _f.entry(w[0] == "D", w[0] == "D" ? dental : optical, when, w[2], branch);
        }
    }

private slots:
    void initTestCase() {
        // Local time is New York for the whole run. That zone's clock changes on 2026-03-08 and
        // 2026-11-01, which gives the 23-hour and 25-hour days used in patientsFromSales. tzset()
        // is called after qputenv so the C library picks up the new zone.
        qputenv("TZ", "America/New_York");
        tzset();
        _f.open("financials");
    }
    // Every case starts from empty tables with an Admin signed into Dental. Cases that need
    // another role or department sign in again themselves.
    void init() {
        _f.emptyTables();
        signIn("Admin", "Dental");
    }
    void cleanup() {
        closeAllDialogs();
        // Clears the fixed clock that patientsFromSales sets, so later cases read the real time.
        patient_tables::setClock({});
    }
    void cleanupTestCase() { _f.close(); }

    // Each row gives the month and the seed lines, then the expected per-day dental, total-sales,
    // revenue and expense lists, the five summary strings, and the highest single-day sale.
    void figures_data() {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("dental");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("revenueDays");
        QTest::addColumn<QString>("expenseDays");
        QTest::addColumn<QStringList>("texts"); // revenue, sales, expenses, dental, optical
        QTest::addColumn<double>("highest");
        const QDate may(2025, 5, 1);
        QTest::newRow("empty month") << may << QStringList{} << ""
                                     << ""
                                     << ""
                                     << "" << QStringList{"PHP 0.00", "PHP 0.00", "PHP 0.00", "PHP 0.00", "PHP 0.00"}
                                     << 0.0;
        // With no sales there are no revenue days at all. Revenue is still 0 - 150 - 50 = -200 for
        // the month.
        QTest::newRow("expenses only") << may << QStringList{"E 2025-05-02 150", "E 2025-05-09 50"} << ""
                                       << ""
                                       << ""
                                       << "2:150 9:50"
                                       << QStringList{"PHP -200.00", "PHP 0.00", "PHP 200.00", "PHP 0.00", "PHP 0.00"}
                                       << 0.0;
        // Day 3 has dental 100 + 50.5 = 150.5 and optical 200, so its total is 350.5. Day 4 has
        // only optical 30. The month's sales are 380.5, split into dental 150.5 and optical 230.
        QTest::newRow("both departments on one day")
            << may
            << QStringList{"D 2025-05-03 100", "D 2025-05-03T09:30:00 50.5", "O 2025-05-03 200", "O 2025-05-04 30"}
            << "3:150.5"
            << "3:350.5 4:30"
            << "3:350.5 4:30"
            << "" << QStringList{"PHP 380.50", "PHP 380.50", "PHP 0.00", "PHP 150.50", "PHP 230.00"} << 350.5;
        // Revenue per day is sales minus expenses: day 10 gives 900 - 400 = 500, and day 11 gives
        // 100 - 250 = -150. Day 12 has only an expense, so it has no revenue entry. For the month,
        // 1000 - 720 = 280. The highest figure is 900, the highest day's sales, not the highest
        // day's revenue.
        QTest::newRow("negative revenue day, highest sale before expenses")
            << may
            << QStringList{"D 2025-05-10 900", "E 2025-05-10 400", "D 2025-05-11 100", "E 2025-05-11 250",
                           "E 2025-05-12 70"}
            << "10:900 11:100"
            << "10:900 11:100"
            << "10:500 11:-150"
            << "10:400 11:250 12:70"
            << QStringList{"PHP 280.00", "PHP 1000.00", "PHP 720.00", "PHP 1000.00", "PHP 0.00"} << 900.0;
        // A NULL payment still makes its day appear, as 0. Day 6 is therefore 0 + 20 = 20.
        QTest::newRow("NULL payments count as 0")
            << may << QStringList{"D 2025-05-05 NULL", "D 2025-05-06 NULL", "D 2025-05-06 20"} << "5:0 6:20"
            << "5:0 6:20"
            << "5:0 6:20"
            << "" << QStringList{"PHP 20.00", "PHP 20.00", "PHP 0.00", "PHP 20.00", "PHP 0.00"} << 20.0;
        // Rows one second before 1 December and at 1 January 00:00 fall outside the month, and the
        // South rows fall outside North. That leaves sales of 10 + 20 = 30, an expense of 5, and
        // revenue of 25, with day 31 at 20 - 5 = 15.
        QTest::newRow("December, its edges and another branch")
            << QDate(2025, 12, 1)
            << QStringList{"D 2025-11-30T23:59:59 1",  "D 2025-12-01T00:00:00 10", "D 2025-12-31T23:59:59 20",
                           "D 2026-01-01T00:00:00 99", "E 2025-12-31 5",           "E 2026-01-01 7",
                           "D 2025-12-15 500 South",   "E 2025-12-15 60 South"}
            << "1:10 31:20"
            << "1:10 31:20"
            << "1:10 31:15"
            << "31:5" << QStringList{"PHP 25.00", "PHP 30.00", "PHP 5.00", "PHP 30.00", "PHP 0.00"} << 20.0;
        // 29 February counts in the month, while rows on 31 January and 1 March do not.
        QTest::newRow("February of a leap year")
            << QDate(2024, 2, 1) << QStringList{"D 2024-02-29T18:00:00 5", "D 2024-03-01 7", "D 2024-01-31 3"} << "29:5"
            << "29:5"
            << "29:5"
            << "" << QStringList{"PHP 5.00", "PHP 5.00", "PHP 0.00", "PHP 5.00", "PHP 0.00"} << 5.0;
    }
    void figures() {
        QFETCH(QDate, month);
        QFETCH(QStringList, rows);
        QFETCH(QString, dental);
        QFETCH(QString, totals);
        QFETCH(QString, revenueDays);
        QFETCH(QString, expenseDays);
        QFETCH(QStringList, texts);
        QFETCH(double, highest);
        _f.branches({"North", "South"});
        seed(rows);

        FinancialsState state(nullptr, false);
        // With no branch chosen yet, loadingData is already set and lastDay already follows the
        // month, for example 31 for May or 29 for February 2024. The queries are run here by hand
        // instead.
        state.chooseMonth(month); // no branch yet: only the month changes
        QVERIFY(state.loadingData);
        QCOMPARE(state.lastDay, report_rules::daysInMonth(month.year(), month.month()));
        // The branch is set directly rather than through chooseBranch, so the only load is the one
        // awaited below.
        state.selectedBranch = "North";
        await(state.queries());
        QVERIFY(!state.loadingData);
        QVERIFY(!state.dataFailed);
        QCOMPARE(days(state.dentalSales), dental);
        QCOMPARE(days(state.totalSales), totals);
        QCOMPARE(days(state.dailyRevenue), revenueDays);
        QCOMPARE(days(state.dailyExpenses), expenseDays);
        QCOMPARE((QStringList{state.revenueString, state.totalSalesString, state.expensesString,
                              state.dentalSalesString, state.opticalSalesString}),
                 texts);
        QCOMPARE(state.highestSale, highest);

        // The date ranges find the rows that MONTH() and YEAR() find.
        const QString byMonth = QStringLiteral(" WHERE branch = 'North' AND MONTH(%1) = %2 AND YEAR(%1) = %3 "
                                               "GROUP BY DAY(%1) ORDER BY 1");
        // Cross-checks the state's dental and expense lists against an independent MONTH()/YEAR()
        // query over the same North rows. IFNULL mirrors the rule that a NULL payment counts as 0.
        auto monthly = [&](const QString &select, const QString &column) {
            return rowsAsDays(_f.db().admin(select + byMonth.arg(column).arg(month.month()).arg(month.year())));
        };
        QCOMPARE(days(state.dentalSales),
                 monthly("SELECT DAY(treatmentdate), SUM(IFNULL(amountpaid,0)) FROM TreatmentRecord", "treatmentdate"));
        QCOMPARE(days(state.dailyExpenses),
                 monthly("SELECT DAY(expenseDate), SUM(amount) FROM expenses", "expenseDate"));
    }

    // A sale and the expense booked with it, committed together at another
    // desk after the load read the expenses and before it read the sales:
    // the month's figures are of one moment, without both or with both.
    void figuresAreOneMoment() {
        _f.branches({"North"});
        seed({"D 2025-05-05 100", "E 2025-05-06 30"});
        const QString dana = _f.db().adminValue("SELECT PatientID FROM patientinfo WHERE name = 'Dana'");
        bool booked = false;
        // The hook runs once, on the first statement that reads the sales. At that moment it
        // commits a 40 expense and a 40 sale for Dana through the admin connection.
        MySQLService::instance().setStatementHook([&](const QString &sql) {
            // The booked flag keeps the second load below from inserting the rows again.
            if (!booked && sql.startsWith("SELECT DAY(treatmentdate)")) {
                booked = true;
                _f.db().admin(
                    "START TRANSACTION;"
                    "INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch)"
                    " VALUES ('2025-05-07', 'Lab', 40, 'Ana', 'North');"
                    "INSERT INTO TreatmentRecord (treatmentdate, amountcharged, amountpaid, PatientID, branch)"
                    " VALUES ('2025-05-07', 0, 40, " +
                    dana +
                    ", 'North');"
                    "COMMIT;");
            }
        });
        // The hook is removed even when a check fails, so no later case runs the insert.
        auto unhook = qScopeGuard([] { MySQLService::instance().setStatementHook({}); });
        FinancialsState state(nullptr, false);
        state.chooseMonth(QDate(2025, 5, 1));
        state.selectedBranch = "North";
        await(state.queries());
        QVERIFY(booked);
        // The first load sees neither inserted row: expenses 30, dental 100, revenue 70. Revenue
        // alone would not show a mixed read, because the two inserts cancel out. That is why
        // expenses and dental are checked as well.
        QCOMPARE((QStringList{state.expensesString, state.dentalSalesString, state.revenueString}),
                 (QStringList{"PHP 30.00", "PHP 100.00", "PHP 70.00"}));
        // A second load sees both rows: expenses 30 + 40 = 70, dental 100 + 40 = 140, and revenue
        // still 70.
        await(state.queries());
        QCOMPARE((QStringList{state.expensesString, state.dentalSalesString, state.revenueString}),
                 (QStringList{"PHP 70.00", "PHP 140.00", "PHP 70.00"}));
    }

    void branchLists_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("expected");
        // An empty expected list is filled in the test from the server's own branch rows, in the
        // order the server returns them.
        QTest::newRow("Admin: the server's order") << "Admin" << QStringList{};
        // The two lists given to signIn merge in first-seen order without repeats: South and North
        // from the first, then West from the second. East exists only on the server and is not
        // offered.
        QTest::newRow("Branch Head: both departments, each once")
            << "Branch Head" << QStringList{"Select Branch", "South", "North", "West"};
    }
    void branchLists() {
        QFETCH(QString, role);
        QFETCH(QStringList, expected);
        _f.branches({"North", "East", "South"});
        signIn(role, "Optical", QStringList{"South", "North"}, QStringList{"North", "West", "South"});
        FinancialsState state(nullptr, false);
        await(state.getBranches());
        // Column 1 of each branches row is the name, kept in the order the server returns it.
        if (expected.isEmpty()) // as the server sends "SELECT * FROM branches;"
            for (const auto &row : _f.db().admin("SELECT * FROM branches"))
                expected << *row.value(1);
        if (role == "Admin")
            expected.prepend("Select Branch");
        QCOMPARE(state.branchList, expected);
        QVERIFY(!state.loadingBranches);
        // An Admin can pick months back to January 2018, while a Branch Head starts at January
        // 2025.
        QCOMPARE(state.firstPickableMonth(), role == "Admin" ? QDate(2018, 1, 1) : QDate(2025, 1, 1));
    }

    // A newer choice of branch or month while a load runs: only the newest
    // load's figures are shown.
    void latestChoiceWins() {
        _f.branches({"North", "South"});
        seed({"D 2025-05-05 100", "D 2025-05-05 200 South", "D 2025-06-05 300 South"});
        FinancialsState state(nullptr, false);
        state.chooseMonth(QDate(2025, 5, 1));
        // North's load is still running when South is chosen, so the North load is superseded.
        state.chooseBranch("North");
        state.chooseBranch("South"); // while North's load runs
        QVERIFY(waitFor([&] { return !state.loadingData; }));
        // Lets the stale North answer arrive after South's figures are in. Dental must still show
        // South's 200.
        finishStatements(); // North's answer has come too
        QCOMPARE(state.dentalSalesString, QString("PHP 200.00"));

        // Choosing May and then June for South leaves only June's load to show: one 300 sale on
        // day 5.
        state.chooseMonth(QDate(2025, 5, 1));
        state.chooseMonth(QDate(2025, 6, 1));
        QVERIFY(waitFor([&] { return !state.loadingData; }));
        finishStatements();
        QCOMPARE(state.monthText, QString("June 2025"));
        QCOMPARE(state.dentalSalesString, QString("PHP 300.00"));
        QCOMPARE(days(state.dentalSales), QString("5:300"));

        // A month chosen without a branch drops a load still running.
        state.chooseMonth(QDate(2025, 5, 1));
        state.chooseBranch(QString()); // the placeholder
        QVERIFY(!state.branchChosen());
        // After 300 ms the dropped load has had time to finish, yet June's 300 remains.
        spin(300);
        QCOMPARE(state.dentalSalesString, QString("PHP 300.00"));
    }

    // The placeholder is told by its place in the drop-down: a real branch of
    // the same name is listed, chosen and summed like any other.
    void branchNamedLikeThePlaceholder() {
        _f.branches({"Select Branch", "North"});
        const int dana = _f.patient(true, "Dana", "Select Branch");
        // A dental payment of 80 and an expense of 30 give the "Select Branch" branch a revenue of
        // 50.
        _f.entry(true, dana, "'2025-05-07 10:00:00'", "80", "Select Branch");
        _f.expense("2025-05-07", "30", "Select Branch");
        auto page = std::make_unique<Financials>(nullptr, true);
        page->resize(825, 750);
        page->show();
        FinancialsState *state = page->state();
        QVERIFY(waitFor([&] { return !state->loadingBranches; }));
        auto *box = page->findChild<QComboBox *>("branchDropDown");
        // The placeholder, then the branches in the server's order.
        QCOMPARE(state->branchList.first(), QString("Select Branch"));
        // The server's order is not fixed here, so the names after the placeholder are sorted
        // before comparing.
        QStringList branches = state->branchList.mid(1);
        branches.sort();
        QCOMPARE(branches, (QStringList{"North", "Select Branch"}));
        // The search starts at index 1 to skip the placeholder at 0 and find the real branch of
        // that name.
        const int named = int(state->branchList.indexOf("Select Branch", 1));
        QCOMPARE(box->currentIndex(), 0);
        state->chooseMonth(QDate(2025, 5, 1));
        box->setCurrentIndex(named);
        QVERIFY(state->branchChosen());
        QVERIFY(waitFor([&] { return !state->loadingData; }));
        // Choosing the real branch leaves the drop-down on that entry, even though its text equals
        // the placeholder's.
        QCOMPARE(box->currentIndex(), named); // not taken back to the placeholder
        QVERIFY(page->findChild<QWidget *>("summary")->isVisible());
        QCOMPARE(page->findChild<QLabel *>("dentalText")->text(), QString("Dental: PHP 80.00"));
        QCOMPARE(page->findChild<QLabel *>("revenueText")->text(), QString("Revenue: PHP 50.00"));
        QCOMPARE(page->chart()->data().branch, QString("Select Branch"));
        box->setCurrentIndex(0);
        QVERIFY(!state->branchChosen());
        QVERIFY(!page->findChild<QWidget *>("summary")->isVisible());

        // A Branch Head permitted for it keeps it after the placeholder.
        signIn("Branch Head", "Dental", QStringList{"Select Branch", "North"}, QStringList{"Select Branch"});
        FinancialsState head(nullptr, false);
        await(head.getBranches());
        // signIn's lists {"Select Branch", "North"} and {"Select Branch"} merge to "Select Branch"
        // and "North", which then follow the placeholder.
        QCOMPARE(head.branchList, (QStringList{"Select Branch", "Select Branch", "North"}));
    }

    // A failed load shows the error with a way to try again; the month and the
    // branch stay choosable.
    void failedLoads() {
        _f.branches({"North"});
        seed({"D 2025-05-05 100"});
        auto page = std::make_unique<Financials>(nullptr, false);
        page->resize(825, 750);
        page->show();
        FinancialsState *state = page->state();

        // With the branches table hidden, the branch load fails and the page shows its full-page
        // error instead of the drop-down.
        _f.hide("branches");
        await(state->getBranches());
        QVERIFY(state->branchesFailed);
        // The words stay on the page with its TRY AGAIN, none in the header.
        QVERIFY(page->findChild<QLabel *>("loadError")->isVisible());
        QCOMPARE(page->findChild<QLabel *>("loadError")->text(), QStringLiteral("An error has occurred."));
        QVERIFY(page->findChild<QPushButton *>("retryButton")->isVisible());
        // The smaller header retry stays hidden, so only the page's TRY AGAIN is offered.
        QVERIFY(!page->findChild<QPushButton *>("branchRetry")->isVisible());
        QVERIFY(!page->findChild<QComboBox *>("branchDropDown")->isVisible());
        _f.restore("branches");
        // After the table is restored, the retry loads the branches again and the drop-down comes
        // back with North.
        page->findChild<QPushButton *>("retryButton")->click();
        QVERIFY(waitFor([&] { return !state->loadingBranches; }));
        QCOMPARE(state->branchList, (QStringList{"Select Branch", "North"}));

        state->chooseMonth(QDate(2025, 5, 1));
        // The month is already chosen, so choosing North starts a data load that fails on the
        // hidden table.
        _f.hide("TreatmentRecord");
        page->findChild<QComboBox *>("branchDropDown")->setCurrentText("North");
        QVERIFY(waitFor([&] { return state->dataFailed; }));
        QVERIFY(page->findChild<QLabel *>("loadError")->isVisible());
        QVERIFY(!page->findChild<QWidget *>("summary")->isVisible());
        _f.restore("TreatmentRecord");
        // Clicking retry after the restore reloads the same month and branch, and the summary
        // returns with dental 100.
        page->findChild<QPushButton *>("retryButton")->click();
        QVERIFY(waitFor([&] { return !state->loadingData; }));
        QVERIFY(!state->dataFailed);
        QVERIFY(page->findChild<QWidget *>("summary")->isVisible());
        QCOMPARE(page->findChild<QLabel *>("dentalText")->text(), QString("Dental: PHP 100.00"));
    }

    // The page: nothing but the header and the empty box without a branch;
    // with one the title, chart, legend and summary; a tap on a day of the
    // chart opens that day's patients.
    void pageAndChartTap() {
        _f.branches({"North", "South"});
        // Ana's branch text holds two names, while her payment is booked to North.
        const int ana = _f.patient(true, "Ana Cruz", "North/South");
        const int ben = _f.patient(true, "Ben Reyes", "North");
        _f.entry(true, ana, "'2025-05-07 10:00:00'", "350", "North");
        // Ben's 0 payment on the 7th adds nothing to the sales, but it still counts when listing
        // the day's patients.
        _f.entry(true, ben, "'2025-05-07 11:00:00'", "0", "North");
        _f.entry(true, ben, "'2025-05-08 11:00:00'", "20", "North");
        Navigator nav;
        nav.resize(825, 750);
        // The Navigator takes the page, so it is not held in a unique_ptr like the pages in the
        // earlier cases.
        auto *page = new Financials(nullptr, true);
        nav.push(page);
        nav.show();
        FinancialsState *state = page->state();
        QVERIFY(waitFor([&] { return !state->loadingBranches; }));
        QVERIFY(!page->findChild<QLabel *>("dailySalesTitle")->isVisible());
        QVERIFY(!page->findChild<QWidget *>("chartLegend")->isVisible());
        // No chart exists until a branch is chosen and its data has loaded.
        QVERIFY(!page->chart());

        state->chooseMonth(QDate(2025, 5, 1));
        QCOMPARE(page->findChild<QLabel *>("monthText")->text(), QString("May 2025"));
        page->findChild<QComboBox *>("branchDropDown")->setCurrentText("North");
        QVERIFY(waitFor([&] { return !state->loadingData; }));
        QVERIFY(page->findChild<QLabel *>("dailySalesTitle")->isVisible());
        QCOMPARE(page->findChild<QLabel *>("summaryTitle")->text(), QString("May Summary"));
        // Sales are 350 + 0 + 20 = 370.
        QCOMPARE(page->findChild<QLabel *>("totalSalesText")->text(), QString("Total Sales: PHP 370.00"));
        VLLineChart *chart = page->chart();
        // On failure, the message shows whether the load failed and which branch was chosen.
        QVERIFY2(chart, qPrintable(QString("failed %1 branch %2").arg(state->dataFailed).arg(state->selectedBranch)));
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->data().lastDay, 31);
        QCOMPARE(chart->data().highestSale, 350.0);

        // The click lands on the chart's point for day 7 at 350, mapped into widget coordinates.
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->toScreen({7, 350}).toPoint());
        auto *day = qobject_cast<PatientsFromSales *>(nav.top());
        QVERIFY(day);
        QCOMPARE(day->state()->selectedBranch, QString("North"));
        // The day page opens at local midnight of the tapped day, for the branch the chart shows.
        QCOMPARE(*day->state()->date, QDateTime(QDate(2025, 5, 7), QTime(0, 0)));
        QVERIFY(waitFor([&] { return !day->state()->isLoading; }));
        QStringList names;
        for (const ReportRow &r : day->state()->patientRows)
            names << shownText(r, "name");
        names.sort();
        QCOMPARE(names, (QStringList{"Ana Cruz", "Ben Reyes"})); // a day's entry without payment counts
        QCOMPARE(day->findChild<QLabel *>("dayTitle")->text(), QString("May 07, 2025"));
        day->findChild<QToolButton *>("backButton")->click();
        // The back button pops the day page and leaves the financials page on top again.
        QCOMPARE(nav.top(), page);

        // Another month's figures go into the same chart.
        state->chooseMonth(QDate(2025, 6, 1));
        QVERIFY(waitFor([&] { return !state->loadingData; }));
        // The new month's figures go into the existing chart object instead of a new one. lastDay
        // drops from 31 to 30.
        QCOMPARE(page->chart(), chart);
        QCOMPARE(chart->data().lastDay, 30);
        QCOMPARE(chart->data().monthText, QString("June 2025"));
        QVERIFY(chart->isVisible());

        // Back to no branch: title, legend and summary go, the box empties.
        page->findChild<QComboBox *>("branchDropDown")->setCurrentText("Select Branch");
        QVERIFY(!page->findChild<QLabel *>("dailySalesTitle")->isVisible());
        QVERIFY(!page->findChild<QWidget *>("summary")->isVisible());
        QVERIFY(!chart->isVisible());
    }

    // The chart from the keyboard: the Tab stop after the branch, framed in
    // the accent (3:1 or more on its dark ground) while it has the focus;
    // Left and Right go from day to day of those with a point and show that
    // day's tooltip, which a screen reader reads too; Enter opens the day as
    // a tap does, and the day is still shown when the page comes back.
    void chartFromTheKeyboard() {
        _f.branches({"North"});
        const int ana = _f.patient(true, "Ana Cruz", "North");
        const int ben = _f.patient(true, "Ben Reyes", "North");
        _f.entry(true, ana, "'2025-05-07 10:00:00'", "350", "North");
        _f.entry(true, ben, "'2025-05-12 11:00:00'", "20", "North");
        _f.expense("2025-05-03", "15", "North");
        Navigator nav;
        nav.resize(825, 750);
        auto *page = new Financials(nullptr, true);
        nav.push(page);
        nav.show();
        // The window must be active so that Tab moves focus and the key presses reach the chart.
        nav.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        FinancialsState *state = page->state();
        QVERIFY(waitFor([&] { return !state->loadingBranches; }));
        state->chooseMonth(QDate(2025, 5, 1));
        auto *branch = page->findChild<QComboBox *>("branchDropDown");
        branch->setCurrentText("North");
        QVERIFY(waitFor([&] { return !state->loadingData; }));
        VLLineChart *chart = page->chart();
        QVERIFY(chart);
        auto *box = page->findChild<QWidget *>("chartBox");
        // The chart's area in chartBox coordinates. Both images are grabbed over this same
        // rectangle.
        const QRect place(chart->mapTo(box, QPoint()), chart->size());
        branch->setFocus(Qt::TabFocusReason);
        const QImage plain = box->grab(place).toImage();
        QTest::keyClick(branch, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), chart);
        const QImage framed = box->grab(place).toImage();
        // At least 2 × (width + height) pixels must change on focus. That is roughly one ring of
        // pixels around the chart, which the focus frame should account for.
        QVERIFY(velmora::test::focusPixels(plain, framed) >= 2 * (chart->width() + chart->height()));
        QVERIFY(chart->shownSpots().isEmpty());

        const auto key = [chart](Qt::Key k) { QTest::keyClick(chart, k); };
        // Only days 3, 7 and 12 have a point. Keys move between these days: Right stops at 12,
        // Left stops at 3, Home goes to 3 and End goes to 12. Day 3 has only an expense, so its
        // tooltip shows only the expense line.
        const struct {
            Qt::Key key;
            int day;
            QStringList lines;
        } walk[] = {
            {Qt::Key_Right, 3, {"Expenses: 15.00"}},
            {Qt::Key_Right, 7, {"Dental: 350.00", "Sales: 350.00", "Revenue: 350.00"}},
            {Qt::Key_Right, 12, {"Dental: 20.00", "Sales: 20.00", "Revenue: 20.00"}},
            {Qt::Key_Right, 12, {"Dental: 20.00", "Sales: 20.00", "Revenue: 20.00"}},
            {Qt::Key_Home, 3, {"Expenses: 15.00"}},
            {Qt::Key_Left, 3, {"Expenses: 15.00"}},
            {Qt::Key_End, 12, {"Dental: 20.00", "Sales: 20.00", "Revenue: 20.00"}},
            {Qt::Key_Left, 7, {"Dental: 350.00", "Sales: 350.00", "Revenue: 350.00"}},
        };
        for (const auto &step : walk) {
            key(step.key);
            QCOMPARE(chart->keyDay(), step.day);
            QCOMPARE(VLLineChart::tooltipLines(chart->shownSpots()), step.lines);
            // The accessible text is "May <day>: " followed by the tooltip lines joined by ", ".
            // For example: "May 7: Dental: 350.00, Sales: 350.00, Revenue: 350.00".
            QVERIFY(chart->accessibleDescription().startsWith(QStringLiteral("May %1: ").arg(step.day)));
            QVERIFY(chart->accessibleDescription().endsWith(step.lines.join(", ")));
        }
        // The walk ends on day 7, so the grab now includes that day's marker and tooltip as well
        // as the frame.
        QVERIFY(box->grab(place).toImage() != framed); // the day and its tooltip are drawn

        // Return opens the day the keyboard has reached, which is the 7th. Only Ana paid on the
        // 7th, so the day page lists one patient.
        key(Qt::Key_Return);
        auto *day = qobject_cast<PatientsFromSales *>(nav.top());
        QVERIFY(day);
        QCOMPARE(*day->state()->date, QDateTime(QDate(2025, 5, 7), QTime(0, 0)));
        QVERIFY(waitFor([&] { return !day->state()->isLoading; }));
        QCOMPARE(day->state()->patientRows.size(), 1);
        day->findChild<QToolButton *>("backButton")->click();
        QCOMPARE(nav.top(), page);
        // After coming back, focusing the chart restores the 7th and its tooltip.
        chart->setFocus(Qt::TabFocusReason);
        QCOMPARE(chart->keyDay(), 7);
        QCOMPARE(VLLineChart::tooltipLines(chart->shownSpots()).value(0), QString("Dental: 350.00"));
        // An expense-only day opens its (empty) day too.
        key(Qt::Key_Home);
        // Space opens the chosen day just as Return does, here the expense-only 3rd.
        key(Qt::Key_Space);
        day = qobject_cast<PatientsFromSales *>(nav.top());
        QVERIFY(day);
        QCOMPARE(*day->state()->date, QDateTime(QDate(2025, 5, 3), QTime(0, 0)));
        QVERIFY(waitFor([&] { return !day->state()->isLoading; }));
        day->findChild<QToolButton *>("backButton")->click();
        QCOMPARE(nav.top(), page);

        // Another month: no day chosen; Left starts from the last day.
        state->chooseMonth(QDate(2025, 6, 1));
        QVERIFY(waitFor([&] { return !state->loadingData; }));
        // A new month clears the chosen day, which is 0.
        QCOMPARE(chart->keyDay(), 0);
        chart->setFocus(Qt::TabFocusReason);
        // June has no points, so Left finds no day and Return opens nothing.
        key(Qt::Key_Left); // no points this month: nothing to choose
        QCOMPARE(chart->keyDay(), 0);
        key(Qt::Key_Return);
        QCOMPARE(nav.top(), page);
        // The accent used for the focus frame must reach a 3:1 contrast against the side menu
        // colour.
        QVERIFY(velmora::test::contrastRatio(AppColors::mainColor(), AppColors::sideMenuBG()) >= 3.0);
    }

    void patientsFromSales_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QDate>("day");
        // Each line joins the title, subtitle and trailing text of a row shown in the list.
        QTest::addColumn<QStringList>("expected"); // "name|subtitle|trailing"
        QTest::newRow("dental") << "Dental" << QDate(2026, 3, 4)
                                << QStringList{"Ana|Female  |  26 y.o.  |  North/South|O",
                                               "Ben|Male  |  29 y.o.  |  North|", "Cy|Female  |  - y.o.  |  North|N-O"};
        QTest::newRow("optical") << "Optical" << QDate(2026, 3, 4) << QStringList{"Opal|Female  |  35 y.o.  |  North|"};
        // The clock goes forward that night: the day ends at local midnight,
        // 23 hours after it began.
        QTest::newRow("a 23-hour day") << "Dental" << QDate(2026, 3, 8)
                                       << QStringList{"Dee|Female  |  35 y.o.  |  North|O"};
        // ... and back: the day has 25 hours.
        QTest::newRow("a 25-hour day") << "Dental" << QDate(2026, 11, 1)
                                       << QStringList{"Eve|Female  |  35 y.o.  |  North|O"};
    }
    void patientsFromSales() {
        QFETCH(QString, department);
        QFETCH(QDate, day);
        QFETCH(QStringList, expected);
        // Ages are measured against this fixed clock, 7 March 2026, rather than against the day
        // being viewed. Ana, born 2000-03-07, is 26 here. Ben, born 1996-03-08, is still 29.
        patient_tables::setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(12, 0)); });
        signIn("Admin", department);
        const int ana = _f.patient(true, "Ana", "North/South", "2000-03-07", "O");
        const int ben = _f.patient(true, "Ben", "North", "1996-03-08", QString(), "Male");
        // Without a birth date, Cy's age is shown as "- y.o.".
        const int cy = _f.patient(true, "Cy", "North", "", "N-O");
        const int dee = _f.patient(true, "Dee", "North");
        const int eve = _f.patient(true, "Eve", "North");
        const int opal = _f.patient(false, "Opal", "North");
        _f.entry(true, ana, "'2026-03-04 08:00:00'", "10", "North");
        _f.entry(true, ana, "'2026-03-04 23:59:59'", "10", "North"); // two entries: listed once
        _f.entry(true, ben, "'2026-03-04 00:00:00'", "0", "North");
        _f.entry(true, cy, "'2026-03-04 12:00:00'", "NULL", "North");
        _f.entry(true, dee, "'2026-03-04 12:00:00'", "5", "South"); // another branch
        // Midnight that begins the 5th belongs to the next day, not to the 4th.
        _f.entry(true, dee, "'2026-03-05 00:00:00'", "5", "North"); // the next day
        _f.entry(true, dee, "'2026-03-08 23:30:00'", "5", "North");
        // On 8 March the day ends at 00:00 on the 9th, 23 hours after it began. Eve's 00:30 entry
        // falls after that, so it is not listed that day.
        _f.entry(true, eve, "'2026-03-09 00:30:00'", "5", "North"); // inside a 24-hour window from the 8th
        // On 1 November the day lasts 25 hours. Eve's 23:30 entry is 24.5 hours after 00:00 and
        // still belongs to that day.
        _f.entry(true, eve, "'2026-11-01 23:30:00'", "5", "North"); // outside a 24-hour window from the 1st
        _f.entry(false, opal, "'2026-03-04 09:00:00'", "5", "North");

        // startOfDay gives New York local midnight, so the day's window follows the clock change.
        auto page = std::make_unique<PatientsFromSales>("North", day.startOfDay());
        QVERIFY(waitFor([&] { return !page->state()->isLoading; }));
        QStringList shown;
        // The texts are read from the list view as displayed, then sorted because the row order is
        // not compared.
        for (int i = 0; i < page->rows()->rowCount(); ++i) {
            const DayListView::ShownRow row = page->list()->shownRow(i);
            shown << row.titleText + "|" + row.subtitleText + "|" + row.trailingText;
        }
        shown.sort();
        QCOMPARE(shown, expected);

        // Only the dental case for 4 March also tries the department switch.
        if (department == "Dental" && day == QDate(2026, 3, 4)) {
            // The department switch lists the optical patients of the same day.
            page->findChild<QComboBox *>("departmentDropDown")->setCurrentText("Optical");
            QVERIFY(waitFor([&] { return !page->state()->isLoading; }));
            // Opal's optical payment on the 4th is the only optical entry listed.
            QCOMPARE(page->state()->patientRows.size(), 1);
            QCOMPARE(shownText(page->state()->patientRows.first(), "name"), QString("Opal"));
        }
    }

    // The age on the birthday and the day before.
    void calendarAge() {
        // The birthday itself completes the year, while the day before it does not.
        QCOMPARE(DayPatientsState::calendarAge(QString("2000-03-07"), QDate(2025, 3, 7)), std::optional<int>(25));
        QCOMPARE(DayPatientsState::calendarAge(QString("2000-03-07"), QDate(2025, 3, 6)), std::optional<int>(24));
        // In a year without 29 February, 28 February still comes before the birthday, so the age
        // is 24.
        QCOMPARE(DayPatientsState::calendarAge(QString("2000-02-29"), QDate(2025, 2, 28)), std::optional<int>(24));
        // A missing or unparsable birth date gives no age.
        QVERIFY(!DayPatientsState::calendarAge(std::nullopt, QDate(2025, 3, 6)));
        QVERIFY(!DayPatientsState::calendarAge(QString("soon"), QDate(2025, 3, 6)));
    }

    // A failed load ends with the error and the back arrow; a patient row
    // opens the record in the list's department and the list loads again
    // when it closes.
    void patientsFromSalesFailureAndRecord() {
        signIn("Admin", "Dental");
        const int ana = _f.patient(true, "Ana", "North");
        _f.entry(true, ana, "'2026-03-04 08:00:00'", "10", "North");
        Navigator nav;
        auto *page = new PatientsFromSales("North", QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
        nav.push(page);
        // The table is hidden before getPatients, so this load fails. The page is shown only
        // afterwards.
        _f.hide("TreatmentRecord");
        page->state()->getPatients();
        QVERIFY(waitFor([&] { return !page->state()->isLoading; }));
        QVERIFY(page->state()->loadFailed);
        nav.show();
        QVERIFY(page->findChild<QToolButton *>("backButton")->isVisible());
        QVERIFY(page->findChild<QLabel *>("loadError")->isVisible());
        _f.restore("TreatmentRecord");
        page->findChild<QPushButton *>("retryButton")->click();
        QVERIFY(waitFor([&] { return !page->state()->isLoading; }));
        QCOMPARE(page->state()->patientRows.size(), 1);

        page->findChild<QComboBox *>("departmentDropDown")->setCurrentText("Dental");
        // Opening a row stores the patient's id under "pxID" and pushes the record in the list's
        // current department.
        emit page->rowClicked(0);
        QCOMPARE(Preferences::store().text("pxID"), QString::number(ana));
        auto *record = qobject_cast<ViewRecord *>(nav.top());
        QVERIFY(record);
        QCOMPARE(record->state()->screenDepartment, std::optional<QString>("Dental"));
        // Bo's payment is added while the record is open, so it can only appear if the list
        // reloads after the record closes.
        _f.entry(true, _f.patient(true, "Bo", "North"), "'2026-03-04 09:00:00'", "1", "North");
        nav.pop();
        // Runs the pending deferred deletions, so the popped record is destroyed before waiting
        // for the reload.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(waitFor([&] { return page->state()->patientRows.size() == 2; }));
    }

    void mainScreenPages() {
        // Each page index must build the page class paired with it. className() gives the name
        // with its namespace.
        const QList<QPair<int, const char *>> pages{{2, "velmora::PatientsToday"},
                                                    {8, "velmora::SalesToday"},
                                                    {9, "velmora::Expenses"},
                                                    {10, "velmora::Financials"}};
        for (const auto &[index, cls] : pages) {
            std::unique_ptr<QWidget> page(MainScreen::buildPage(Page(index), "k"));
            QCOMPARE(page->metaObject()->className(), cls);
        }
        // Waits 300 ms so the pages' first loads can end before the next case empties the tables.
        spin(300); // their first loads end before the next case
    }
};

// QTEST_MAIN creates the application and runs each private slot in order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFinancials)
#include "test_financials.moc"
