/*
 * Keeps one branch's expense book: the branch choices, the chosen month's rows, today's total, and
 * adding or deleting an entry. The constructor starts getBranches(); choosing a branch, or for the
 * Admin a month, starts getExpenses(), whose load ticket lets only the newest of overlapping loads
 * write the records and flags. Adds and deletes go through runWrite(), then reloadAfterChange()
 * reports the outcome through message() and reloads the list so it shows what the database holds.
 * The awaiting methods hold a QPointer and stop after an await once the object is gone.
 */
#include "engine/pages/reports/expenses_state.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/amounts.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/branch_names.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
// The texts runWrite() shows for a write that failed and for one the database did not confirm;
// adds and deletes share them.
UnitTexts changeTexts() {
    return UnitTexts{.failed = messages::genericErrorShort(),
                     .unconfirmed = QStringLiteral(
                         "The database did not confirm the change. Check the list before entering it again.")};
}
} // namespace

namespace {

// The date part of expenseDate; an absent or unreadable value gives an invalid QDate, which never
// equals a valid today.
QDate rowDate(const ReportRow &row) {
    return QDate::fromString(shownText(row, QStringLiteral("expenseDate")).left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

ExpensesState::ExpensesState(QObject *parent, bool start) : QObject(parent) {
    role = AccInfo::role();
    department = departmentFromText(AccInfo::get().textOrNull(QStringLiteral("department")));
    // Starts on the current month, the only one other roles can see, since chooseMonth() ignores
    // them.
    selectedMonth = report_rules::monthText(patient_tables::now().date());
    if (start)
        runDetached(getBranches(), logs::reports(), this);
}

QDate ExpensesState::lastPickableMonth() const { return report_rules::lastPickableMonth(patient_tables::now().date()); }

QCoro::Task<void> ExpensesState::getBranches() {
    QPointer<ExpensesState> self(this);
    isLoadingBranches = true;
    branchesFailed = false;
    emit changed();
    QStringList options;
    // The Admin picks from every branch read from the database; other roles from their
    // department's permitted branches, without repeats.
    if (isAdmin()) {
        try {
            options = QStringList{kSelectBranchChoice} + co_await readBranchRows();
        } catch (const std::exception &e) {
            qCWarning(logs::reports, "the expense book's branches could not be loaded: %s", e.what());
            // The object may have been destroyed during the await; nothing of it is touched then.
            if (!self)
                co_return;
            branchesFailed = true;
            branchesFailureText = readFailureText(e, messages::genericError());
            isLoadingBranches = false;
            emit changed();
            co_return;
        }
    } else if (department) {
        // The placeholder is told by its place, so a branch bearing its text stays.
        options =
            QStringList{kSelectBranchChoice} + report_rules::withoutRepeats(AccInfo::permittedBranches(*department));
    }
    if (!self)
        co_return;
    branchOptions = options;
    isLoadingBranches = false;
    emit changed();
}

void ExpensesState::chooseBranch(const QString &branch) {
    selectedBranch = branch;
    if (!branchChosen()) {
        // No rows, no total and no add for the placeholder.
        _loads.drop();
        records.clear();
        canAdd = false;
        isLoadingRecords = false;
        recordsFailed = false;
        emit changed();
        return;
    }
    runDetached(getExpenses(), logs::reports(), this);
}

void ExpensesState::chooseMonth(const QDate &month) {
    // An invalid pick or a caller other than the Admin changes nothing, not even the month text.
    if (!month.isValid() || !isAdmin())
        return;
    selectedMonth = report_rules::monthText(month);
    if (branchChosen())
        runDetached(getExpenses(), logs::reports(), this);
    else
        emit changed();
}

QCoro::Task<void> ExpensesState::getExpenses() {
    if (!branchChosen()) {
        isLoadingRecords = false;
        emit changed();
        co_return;
    }
    const LoadGuard::Ticket ticket = _loads.begin();
    isLoadingRecords = true;
    recordsFailed = false;
    // Adding stays off during the load and afterwards is allowed only if the load worked.
    canAdd = false;
    records.clear();
    todayTotal = Money();
    emit changed();

    const std::optional<QDate> month = report_rules::parseMonthText(selectedMonth);
    // NOLINTNEXTLINE(bugprone-unchecked-optional-access): the text is monthText()'s own, which reads back
    const report_rules::MonthBounds bounds = report_rules::monthBounds(month->year(), month->month());
    const QDate today = patient_tables::now().date();
    QList<ReportRow> rows;
    Money total;
    bool failed = false;
    QString failureText;
    try {
        const QueryResult result = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT expenseId, expenseDate, purpose, amount, addedBy, branch\n"
                           "FROM expenses\n"
                           "WHERE branch = :branch\n"
                           "AND expenseDate >= :startDate\n"
                           "AND expenseDate < :endDate\n"),
            {{QStringLiteral("branch"), selectedBranch},
             {QStringLiteral("startDate"), bounds.start},
             {QStringLiteral("endDate"), bounds.end}});
        for (const QueryRow &row : result.rows) {
            ReportRow map = rowAsMap(row);
            // The total counts only rows dated today, even when the Admin sees the whole month; an
            // amount readAmount() cannot read adds nothing. Rows of today at 50 and 20 and one of
            // yesterday at 100 give 70.
            if (rowDate(map) == today)
                if (const auto amount = readAmount(shownText(map, QStringLiteral("amount"))))
                    total += amount->value;
            rows.append(map);
        }
    } catch (const std::exception &e) {
        qCWarning(logs::reports, "the expenses could not be loaded: %s", e.what());
        failed = true;
        failureText = readFailureText(e, messages::genericError());
    }
    if (!ticket)
        co_return;
    // The total was taken before this filter, so for other roles it is the sum over exactly the
    // rows that remain.
    if (!isAdmin())
        rows.removeIf([&](const ReportRow &r) { return rowDate(r) != today; });
    // Latest day first; the newest entry first within a day.
    std::stable_sort(rows.begin(), rows.end(), [](const ReportRow &a, const ReportRow &b) {
        const QDate da = rowDate(a), db = rowDate(b);
        if (da != db)
            return da > db;
        // Ids compare as numbers, so 12 comes before 9 although "9" sorts after "12" as text; an
        // id that is no number counts as 0.
        return shownText(a, QStringLiteral("expenseId")).toLongLong() >
               shownText(b, QStringLiteral("expenseId")).toLongLong();
    });
    records = rows;
    todayTotal = total;
    recordsFailed = failed;
    recordsFailureText = failureText;
    isLoadingRecords = false;
    canAdd = !failed;
    emit changed();
}

QString ExpensesState::amountRefusal(const QString &text) {
    return checkAmount(text) == AmountCheck::BreaksRule ? amountRuleText() : QString();
}

// Typing "1a2.-5" keeps "12.5"; a second point is kept as well.
QString ExpensesState::filterAmount(const QString &text) {
    QString out;
    for (QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            out.append(c);
    return out;
}

std::optional<ExpensesState::NewExpense> ExpensesState::readNewExpense(const QString &shownDate, const QString &purpose,
                                                                       const QString &amount,
                                                                       const QString &branch) const {
    const std::optional<QDate> date = report_rules::parseShortDate(shownDate);
    // A plain decimal within the amount rule, no minus: "12." is 12, ".5" is 0.5.
    const std::optional<AmountText> value = readAmount(amount);
    // Any one failing check refuses the whole entry; a leading minus is checked on the typed text
    // itself.
    if (!date || !value || !value->fitsRule || amount.startsWith(u'-') || branch.isEmpty())
        return std::nullopt;
    // Everybody but the Admin records today's expenses only.
    const QDate day = isAdmin() ? *date : patient_tables::now().date();
    return NewExpense{day.toString(QStringLiteral("yyyy-MM-dd")), purpose, value->value, branch};
}

QCoro::Task<void> ExpensesState::addExpenses(NewExpense expense) {
    QPointer<ExpensesState> self(this);
    isLoadingRecords = true;
    emit changed();
    const QString encoder = AccInfo::get().textOrNull(QStringLiteral("name"));
    const std::optional<QString> failure = co_await runWrite(
        MySQLService::instance(),
        QStringLiteral("INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) VALUES (:date, "
                       ":purpose, :amount, :addedBy, :branch);"),
        {{QStringLiteral("date"), expense.date},
         {QStringLiteral("purpose"), expense.purpose},
         {QStringLiteral("amount"), QVariant::fromValue(expense.amount)},
         {QStringLiteral("addedBy"), encoder},
         {QStringLiteral("branch"), expense.branch}},
        changeTexts(), logs::reports(), QStringLiteral("an expense could not be added"));
    if (!self)
        co_return;
    // The reload runs after a failure too, so the list matches the database whether or not the
    // write took.
    co_await reloadAfterChange(failure, QStringLiteral("Recorded"));
}

QCoro::Task<void> ExpensesState::deleteExpenses(qint64 expenseId) {
    QPointer<ExpensesState> self(this);
    isLoadingRecords = true;
    emit changed();
    const std::optional<QString> failure = co_await runWrite(
        MySQLService::instance(), QStringLiteral("DELETE FROM expenses WHERE expenseId = :expenseId;"),
        {{QStringLiteral("expenseId"), expenseId}}, changeTexts(), logs::reports(),
        QStringLiteral("an expense could not be deleted"));
    if (!self)
        co_return;
    co_await reloadAfterChange(failure, QStringLiteral("Record deleted"));
}

QCoro::Task<void> ExpensesState::reloadAfterChange(std::optional<QString> failure, QString done) {
    QPointer<ExpensesState> self(this);
    if (failure) // said before the reload, which waits for nothing of its own
        emit message(*failure);
    co_await getExpenses();
    // The success text goes out only after the reload and only while the object still exists; a
    // failure's text was already sent before it.
    if (self && !failure)
        emit message(done);
}

} // namespace velmora
