/*
 * Loads every branch with the sum paid there today in the signed-in user's department, and lets a
 * tapped row hand its branch on through BranchFilter. The constructor reads role and department
 * once, and getBranches depends on both: the department picks the entries table, and the role
 * decides whether rows are filtered by the permitted branches. Each load holds a LoadGuard ticket,
 * and endDayLoad applies its outcome only while that ticket still holds.
 */
#include "engine/pages/reports/patients_today/patients_today_state.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/day_load.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"

namespace velmora {

PatientsTodayState::PatientsTodayState(QObject *parent, bool start) : QObject(parent) {
    role = AccInfo::role();
    department = AccInfo::department();
    if (start)
        runDetached(getBranches(), logs::reports(), this);
}

QCoro::Task<void> PatientsTodayState::getBranches() {
    // The ticket is taken before anything is cleared, so a later call invalidates this one from
    // its start.
    const LoadGuard::Ticket ticket = _loads.begin();
    isLoading = true;
    loadFailed = false;
    branchRows.clear();
    emit changed();
    DayLoad load;
    try {
        // Today is the half-open range from the server's CURDATE to the next midnight; the LEFT
        // JOIN keeps branches with no payment, and IFNULL turns their NULL sum into 0.
        const QueryResult result = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT b.branch, IFNULL(SUM(t.amountpaid),0) AS total\n"
                           "FROM branches b\n"
                           "LEFT JOIN %1 t\n"
                           "ON b.branch = t.branch\n"
                           "AND t.treatmentdate >= CURDATE()\n"
                           "AND t.treatmentdate < CURDATE() + INTERVAL 1 DAY\n"
                           "GROUP BY b.branch")
                .arg(tablesOf(department).entries));
        // The ticket no longer holds when a newer load began or the state is gone; then nothing
        // here is touched.
        if (!ticket)
            co_return;
        const QStringList permitted = AccInfo::permittedBranches(department);
        for (const QueryRow &row : result.rows) {
            ReportRow map = rowAsMap(row);
            // Any role other than Admin sees only branches granted in this department; names are
            // compared exactly.
            if (role != Role::Admin && !permitted.contains(shownText(map, QStringLiteral("branch"))))
                continue;
            load.rows.append(map);
        }
    } catch (const std::exception &e) {
        qCWarning(logs::reports, "the branches of today could not be loaded: %s", e.what());
        load.failed = true;
        // The failure is kept in `load` instead of escaping, so endDayLoad can mark the page
        // failed and show this text.
        load.failureText = readFailureText(e, messages::genericError());
    }
    // Checked again because the failure path also reaches here after an await.
    if (!ticket)
        co_return;
    endDayLoad(*this, branchRows, std::move(load));
}

QString PatientsTodayState::selectBranch(int index) {
    if (index < 0 || index >= branchRows.size())
        return {};
    // A NULL branch reads as "", and that empty text is what gets handed on.
    QString branch = shownText(branchRows.at(index), QStringLiteral("branch"));
    BranchFilter::setBranch(branch);
    return branch;
}

} // namespace velmora
