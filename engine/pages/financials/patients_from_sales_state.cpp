/*
 * Loads, for one branch and one day, the distinct patients with treatment entries, reading the
 * dental or the optical tables by the department stored for the account. getPatients raises a
 * generation counter and drops its result when a newer load has started or the object is gone;
 * chooseDepartment switches the tables and reloads. Each result row becomes a ReportRow map the
 * page reads, and calculateAge turns a stored birthdate into whole years.
 */
#include "pages/financials/patients_from_sales_state.h"

#include "infra/log.h"
#include "infra/mysql_service.h"
#include "model/report_rules.h"
#include "utils/shared_pref/preferences.h"
#include "utils/detached_task.h"

#include <QPointer>

namespace velmora {

namespace {

// The end bound is exclusive, so an entry at exactly the next day's start counts for the next day;
// DISTINCT keeps a patient with several entries that day to one row. Only the dental statement
// returns ortho.
const QString kDentalPatients =
    QStringLiteral("SELECT DISTINCT a.name, a.ortho, a.sex, a.birthdate, a.branch, a.PatientID\n"
                   "FROM patientinfo a\n"
                   "JOIN TreatmentRecord b\n"
                   "ON a.PatientID = b.PatientID\n"
                   "WHERE b.branch = :branch\n"
                   "AND b.treatmentdate >= :startDate\n"
                   "AND b.treatmentdate < :endDate");
const QString kOpticalPatients = QStringLiteral("SELECT DISTINCT a.name, a.sex, a.birthdate, a.branch, a.PatientID\n"
                                                "FROM opticalPatientInfo a\n"
                                                "JOIN opticalTreatmentRecord b\n"
                                                "ON a.PatientID = b.PatientID\n"
                                                "WHERE b.branch = :branch\n"
                                                "AND b.treatmentdate >= :startDate\n"
                                                "AND b.treatmentdate < :endDate");
} // namespace

PatientsFromSalesState::PatientsFromSalesState(const QString &branch, const QDateTime &day, QObject *parent, bool start)
    : QObject(parent), bFilter(branch), date(day) {
    // With no department stored, dental() is false and the optical statement is used.
    department = departmentFromText(AccInfo::get().textOrNull(QStringLiteral("department")));
    if (start)
        runDetached(getPatients(), logs::reports(), this);
}

QCoro::Task<void> PatientsFromSalesState::getPatients() {
    const quint64 generation = ++_generation;
    QPointer<PatientsFromSalesState> self(this);
    isLoading = true;
    loadFailed = false;
    patients.clear();
    emit changed();
    const report_rules::DayBounds bounds = report_rules::dayBounds(date);
    QList<ReportRow> rows;
    bool failed = false;
    try {
        const QueryResult result = co_await MySQLService::instance().execute(
            dental() ? kDentalPatients : kOpticalPatients, {{QStringLiteral("branch"), bFilter},
                                                            {QStringLiteral("startDate"), bounds.start},
                                                            {QStringLiteral("endDate"), bounds.end}});
        for (const QueryRow &row : result.rows)
            rows.append(rowAsMap(row));
    } catch (const std::exception &e) {
        qCWarning(logs::reports, "the patients of the day could not be loaded: %s", e.what());
        failed = true;
    }
    // Example: loads 1 and 2 overlap and load 1 finishes last; its generation 1 is not 2, so its
    // rows are dropped and load 2's stay.
    if (!self || generation != _generation)
        co_return;
    // After a failure rows is empty, so the list is cleared and loadFailed tells the page why.
    patients = rows;
    loadFailed = failed;
    isLoading = false;
    emit changed();
}

void PatientsFromSalesState::chooseDepartment(Department choice) {
    department = choice;
    // Detached, not awaited; a load still running from before loses to this one by generation.
    runDetached(getPatients(), logs::reports(), this);
}

QString PatientsFromSalesState::selectPatient(int index) { return selectPatientAt(patients, index); }

std::optional<int> PatientsFromSalesState::calculateAge(const SqlText &birthdate, const QDate &today) {
    if (!birthdate)
        return std::nullopt;
    // Only the first ten characters are read, so a value with a time part still parses. Example:
    // born 2010-06-15, today 2024-06-14 gives 14, then 13 since the birthday has not come.
    const QDate born = QDate::fromString(birthdate->left(10), QStringLiteral("yyyy-MM-dd"));
    if (!born.isValid())
        return std::nullopt;
    int age = today.year() - born.year();
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --age;
    return age;
}

} // namespace velmora
