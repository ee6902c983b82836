// The financial summary and the day pages against a year of entries: each
// page's load through its state against its bare statements on the connector,
// with and without the (branch, date) indexes. See bench/README.md.
#include "bench/bench_support.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/sql_render.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/day_patients_state.h"
#include "engine/pages/reports/financials/financials_state.h"
#include "engine/pages/reports/patients_today/patients_today_state.h"
#include "engine/pages/reports/sales_today/sales_today_state.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <mysql.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

// The twenty-branch database. loadIfNeeded keeps it across runs while loadedToday holds, so only
// the first run of a day pays for the load.
const char *kDatabase = "vbench_reports";
// Entries, patients and expenses are dealt out by 1 + seq % kBranches, so 'Branch 7' gets one row
// in twenty.
const int kBranches = 20;
// The same entries, all in one branch: one branch holds the month's volume.
const char *kOneBranchDatabase = "vbench_reports_one_branch";
// With kDays = 365 this gives 182,500 rows in each of TreatmentRecord and opticalTreatmentRecord,
// the exact count loadedToday checks for.
const int kPerDay = 500; // entries a day in each department, over all branches
// 365 × 40 = 14,600 expense rows over the year.
const int kExpensesPerDay = 40;
const int kDays = 365;
// Entries pick their PatientID as 1 + (seq * 7919) % kPatients, so every entry points at one of
// the 20,000 patients loaded here.
const int kPatients = 20000; // per department

// A year up to today, generated on the server (the sequence engine), so that
// loading stays a matter of seconds.
void load(MYSQL *root, const char *database, int branches) {
    // VELMORA_SOURCE_DIR is compiled in, so the schema is read from the source tree, not from the
    // working directory.
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read db/schema.sql"));
    // Dropping first means a reload never adds to stale rows; the trailing USE leaves root on this
    // database for every insert below.
    run(root, QByteArray("DROP DATABASE IF EXISTS ") + database + "; CREATE DATABASE " + database +
                  " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci; USE " + database + ";");
    const QByteArray spread = QByteArray::number(branches);
    run(root, schema.readAll());
    // seq_1_to_N is a table of the sequence engine, so N branches cost one statement, named
    // 'Branch 1' to 'Branch N'.
    run(root, QByteArray("INSERT INTO branches (branch) SELECT CONCAT('Branch ', seq) FROM seq_1_to_") + spread);
    // A select list shared by both patient tables. Sex alternates with seq's parity, birthdates
    // step a day from 1950-01-01 and wrap every 20,000 days, and branches go round as for entries.
    const QByteArray patients = "SELECT CONCAT('Patient ', seq), IF(seq % 2, 'Male', 'Female'),"
                                " '1950-01-01' + INTERVAL (seq % 20000) DAY, CONCAT('Branch ', 1 + seq % " +
                                spread + ")";
    // Dental patients also get ortho: seq % 4 is zero for every fourth patient, who becomes 'O';
    // the rest are 'N-O'.
    run(root, "INSERT INTO patientinfo (name, sex, birthdate, branch, ortho) " + patients +
                  ", IF(seq % 4, 'N-O', 'O') FROM seq_1_to_" + QByteArray::number(kPatients));
    run(root, "INSERT INTO opticalPatientInfo (name, sex, birthdate, branch) " + patients + " FROM seq_1_to_" +
                  QByteArray::number(kPatients));
    // For seq_0_to_182499 below, which yields exactly kDays × kPerDay rows.
    const QByteArray last = QByteArray::number(kDays * kPerDay - 1);
    // seq DIV 500 picks the day, counted from 364 days ago, so day 364 is today. seq % 500 × 150 s
    // spreads a day's entries over it: seq 1234 falls on day 2 at 234 × 150 = 35,100 s, i.e.
    // 09:45. amountpaid is (seq × 37 % 300000) / 100, between 0 and 2999.99, below the 3000
    // charged.
    const QByteArray entries = " (treatmentdate, amountcharged, amountpaid, PatientID, subtotaltobal, branch)"
                               " SELECT CURDATE() - INTERVAL " +
                               QByteArray::number(kDays - 1) + " DAY + INTERVAL (seq DIV " +
                               QByteArray::number(kPerDay) + ") DAY + INTERVAL ((seq % " + QByteArray::number(kPerDay) +
                               ") * 150) SECOND, 3000, (seq * 37 % 300000) / 100, 1 + (seq * 7919) % " +
                               QByteArray::number(kPatients) + ", 0, CONCAT('Branch ', 1 + seq % " + spread +
                               ") FROM seq_0_to_" + last;
    run(root, "INSERT INTO TreatmentRecord" + entries);
    // The optical table gets the very same rows, so both departments carry the same volume.
    run(root, "INSERT INTO opticalTreatmentRecord" + entries);
    // Expenses get a date only, no time of day: seq DIV 40 is the day, and amounts run from 0 to
    // 899.99.
    run(root, "INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) SELECT CURDATE() - INTERVAL " +
                  QByteArray::number(kDays - 1) + " DAY + INTERVAL (seq DIV " + QByteArray::number(kExpensesPerDay) +
                  ") DAY, 'Supplies', (seq * 53 % 90000) / 100, 'Bench', CONCAT('Branch ', 1 + seq % " + spread +
                  ")"
                  " FROM seq_0_to_" +
                  QByteArray::number(kDays * kExpensesPerDay - 1));
    // Refreshes the tables' statistics after the bulk inserts, before any plan is measured or
    // explained.
    run(root, "ANALYZE TABLE TreatmentRecord, opticalTreatmentRecord, expenses, patientinfo, opticalPatientInfo");
}

