/*
 * Builds the monthly summary of one branch: the day totals of expenses and of dental and optical
 * sales, read from the database in one moment, then combined into daily sales, daily revenue,
 * month sums as money text and the chart's highest day. getBranches() fills the branch list first;
 * choosing a branch or a month runs queries(), whose load ticket leaves only the newest choice's
 * figures in place. A failed load sets dataFailed and leaves the previous figures as they were.
 */
#include "engine/pages/reports/financials/financials_state.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/branch_names.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QPointer>
#include <algorithm>
#include <map>

namespace velmora {

namespace {

// The day totals of one table in one month. The range on the date column lets
// the (branch, date) index serve it; the rows are those of MONTH() and YEAR().
QString dayTotals(const QString &dateColumn, const QString &amountColumn, const QString &table) {
    return QStringLiteral("SELECT DAY(%1) AS day, SUM(%2) AS total\n"
                          "FROM %3\n"
                          "WHERE branch = :branch\n"
                          "AND %1 >= :startDate\n"
                          "AND %1 < :endDate\n"
                          "GROUP BY DAY(%1)\n"
                          "ORDER BY day")
        .arg(dateColumn, amountColumn, table);
}

template <class Rec>
Money sumOf(const QList<Rec> &list) {
    // A day whose total is absent counts as zero.
    Money sum;
    for (const Rec &r : list)
        sum += r.total.value_or(Money());
    return sum;
}

template <class Rec>
QList<Rec> daysOf(const QueryResult &result) {
    // One record per grouped day, in the query's day order.
    QList<Rec> out;
    for (const QueryRow &row : result.rows)
        out.append(Rec::fromRow(row));
    return out;
}

} // namespace

FinancialsState::FinancialsState(QObject *parent, bool start) : QObject(parent) {
    role = AccInfo::role();
    const QDate today = patient_tables::now().date();
    monthText = report_rules::monthText(today);
    lastDay = report_rules::daysInMonth(today.year(), today.month());
    // Every figure starts as the text of zero money, so the page shows zeros before any load.
    revenueString = totalSalesString = expensesString = dentalSalesString = opticalSalesString =
        report_rules::moneyText(Money());
    if (start)
        runDetached(getBranches(), logs::reports(), this);
}

QDate FinancialsState::firstPickableMonth() const { return report_rules::firstPickableMonth(role); }
QDate FinancialsState::lastPickableMonth() const {
    return report_rules::lastPickableMonth(patient_tables::now().date());
}

QCoro::Task<void> FinancialsState::getBranches() {
    QPointer<FinancialsState> self(this);
    loadingBranches = true;
    branchesFailed = false;
    emit changed();
    QStringList list{kSelectBranchChoice};
    // A Branch Head gets its permitted branches of both departments without a database read; every
    // other role reads the branch rows.
    if (role == Role::BranchHead) {
        // Both departments' branches, whatever the department worked in. The
        // placeholder is told by its place, so a branch bearing its text stays.
        list += report_rules::withoutRepeats(AccInfo::permittedBranches(Department::Dental) +
                                             AccInfo::permittedBranches(Department::Optical));
    } else {
        try {
            list += co_await readBranchRows();
        } catch (const std::exception &e) {
            qCWarning(logs::reports, "the summary's branches could not be loaded: %s", e.what());
            // Nothing of the object is touched once it is gone.
            if (!self)
                co_return;
            branchesFailed = true;
            branchesFailureText = readFailureText(e, messages::genericError());
            loadingBranches = false;
            emit changed();
            co_return;
        }
    }
    if (!self)
        co_return;
    branchList = list;
    loadingBranches = false;
    emit changed();
}

void FinancialsState::chooseBranch(const QString &branch) {
    selectedBranch = branch;
    // The choice shows at once; with an empty choice queries() only takes a ticket, which stops
    // any load still running, and emits changed().
    emit changed();
    runDetached(queries(), logs::reports(), this);
}

void FinancialsState::chooseMonth(const QDate &month) {
    if (!month.isValid())
        return;
    monthText = report_rules::monthText(month);
    // The day count follows the picked month, 29 for a February of a leap year.
    lastDay = report_rules::daysInMonth(month.year(), month.month());
    if (!branchChosen()) {
        _loads.drop(); // a load still running belongs to the month before
        emit changed();
        return;
    }
    runDetached(queries(), logs::reports(), this);
}

QCoro::Task<void> FinancialsState::queries() {
    // The ticket is taken before the branch check, so even a call without a branch makes an
    // earlier load stale.
    const LoadGuard::Ticket ticket = _loads.begin();
    if (!branchChosen()) {
        emit changed();
        co_return;
    }
    loadingData = true;
    dataFailed = false;
    emit changed();

    const std::optional<QDate> month = report_rules::parseMonthText(monthText);
    // NOLINTNEXTLINE(bugprone-unchecked-optional-access): the text is monthText()'s own, which reads back
    const report_rules::MonthBounds bounds = report_rules::monthBounds(month->year(), month->month());
    const Params params{{QStringLiteral("branch"), selectedBranch},
                        {QStringLiteral("startDate"), bounds.start},
                        {QStringLiteral("endDate"), bounds.end}};
    QList<ExpensesRecords> expenses;
    QList<RawSales> dental;
    QList<RawSales> optical;
    bool failed = false;
    QString failureText;
    try {
        // The month's expenses and both departments' sales are one moment of
        // the database, so that the revenue is theirs.
        const QList<QueryResult> read = co_await MySQLService::instance().readTogether(
            {{dayTotals(QStringLiteral("expenseDate"), QStringLiteral("amount"), QStringLiteral("expenses")), params},
             {dayTotals(QStringLiteral("treatmentdate"), QStringLiteral("amountpaid"),
                        QStringLiteral("TreatmentRecord")),
              params},
             {dayTotals(QStringLiteral("treatmentdate"), QStringLiteral("amountpaid"),
                        QStringLiteral("opticalTreatmentRecord")),
              params}});
        // The results come back in the order of the reads: expenses, dental, optical.
        expenses = daysOf<ExpensesRecords>(read.at(0));
        dental = daysOf<RawSales>(read.at(1));
        optical = daysOf<RawSales>(read.at(2));
    } catch (const std::exception &e) {
        qCWarning(logs::reports, "the summary could not be loaded: %s", e.what());
        failed = true;
        failureText = readFailureText(e, messages::genericError());
    }
    // Only the newest choice's load puts its figures in place.
    if (!ticket)
        co_return;
    if (failed) {
        dataFailed = true;
        dataFailureText = failureText;
        emit changed();
        co_return;
    }

    // The branch these figures belong to, kept apart from selectedBranch, which may change while
    // the next load runs.
    branch = selectedBranch;
    dailyExpenses = expenses;
    dentalSales = dental;
    opticalSales = optical;
    expensesString = report_rules::moneyText(sumOf(dailyExpenses));
    dentalSalesString = report_rules::moneyText(sumOf(dentalSales));
    opticalSalesString = report_rules::moneyText(sumOf(opticalSales));
    totalSales = addDays(dentalSales, opticalSales);
    const Money salesSum = sumOf(totalSales);
    totalSalesString = report_rules::moneyText(salesSum);
    highestSale = highest(totalSales).toDouble(); // the chart's scale
    dailyRevenue = revenueDays(totalSales, dailyExpenses);
    // Expenses of days without sales lower the month's revenue too.
    revenueString = report_rules::moneyText(salesSum - sumOf(dailyExpenses));
    loadingData = false;
    // Raised once for each load whose figures were put in place.
    ++_figuresVersion;
    emit changed();
}

QList<RawSales> FinancialsState::addDays(const QList<RawSales> &dental, const QList<RawSales> &optical) {
    // A std::map keeps the days in ascending order and sums both departments per day; a row
    // without a day falls under 0. Dental day 3 at 100, optical day 3 at 50 and day 5 at 20 give
    // day 3 at 150, then day 5 at 20.
    std::map<int, Money> byDay;
    for (const QList<RawSales> *list : {&dental, &optical})
        for (const RawSales &r : *list)
            byDay[r.day.value_or(0)] += r.total.value_or(Money());
    QList<RawSales> out;
    for (const auto &[day, total] : byDay)
        out.append(RawSales{day, total});
    return out;
}

QList<RawSales> FinancialsState::revenueDays(const QList<RawSales> &totals, const QList<ExpensesRecords> &expenses) {
    QList<RawSales> out;
    // Only days with sales get a revenue entry, each less every expense row of the same day: sales
    // of 150 and expenses of 40 on day 3 give 110.
    for (const RawSales &r : totals) {
        Money amount = r.total.value_or(Money());
        for (const ExpensesRecords &e : expenses)
            if (e.day == r.day)
                amount -= e.total.value_or(Money());
        out.append(RawSales{r.day, amount});
    }
    return out;
}

Money FinancialsState::highest(const QList<RawSales> &totals) {
    Money best;
    bool any = false;
    for (const RawSales &r : totals) {
        const Money t = r.total.value_or(Money());
        // The first total is taken whatever its value, so a list of negatives still yields its
        // largest; an empty list gives zero money.
        if (!any || t > best)
            best = t;
        any = true;
    }
    return any ? best : Money();
}

} // namespace velmora
