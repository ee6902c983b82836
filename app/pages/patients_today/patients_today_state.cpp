/*
 * Loads the two lists the today pages show, each in a coroutine. A load marks the state loading,
 * clears the rows and emits changed; after the query it stores rows, the failure flag and the end
 * of loading, emits changed, and emits empty when a successful load found nothing. A generation
 * counter and a guarded self pointer make a superseded or orphaned load drop its result. The
 * chosen branch passes between the states through the bFilter preference: selectBranch writes it,
 * PxTodayBranchState reads it when built, and getPatientsToday removes it.
 */
#include "pages/patients_today/patients_today_state.h"

#include "infra/mysql_service.h"
#include "model/report_rules.h"
#include "model/patient_tables.h"
#include "utils/shared_pref/preferences.h"

#include <QPointer>

namespace velmora {

PatientsTodayState::PatientsTodayState(QObject *parent, bool start) : QObject(parent) {
    // Missing account values become empty; an empty role is not Admin, so the branches are then
    // filtered by permissions.
    role = AccInfo::get().text(QStringLiteral("role")).value_or(QString());
    department = AccInfo::get().text(QStringLiteral("department")).value_or(QString());
    if (start)
        getBranches();
}

QCoro::Task<void> PatientsTodayState::getBranches() {
    // Each call takes a new generation, and an older call that resumes later finds its number
    // stale and returns without touching the rows.
    const quint64 generation = ++_generation;
    QPointer<PatientsTodayState> self(this);
    isLoading = true;
    loadFailed = false;
    branchRows.clear();
    emit changed();
    const bool dental = department == QLatin1String("Dental");
    QList<ReportRow> rows;
    bool failed = false;
    try {
        // The database server computes the half-open day window from today's midnight; the LEFT
        // JOIN keeps branches with no payments today, with a total of 0.
        const QueryResult result = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT b.branch, IFNULL(SUM(t.amountpaid),0) AS total\n"
                           "FROM branches b\n"
                           "LEFT JOIN %1 t\n"
                           "ON b.branch = t.branch\n"
                           "AND t.treatmentdate >= CURDATE()\n"
                           "AND t.treatmentdate < CURDATE() + INTERVAL 1 DAY\n"
                           "GROUP BY b.branch")
                .arg(dental ? QStringLiteral("TreatmentRecord") : QStringLiteral("opticalTreatmentRecord")));
        if (!self || generation != _generation)
            co_return;
        const QStringList permitted =
            AccInfo::get()
                .list(dental ? QStringLiteral("dentalPermissions") : QStringLiteral("opticalPermissions"))
                .value_or(QStringList{});
        for (const QueryRow &row : result.rows) {
            ReportRow map = rowAsMap(row);
            // Admins see every branch; others see only those in their department's permission
            // list.
            if (role != QLatin1String("Admin") && !permitted.contains(shownText(map, QStringLiteral("branch"))))
                continue;
            rows.append(map);
        }
    } catch (const std::exception &e) {
        qWarning("velmora: the branches of today could not be loaded: %s", e.what());
        failed = true;
    }
    if (!self || generation != _generation)
        co_return;
    branchRows = rows;
    loadFailed = failed;
    isLoading = false;
    emit changed();
    // Empty is signalled only after a successful load, so a failure is not reported as no rows.
    if (!failed && branchRows.isEmpty())
        emit empty();
}

QString PatientsTodayState::selectBranch(int index) {
    if (index < 0 || index >= branchRows.size())
        return {};
    const QString branch = shownText(branchRows.at(index), QStringLiteral("branch"));
    report_rules::setBranchFilter(branch);
    return branch;
}

PxTodayBranchState::PxTodayBranchState(QObject *parent, bool start) : QObject(parent) {
    department = AccInfo::get().text(QStringLiteral("department")).value_or(QString());
    selectedBranch = BranchFilter::get().text(QStringLiteral("bFilter")).value_or(QString());
    if (start)
        getPatientsToday();
}

QCoro::Task<void> PxTodayBranchState::getPatientsToday() {
    const quint64 generation = ++_generation;
    QPointer<PxTodayBranchState> self(this);
    isLoading = true;
    loadFailed = false;
    patientRows.clear();
    emit changed();
    const QString sql =
        dental() ? QStringLiteral("SELECT DISTINCT\na.name,\na.ortho,\na.sex,\na.birthdate,\na.branch,\na.PatientID\n"
                                  "FROM patientinfo a\nJOIN TreatmentRecord b\n")
                 : QStringLiteral("SELECT DISTINCT\na.name,\na.sex,\na.birthdate,\na.branch,\na.PatientID\n"
                                  "FROM opticalPatientInfo a\nJOIN opticalTreatmentRecord b\n");
    QList<ReportRow> rows;
    bool failed = false;
    try {
        const QueryResult result = co_await MySQLService::instance().execute(
            sql + QStringLiteral("ON a.PatientID = b.PatientID\nWHERE\nb.branch = :bFilter\n"
                                 "AND b.treatmentdate >= CURDATE()\n"
                                 "AND b.treatmentdate < CURDATE() + INTERVAL 1 DAY"),
            {{QStringLiteral("bFilter"), selectedBranch}});
        const QDateTime now = patient_tables::now();
        for (const QueryRow &row : result.rows) {
            ReportRow map = rowAsMap(row);
            map.insert(QStringLiteral("age"), QString::number(ageOf(map.value(QStringLiteral("birthdate")), now)));
            rows.append(map);
        }
    } catch (const std::exception &e) {
        qWarning("velmora: the patients of today could not be loaded: %s", e.what());
        failed = true;
    }
    // The filter is removed on success and on failure, and before the staleness check, so even a
    // superseded load clears it.
    report_rules::removeBranchFilter();
    if (!self || generation != _generation)
        co_return;
    patientRows = rows;
    loadFailed = failed;
    isLoading = false;
    emit changed();
    if (!failed && patientRows.isEmpty())
        emit empty();
}

QString PxTodayBranchState::selectPatient(int index) { return selectPatientAt(patientRows, index); }

int PxTodayBranchState::ageOf(const SqlText &birthdate, const QDateTime &at) {
    if (!birthdate)
        return 0;
    // Only the first 10 characters are parsed, so a value with a time after the date still reads
    // as yyyy-MM-dd; a missing or unparsable date gives 0.
    return patient_tables::ageFromBirthdate(birthdate->left(10), at).value_or(0);
}

} // namespace velmora