// Holds only if the schema exists, TreatmentRecord has exactly the expected count and its newest
// date is the server's today. Data loaded on an earlier day fails the date test and is loaded
// again, because every date is relative to CURDATE().
bool loadedToday(MYSQL *root, const char *database) {
    const auto db =
        run(root, QByteArray("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='") + database + "'");
    // Results come back as text, so the count is compared with "1".
    if (db.isEmpty() || db.first().first() != "1")
        return false;
    const auto r = run(root, QByteArray("SELECT COUNT(*), DATE(MAX(treatmentdate)) = CURDATE() FROM ") + database +
                                 ".TreatmentRecord");
    // The second column is the boolean DATE(...) = CURDATE(), also read as the text "1".
    return !r.isEmpty() && r.first().value(0).toInt() == kDays * kPerDay && r.first().value(1) == "1";
}

// The report indexes of db/schema.sql.
struct Index {
    const char *table;
    const char *name;
    const char *columns;
};
// The order counts. The first three pair up by position with kFormerIndexes in useFormerIndexes.
// The last two are the only names ending in "_date" but not "branch_date", which main drops first.
const Index kIndexes[] = {
    {"TreatmentRecord", "idx_treatmentrecord_branch_date_paid", "(branch, treatmentdate, amountpaid)"},
    {"opticalTreatmentRecord", "idx_opticaltreatmentrecord_branch_date_paid", "(branch, treatmentdate, amountpaid)"},
    {"expenses", "idx_expenses_branch_date_amount", "(branch, expenseDate, amount)"},
    {"TreatmentRecord", "idx_treatmentrecord_date", "(treatmentdate)"},
    {"opticalTreatmentRecord", "idx_opticaltreatmentrecord_date", "(treatmentdate)"},
};

// The branch indexes before they carried the summed amount.
const Index kFormerIndexes[] = {
    {"TreatmentRecord", "idx_treatmentrecord_branch_date", "(branch, treatmentdate)"},
    {"opticalTreatmentRecord", "idx_opticaltreatmentrecord_branch_date", "(branch, treatmentdate)"},
    {"expenses", "idx_expenses_branch_date", "(branch, expenseDate)"},
};

