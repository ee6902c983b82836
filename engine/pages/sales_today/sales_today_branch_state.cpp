/*
 * Loads the patients treated at one branch on one day, and that branch's sum for the day, in the
 * user's department. The constructor takes the branch from the bFilter preference that the day's
 * list wrote when a row was tapped. getPatientsToday then runs the patient query and the sum query
 * in turn, and removes the filter once it is done with it. A generation counter and a QPointer
 * make a load that was overtaken, or whose state was destroyed, drop its results.
 */
#include "pages/sales_today/sales_today_branch_state.h"

#include "infra/log.h"
#include "infra/mysql_service.h"
#include "model/report_rules.h"
#include "model/patient_tables.h"
#include "pages/sales_today/sales_today_state.h"
#include "utils/shared_pref/preferences.h"
#include "utils/detached_task.h"

#include <QPointer>

namespace velmora {

SalesTodayBranchState::SalesTodayBranchState(std::optional<QDateTime> day, QObject *parent, bool start)
    : QObject(parent), date(std::move(day)) {
    role = AccInfo::role();
    department = AccInfo::department();
    // Read once here; reloads of this page reuse selectedBranch after the filter is removed.
    selectedBranch = BranchFilter::get().textOrNull(QStringLiteral("bFilter"));
    if (start)
        runDetached(getPatientsToday(), logs::reports(), this);
}

QCoro::Task<void> SalesTodayBranchState::getPatientsToday() {
    // Each call bumps the counter; only the call whose number is still current writes its results.
    const quint64 generation = ++_generation;
    // Detects that the object was destroyed during an await, before any member is read again.
    QPointer<SalesTodayBranchState> self(this);
    isLoading = true;
    loadFailed = false;
    patientRows.clear();
    emit changed();

    // The same day bounds as the day's list, so both pages count the same range; the branch is
    // added as a third parameter.
    Params params = SalesTodayState::dayParams(date);
    params.insert(QStringLiteral("branch"), selectedBranch);
    // DISTINCT lists a patient with several treatment records that day once. The dental query also
    // selects ortho.
    const QString select =
        dental() ? QStringLiteral("SELECT DISTINCT a.name, a.ortho, a.sex, a.birthdate, a.branch, a.PatientID\n"
                                  "FROM patientinfo a\n"
                                  "JOIN TreatmentRecord b ON a.PatientID = b.PatientID\n")
                 : QStringLiteral("SELECT DISTINCT a.name, a.sex, a.birthdate, a.branch, a.PatientID\n"
                                  "FROM opticalPatientInfo a\n"
                                  "JOIN opticalTreatmentRecord b ON a.PatientID = b.PatientID\n");
    QList<ReportRow> rows;
    QString total;
    bool failed = false;
    try {
        const QueryResult result =
            co_await MySQLService::instance().execute(select + QStringLiteral("WHERE b.treatmentdate >= :start\n"
                                                                              "AND b.treatmentdate < :end\n"
                                                                              "AND b.branch = :branch"),
                                                      params);
        for (const QueryRow &row : result.rows)
            rows.append(rowAsMap(row));
        // An overtaken or destroyed load stops here, before the sum query, leaving the page to the
        // newer load.
        if (!self || generation != _generation)
            co_return;
        const QueryResult sum =
            co_await MySQLService::instance().execute(QStringLiteral("SELECT SUM(amountpaid) AS sum\n"
                                                                     "FROM %1\n"
                                                                     "WHERE treatmentdate >= :start\n"
                                                                     "AND treatmentdate < :end\n"
                                                                     "AND branch = :branch")
                                                          .arg(tablesOf(department).entries),
                                                      params);
        // A result with no row is read as NULL, which sumText shows as "0".
        total = SalesTodayState::sumText(sum.isEmpty() ? SqlText() : sum.first().value(QStringLiteral("sum")));
    } catch (const std::exception &e) {
        qCWarning(logs::reports, "the branch's patients of the day could not be loaded: %s", e.what());
        failed = true;
    }
    // The page keeps its branch; the hand-over is done.
    report_rules::removeBranchFilter();
    // Checked after the filter removal, so the removal happens even for a load that finished
    // overtaken.
    if (!self || generation != _generation)
        co_return;
    // When the sum query fails, rows already read by the first query are still shown.
    patientRows = rows;
    loadFailed = failed;
    // A failed load keeps the previous totalText.
    if (!failed)
        totalText = total;
    isLoading = false;
    emit changed();
    // Only a successful load with no row signals empty; a failure is shown through loadFailed
    // instead.
    if (!failed && patientRows.isEmpty())
        emit empty();
}

QString SalesTodayBranchState::selectPatient(int index) { return selectPatientAt(patientRows, index); }

std::optional<int> SalesTodayBranchState::calculateAge(const SqlText &birthdate, const QDateTime &at) {
    if (!birthdate)
        return std::nullopt;
    // NULL gives no age. Otherwise the first ten characters are the date part of a text such as
    // "1999-05-20 00:00:00".
    return patient_tables::ageFromBirthdate(birthdate->left(10), at);
}

} // namespace velmora
