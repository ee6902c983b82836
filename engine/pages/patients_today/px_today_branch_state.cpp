/*
 * Loads the patients with a treatment dated today at one branch. The branch comes from the shared
 * filter read at construction. Each load raises `_generation`, so only the newest load may write
 * its rows. A load whose object was destroyed, or that a later load overtook, is dropped after its
 * query.
 */
#include "pages/patients_today/px_today_branch_state.h"

#include "infra/log.h"
#include "infra/mysql_service.h"
#include "model/report_rules.h"
#include "model/patient_tables.h"
#include "utils/shared_pref/preferences.h"
#include "utils/detached_task.h"

#include <QPointer>

namespace velmora {

PxTodayBranchState::PxTodayBranchState(QObject *parent, bool start) : QObject(parent) {
    // The department decides which tables are queried and whether the ortho column is selected.
    department = AccInfo::department();
    selectedBranch = BranchFilter::get().text(QStringLiteral("bFilter")).value_or(QString());
    if (start)
        runDetached(getPatientsToday(), logs::reports(), this);
}

QCoro::Task<void> PxTodayBranchState::getPatientsToday() {
    // A later call raises the counter, so an earlier call still awaiting its query sees a mismatch
    // and discards its rows.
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
            // Age is worked out on this side from the birth date against one `now` for the whole
            // list, and stored as text in the row map.
            map.insert(QStringLiteral("age"), QString::number(ageOf(map.value(QStringLiteral("birthdate")), now)));
            rows.append(map);
        }
    } catch (const std::exception &e) {
        qCWarning(logs::reports, "the patients of today could not be loaded: %s", e.what());
        failed = true;
    }
    // Runs after every load, failed or discarded alike, before the staleness check.
    report_rules::removeBranchFilter();
    if (!self || generation != _generation)
        co_return;
    patientRows = rows;
    loadFailed = failed;
    isLoading = false;
    emit changed();
    // `empty` is reserved for a load that succeeded with no rows, so a failure is never shown as
    // an empty day.
    if (!failed && patientRows.isEmpty())
        emit empty();
}

QString PxTodayBranchState::selectPatient(int index) { return selectPatientAt(patientRows, index); }

int PxTodayBranchState::ageOf(const SqlText &birthdate, const QDateTime &at) {
    if (!birthdate)
        return 0;
    // Only the first ten characters are parsed, so a date-time text such as "1990-05-01 00:00:00"
    // is read as its date; an unparsable date gives 0.
    return patient_tables::ageFromBirthdate(birthdate->left(10), at).value_or(0);
}

} // namespace velmora