// A database loaded with an older schema, or a run stopped half-way, gets them back.
void ensureIndexes(MYSQL *root) {
    // The IF [NOT] EXISTS forms make this repeatable: it adds whatever covering or date index is
    // absent and removes any former one, whichever of the switches below ran last.
    for (const auto &ix : kIndexes)
        run(root, QByteArray("ALTER TABLE ") + ix.table + " ADD KEY IF NOT EXISTS " + ix.name + " " + ix.columns);
    for (const auto &ix : kFormerIndexes)
        run(root, QByteArray("ALTER TABLE ") + ix.table + " DROP KEY IF EXISTS " + ix.name);
}

// The former branch indexes in place of the covering ones.
void useFormerIndexes(MYSQL *root) {
    // Position i in kFormerIndexes is on the same table as kIndexes[i]. One ALTER adds the former
    // key and drops the covering one, so the table never keeps both.
    for (size_t i = 0; i < std::size(kFormerIndexes); ++i)
        run(root, QByteArray("ALTER TABLE ") + kFormerIndexes[i].table + " ADD KEY IF NOT EXISTS " +
                      kFormerIndexes[i].name + " " + kFormerIndexes[i].columns + ", DROP KEY IF EXISTS " +
                      kIndexes[i].name);
}

// Both databases go through this. A reused one prints "reusing", and only a fresh load is timed.
void loadIfNeeded(MYSQL *root, const char *database, int branches) {
    if (loadedToday(root, database)) {
        std::printf("reusing %s\n", database);
        return;
    }
    QElapsedTimer t;
    t.start();
    load(root, database, branches);
    std::printf("loaded %s: %d days, %d entries a day in each department over %d branches, %d expenses a day,"
                " in %.1f s\n",
                database, kDays, kPerDay, branches, kExpensesPerDay, t.elapsed() / 1000.0);
}

// Runs `start` and the event loop until `done` holds; nanoseconds.
double timeState(const std::function<void()> &start, const std::function<bool()> &done) {
    // The clock starts before start(), so the time includes delivering the results through the
    // event loop until `done` sees the state finished.
    QElapsedTimer t;
    t.start();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return double(t.nsecsElapsed());
}

// Each statement's whole result is stored on the client and its rows are walked, so transfer is
// counted as it is for the page. A failed statement ends the run.
double timeBare(MYSQL *bare, const QList<QByteArray> &statements) {
    QElapsedTimer t;
    t.start();
    for (const QByteArray &s : statements) {
        if (mysql_real_query(bare, s.constData(), (unsigned long)s.size()))
            die(QStringLiteral("bare statement failed: %1").arg(QString::fromUtf8(mysql_error(bare))));
        MYSQL_RES *res = mysql_store_result(bare);
        while (mysql_fetch_row(res)) {
        }
        mysql_free_result(res);
    }
    return double(t.nsecsElapsed());
}

// One measured load: start and done drive a page's state, and bare holds the rendered statements
// it is compared against on the plain connector.
struct Case {
    const char *label;
    std::function<void()> start;
    std::function<bool()> done;
    QList<QByteArray> bare;
};

// One untimed run of each side warms caches. The rounds then alternate page and bare so that drift
// falls on both. Medians are printed in ms: a page at 12 ms against a bare 8 ms gives a ratio of
// 1.50.
void measure(MYSQL *bare, const std::vector<Case> &cases, int rounds, const char *title) {
    std::printf("\n%s: median of %d rounds (ms); ratio = page / bare\n", title, rounds);
    for (const Case &c : cases) {
        timeState(c.start, c.done); // warm both
        timeBare(bare, c.bare);
        std::vector<double> page, plain;
        for (int r = 0; r < rounds; ++r) {
            page.push_back(timeState(c.start, c.done));
            plain.push_back(timeBare(bare, c.bare));
        }
        const double p = median(page) / 1e6, b = median(plain) / 1e6;
        std::printf("  %-34s page %8.2f   bare %8.2f   ratio %5.2f\n", c.label, p, b, p / b);
    }
}

} // namespace

