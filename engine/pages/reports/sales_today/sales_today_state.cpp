/*
 * Loads the sums paid per branch on one local day in the user's department, plus the day's total
 * for every role but Branch Head, both read in one call. The constructor fixes role, department
 * and the date text. For any role but Admin it then reads the permitted branches before the first
 * load starts, because getBranches filters a Branch Head's rows by them. pickDay and
 * branchPageClosed start new loads for a chosen day, and a LoadGuard ticket lets only the newest
 * load write its result through endDayLoad.
 */
#include "engine/pages/reports/sales_today/sales_today_state.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/day_load.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QLocale>
#include <cmath>

namespace velmora {

SalesTodayState::SalesTodayState(QObject *parent, bool start) : QObject(parent) {
    role = AccInfo::role();
    department = AccInfo::department();
    dateText = report_rules::longDate(patient_tables::now().date());
    if (start) {
        // This call is synchronous, so permittedBranches is filled before the detached load can
        // filter rows.
        if (!isAdmin())
            getBranchPermissions(); // complete before the rows are filtered
        runDetached(getBranches(), logs::reports(), this);
    }
}

void SalesTodayState::getBranchPermissions() {
    // The union of both departments' grants; a branch granted in both appears once.
    permittedBranches = report_rules::withoutRepeats(AccInfo::permittedBranches(Department::Dental) +
                                                     AccInfo::permittedBranches(Department::Optical));
}

QCoro::Task<void> SalesTodayState::getBranches(std::optional<QDateTime> date) {
    const LoadGuard::Ticket ticket = _loads.begin();
    isLoading = true;
    loadFailed = false;
    branchRows.clear();
    emit changed();

    // Table and day bounds are fixed before any await, so a later change of state does not alter
    // this load's queries.
    const QString table = tablesOf(department).entries;
    const Params params = dayParams(date);
    DayLoad load;
    try {
        // The branches' totals and the day's total are one moment of the
        // database: a sale made meanwhile never counts in one and not the other.
        QList<MySQLService::Read> reads{{QStringLiteral("SELECT b.branch, IFNULL(t.total,0) AS total\n"
                                                        "FROM branches b\n"
                                                        "LEFT JOIN (\n"
                                                        "SELECT branch, SUM(amountpaid) AS total\n"
                                                        "FROM %1\n"
                                                        "WHERE treatmentdate >= :start\n"
                                                        "AND treatmentdate < :end\n"
                                                        "GROUP BY branch\n"
                                                        ") t ON b.branch = t.branch")
                                             .arg(table),
                                         params}};
        // A Branch Head's total is not queried at all. The total read is appended second, so
        // read.at(1) is it whenever withTotal holds.
        const bool withTotal = !isBranchHead();
        if (withTotal)
            reads.append({QStringLiteral("SELECT SUM(amountpaid) AS sum\n"
                                         "FROM %1\n"
                                         "WHERE treatmentdate >= :start\n"
                                         "AND treatmentdate < :end")
                              .arg(table),
                          params});
        const QList<QueryResult> read = co_await MySQLService::instance().readTogether(reads);
        if (!ticket)
            co_return;
        for (const QueryRow &row : read.at(0).rows) {
            ReportRow map = rowAsMap(row);
            // Only the Branch Head's rows are filtered; every other role keeps all branches.
            if (isBranchHead() && !permittedBranches.contains(shownText(map, QStringLiteral("branch"))))
                continue;
            load.rows.append(map);
        }
        if (withTotal) {
            const QueryResult &sum = read.at(1);
            // A result with no row is read as NULL, which sumText turns into "0".
            load.total = sumText(sum.isEmpty() ? SqlText() : sum.first().value(QStringLiteral("sum")));
        }
    } catch (const std::exception &e) {
        qCWarning(logs::reports, "the day's sales could not be loaded: %s", e.what());
        load.failed = true;
        load.failureText = readFailureText(e, messages::genericError());
    }
    // Also reached after a caught failure, so an overtaken failing load stays silent.
    if (!ticket)
        co_return;
    endDayLoad(*this, branchRows, std::move(load));
}

void SalesTodayState::pickDay(const QDate &day) {
    if (!day.isValid())
        return;
    // The start of the picked day in local time. dayParams converts it back with toLocalTime, so
    // the bounds cover exactly that day.
    pickedDate = day.startOfDay();
    dateText = report_rules::shortDate(day);
    // Kept in pickedDate so later reloads and the branch page use the same day.
    runDetached(getBranches(pickedDate), logs::reports(), this);
}

QString SalesTodayState::selectBranch(int index) {
    if (index < 0 || index >= branchRows.size())
        return {};
    QString branch = shownText(branchRows.at(index), QStringLiteral("branch"));
    BranchFilter::setBranch(branch);
    return branch;
}

void SalesTodayState::branchPageClosed(const std::optional<QDateTime> &date) {
    // With no date nothing reloads, and the rows already shown stay.
    if (date)
        runDetached(getBranches(date), logs::reports(), this);
}

Params SalesTodayState::dayParams(const std::optional<QDateTime> &date) {
    // The local calendar day of the given moment, or today when there is none, goes through
    // dayBounds to become :start and :end.
    const report_rules::DayBounds b =
        report_rules::dayBounds(date ? date->toLocalTime().date() : patient_tables::now().date());
    return {{QStringLiteral("start"), b.start}, {QStringLiteral("end"), b.end}};
}

QString SalesTodayState::sumText(const SqlText &sum) {
    // NULL becomes "0" without any parsing. Text that does not read as an amount falls back to a
    // default Money, which decimalText then formats.
    if (!sum)
        return QStringLiteral("0");
    const std::optional<AmountText> value = readAmount(sum->trimmed());
    return report_rules::decimalText(value ? value->value : Money());
}

} // namespace velmora