int main(int argc, char **argv) {
    keepFreedMemoryForReuse(); // the program's own heap settings, set first as it sets them
    QTemporaryDir prefs;
    bench::offscreenWithOwnPreferences(prefs);
    QApplication app(argc, argv);

    // 15 rounds by default, never fewer than 3; the later sections use rounds / 3, also floored at
    // 3, so 15 gives 5.
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
    const auto env = bench::serverEnv(argc, argv);
    DbSettings s = Settings::dbFromAssignments(env);
    s.database = QString::fromLatin1(kDatabase);

    // root loads data, changes indexes, grants and explains. The pages connect as s.user, which is
    // granted SELECT only.
    MYSQL *root = rootConnect(env.value("VELMORA_DB_SOCKET"));
    loadIfNeeded(root, kDatabase, kBranches);
    loadIfNeeded(root, kOneBranchDatabase, 1);
    for (const char *database : {kOneBranchDatabase, kDatabase}) {
        run(root, QByteArray("USE ") + database);
        ensureIndexes(root);
        bench::grant(root, "SELECT", database, s.user);
    }
    // The loop left root on the twenty-branch database already, but the index changes below must
    // hit it, so it is named explicitly.
    run(root, QByteArray("USE ") + kDatabase);

    MySQLService::instance().setSettings(s);
    MYSQL *bare = bench::bareConnect(s);
    // mysql_real_escape_string needs room for 2n+1 bytes in the worst case; the buffer is then cut
    // to the length it returns.
    const Escaper escape = [bare](const QByteArray &text) {
        QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
        out.resize(qsizetype(mysql_real_escape_string(bare, out.data(), text.constData(), (unsigned long)text.size())));
        return out;
    };
    // Inlines the named parameters as escaped literals, so the bare side sends plain statement
    // text.
    auto render = [&](const QString &sql, const Params &p) { return renderStatement(sql, p, escape); };

    Preferences &store = Preferences::store();
    store.clear();
    store.setText(QStringLiteral("role"), QStringLiteral("Admin"));
    store.setText(QStringLiteral("department"), QStringLiteral("Dental"));
    const QString branch = QStringLiteral("Branch 7");
    store.setText(QStringLiteral("bFilter"), branch);

    // The summary: last month, one branch.
    const QDate lastMonth = QDate::currentDate().addMonths(-1);
    // The bare counterpart takes the same month through monthBounds, and monthParams fills the
    // :branch, :startDate and :endDate of dayTotals.
    FinancialsState summary(nullptr, false);
    summary.chooseMonth(lastMonth);
    summary.selectedBranch = branch;
    const report_rules::MonthBounds mb = report_rules::monthBounds(lastMonth.year(), lastMonth.month());
    const Params monthParams{{"branch", branch}, {"startDate", mb.start}, {"endDate", mb.end}};
    // One branch's totals per day over [start, end). Every column it reads is in the (branch,
    // date, amount) keys, so those indexes alone can answer it.
    auto dayTotals = [](const char *date, const char *amount, const char *table) {
        return QStringLiteral("SELECT DAY(%1) AS day, SUM(%2) AS total FROM %3 WHERE branch = :branch AND %1 >= "
                              ":startDate AND %1 < :endDate GROUP BY DAY(%1) ORDER BY day")
            .arg(QLatin1String(date), QLatin1String(amount), QLatin1String(table));
    };

    // The day pages: yesterday (a whole day) for the sales, the server's today
    // for the patients of today.
    const QDateTime yesterday = QDate::currentDate().addDays(-1).startOfDay();
    // Yesterday's start gives the whole of that day as [start, end); branchDay adds :branch for
    // the one-branch pages.
    const report_rules::DayBounds db = report_rules::dayBounds(yesterday);
    const Params dayParams{{"start", db.start}, {"end", db.end}};
    Params branchDay = dayParams;
    branchDay.insert("branch", branch);
    SalesTodayState sales(nullptr, false);
    DayPatientsState salesBranch(DayPatientsPolicy::salesOfDay(), std::nullopt, yesterday, nullptr, false);
    PatientsTodayState today(nullptr, false);
    // Built without a date, beside salesBranch, which is given yesterday; its bare statement uses
    // the server's CURDATE().
    DayPatientsState todayBranch(DayPatientsPolicy::patientsToday(), std::nullopt, std::nullopt, nullptr, false);

    const std::vector<Case> cases{
        {"summary (month, one branch)",
         [&] { summary.queries(); },
         [&] { return !summary.loadingData; },
         {render(dayTotals("expenseDate", "amount", "expenses"), monthParams),
          render(dayTotals("treatmentdate", "amountpaid", "TreatmentRecord"), monthParams),
          render(dayTotals("treatmentdate", "amountpaid", "opticalTreatmentRecord"), monthParams)}},
        {"sales of a day, every branch",
         [&] { sales.getBranches(yesterday); },
         [&] { return !sales.isLoading; },
         {render("SELECT b.branch, IFNULL(t.total,0) AS total FROM branches b LEFT JOIN (SELECT branch, "
                 "SUM(amountpaid) AS total FROM TreatmentRecord WHERE treatmentdate >= :start AND treatmentdate < "
                 ":end GROUP BY branch) t ON b.branch = t.branch",
                 dayParams),
          render("SELECT SUM(amountpaid) AS sum FROM TreatmentRecord WHERE treatmentdate >= :start AND "
                 "treatmentdate < :end",
                 dayParams)}},
        {"sales of a day, one branch",
         [&] { salesBranch.getPatients(); },
         [&] { return !salesBranch.isLoading; },
         {render("SELECT DISTINCT a.name, a.ortho, a.sex, a.birthdate, a.branch, a.PatientID FROM patientinfo a JOIN "
                 "TreatmentRecord b ON a.PatientID = b.PatientID WHERE b.treatmentdate >= :start AND "
                 "b.treatmentdate < :end AND b.branch = :branch",
                 branchDay),
          render("SELECT SUM(amountpaid) AS sum FROM TreatmentRecord WHERE treatmentdate >= :start AND "
                 "treatmentdate < :end AND branch = :branch",
                 branchDay)}},
        {"patients of today, branches",
         [&] { today.getBranches(); },
         [&] { return !today.isLoading; },
         {render("SELECT b.branch, IFNULL(SUM(t.amountpaid),0) AS total FROM branches b LEFT JOIN TreatmentRecord t "
                 "ON b.branch = t.branch AND t.treatmentdate >= CURDATE() AND t.treatmentdate < CURDATE() + "
                 "INTERVAL 1 DAY GROUP BY b.branch",
                 {})}},
        {"patients of today, one branch",
         [&] { todayBranch.getPatients(); },
         [&] { return !todayBranch.isLoading; },
         {render("SELECT DISTINCT a.name, a.ortho, a.sex, a.birthdate, a.branch, a.PatientID FROM patientinfo a JOIN "
                 "TreatmentRecord b ON a.PatientID = b.PatientID WHERE b.treatmentdate >= CURDATE() AND "
                 "b.treatmentdate < CURDATE() + INTERVAL 1 DAY AND b.branch = :branch",
                 {{"branch", branch}})}},
    };

    // Counts the month's dental entries in 'Branch 7' (the same branch as `branch`), the volume
    // the summary reads. A 30-day month gives about 30 × 500 / 20 = 750.
    const auto keyed = run(root, "SELECT COUNT(*) FROM TreatmentRecord WHERE branch = 'Branch 7' AND treatmentdate >= "
                                 "'" +
                                     mb.start.toUtf8() + "' AND treatmentdate < '" + mb.end.toUtf8() + "'");
    std::printf("one branch's month: %s dental entries\n", qPrintable(keyed.value(0).value(0)));
    measure(bare, cases, rounds, "with the schema's indexes on (branch, date, amount) and (date)");
    // Checked after the timed rounds, so a summary that timed fast only because it loaded nothing
    // ends the run.
    if (summary.dentalSales.isEmpty())
        die(QStringLiteral("the summary found nothing"));

    // Without the date indexes of the schema: the day's sums of every branch.
    for (const auto &ix : kIndexes)
        if (QByteArray(ix.name).endsWith("_date") && !QByteArray(ix.name).endsWith("branch_date"))
            run(root, QByteArray("ALTER TABLE ") + ix.table + " DROP INDEX " + ix.name);
    measure(bare, cases, std::max(3, rounds / 3), "with the branch indexes but without the date indexes");
    // Then the covering ones go too; IF EXISTS skips the date indexes already dropped.
    for (const auto &ix : kIndexes)
        run(root, QByteArray("ALTER TABLE ") + ix.table + " DROP INDEX IF EXISTS " + ix.name);
    measure(bare, cases, std::max(3, rounds / 3), "without any of them");
    // Restores the full set before the summary is compared against the former indexes.
    ensureIndexes(root);

    // The summary against the former branch indexes, at 20 branches and with
    // one branch holding every entry.
    {
        // cases[0] is the month's summary.
        const std::vector<Case> summaryOnly{cases[0]};
        measure(bare, summaryOnly, rounds, "20 branches: the summary with the covering branch indexes");
        useFormerIndexes(root);
        measure(bare, summaryOnly, rounds, "20 branches: the summary with the former (branch, date) indexes");
        ensureIndexes(root);

        DbSettings one = s;
        one.database = QString::fromLatin1(kOneBranchDatabase);
        // The service is pointed at the one-branch database before oneSummary is built, and
        // bareOne connects there. With spread 1, 1 + seq % 1 puts every entry in 'Branch 1'.
        MySQLService::instance().setSettings(one);
        MYSQL *bareOne = bench::bareConnect(one);
        FinancialsState oneSummary(nullptr, false);
        oneSummary.chooseMonth(lastMonth);
        oneSummary.selectedBranch = QStringLiteral("Branch 1");
        Params oneParams = monthParams;
        oneParams.insert("branch", QStringLiteral("Branch 1"));
        const std::vector<Case> oneCase{
            {"summary (month, the only branch)",
             [&] { oneSummary.queries(); },
             [&] { return !oneSummary.loadingData; },
             {render(dayTotals("expenseDate", "amount", "expenses"), oneParams),
              render(dayTotals("treatmentdate", "amountpaid", "TreatmentRecord"), oneParams),
              render(dayTotals("treatmentdate", "amountpaid", "opticalTreatmentRecord"), oneParams)}}};
        // root too must be on this database, so that the index switches and EXPLAIN act on its
        // tables.
        run(root, QByteArray("USE ") + kOneBranchDatabase);
        measure(bareOne, oneCase, rounds, "1 branch: the summary with the covering branch indexes");
        std::printf("  EXPLAIN dental: ");
        // bare[1] is the TreatmentRecord statement. In the EXPLAIN row, columns 3, 5, 8 and 9 are
        // type, key, rows and Extra.
        for (const auto &r : run(root, "EXPLAIN " + oneCase[0].bare[1]))
            std::printf("type=%s key=%s rows=%s extra=%s\n", qPrintable(r.value(3)), qPrintable(r.value(5)),
                        qPrintable(r.value(8)), qPrintable(r.value(9)));
        useFormerIndexes(root);
        measure(bareOne, oneCase, std::max(3, rounds / 3),
                "1 branch: the summary with the former (branch, date) indexes");
        std::printf("  EXPLAIN dental: ");
        for (const auto &r : run(root, "EXPLAIN " + oneCase[0].bare[1]))
            std::printf("type=%s key=%s rows=%s extra=%s\n", qPrintable(r.value(3)), qPrintable(r.value(5)),
                        qPrintable(r.value(8)), qPrintable(r.value(9)));
        // Leaves the one-branch database with its covering indexes, and root back on the
        // twenty-branch one for the last EXPLAIN.
        ensureIndexes(root);
        mysql_close(bareOne);
        run(root, QByteArray("USE ") + kDatabase);
    }

    std::printf("\nEXPLAIN of the summary's dental statement:\n");
    // Run after ensureIndexes, so it shows the plan under the schema's own indexes.
    for (const auto &r : run(root, "EXPLAIN " + cases[0].bare[1]))
        std::printf("  type=%s key=%s rows=%s extra=%s\n", qPrintable(r.value(3)), qPrintable(r.value(5)),
                    qPrintable(r.value(8)), qPrintable(r.value(9)));
    mysql_close(bare);
    mysql_close(root);
    return 0;
}
