/*
 * Loads the patients treated at one branch on one day, from the dental or the optical tables, and
 * turns them into list rows. A policy from one of the three factories decides whether the day is
 * the server's today or the chosen date, whether the branch's income of that day is read in the
 * same database moment, how ages are counted and whether an empty result is signalled. Each
 * getPatients() call takes a new load ticket, so only the newest of overlapping loads writes
 * patientRows and the flags, through endDayLoad().
 */
#include "engine/pages/reports/day_patients_state.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/day_load.h"
#include "engine/pages/reports/sales_today/sales_today_state.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"

namespace velmora {

DayPatientsPolicy DayPatientsPolicy::patientsToday() {
    DayPatientsPolicy p;
    p.serverToday = true;
    p.handedOver = true;
    p.reportsEmpty = true;
    p.noAge = QStringLiteral("0");
    return p;
}

DayPatientsPolicy DayPatientsPolicy::salesOfDay() {
    DayPatientsPolicy p;
    p.withIncome = true;
    p.handedOver = true;
    p.noBranch = QStringLiteral("null");
    p.reportsEmpty = true;
    return p;
}

DayPatientsPolicy DayPatientsPolicy::summaryDay() {
    DayPatientsPolicy p;
    p.age = Age::Calendar;
    return p;
}

DayPatientsState::DayPatientsState(DayPatientsPolicy rules, std::optional<QString> branch, std::optional<QDateTime> day,
                                   QObject *parent, bool start)
    : QObject(parent), policy(std::move(rules)), date(std::move(day)) {
    role = AccInfo::role();
    // None stored shows none chosen and lists the optical patients.
    department = departmentFromText(AccInfo::get().textOrNull(QStringLiteral("department")));
    // A branch given to the constructor wins; without one, the branch left in BranchFilter;
    // without that, the policy's noBranch text, which matches no row.
    selectedBranch = branch ? *branch : BranchFilter::branch().value_or(policy.noBranch);
    if (start)
        runDetached(getPatients(), logs::reports(), this);
}

QCoro::Task<void> DayPatientsState::getPatients() {
    // Beginning a ticket makes any load still in flight stale, so its results are dropped when it
    // resumes.
    const LoadGuard::Ticket ticket = _loads.begin();
    isLoading = true;
    loadFailed = false;
    // The rows are emptied before the read, so the list never shows the previous department's or
    // branch's patients while loading.
    patientRows.clear();
    emit changed();

    // Only the dental query selects the ortho column, which shownRows() puts at the right of each
    // dental row.
    const QString select =
        dental() ? QStringLiteral("SELECT DISTINCT a.name, a.ortho, a.sex, a.birthdate, a.branch, a.PatientID\n"
                                  "FROM patientinfo a\n"
                                  "JOIN TreatmentRecord b ON a.PatientID = b.PatientID\n")
                 : QStringLiteral("SELECT DISTINCT a.name, a.sex, a.birthdate, a.branch, a.PatientID\n"
                                  "FROM opticalPatientInfo a\n"
                                  "JOIN opticalTreatmentRecord b ON a.PatientID = b.PatientID\n");
    // Nothing of the state is read after an await until the ticket says it still lives.
    const bool handedOver = policy.handedOver;
    const Params dayParams = [&] {
        Params p = SalesTodayState::dayParams(date);
        p.insert(QStringLiteral("branch"), selectedBranch);
        return p;
    }();
    // With serverToday the bounds come from CURDATE() on the server, so only :branch is bound;
    // otherwise the query needs :start and :end from dayParams.
    const QString day = policy.serverToday ? QStringLiteral("b.treatmentdate >= CURDATE()\n"
                                                            "AND b.treatmentdate < CURDATE() + INTERVAL 1 DAY\n")
                                           : QStringLiteral("b.treatmentdate >= :start\n"
                                                            "AND b.treatmentdate < :end\n");
    DayLoad load;
    try {
        // The patients and the day's income are one moment of the database.
        QList<MySQLService::Read> reads{
            {select + QStringLiteral("WHERE ") + day + QStringLiteral("AND b.branch = :branch"),
             policy.serverToday ? Params{{QStringLiteral("branch"), selectedBranch}} : dayParams}};
        // The income table follows the chosen department, the optical one when none is set, and
        // always uses dayParams' bounds.
        if (policy.withIncome)
            reads.append({QStringLiteral("SELECT SUM(amountpaid) AS sum\n"
                                         "FROM %1\n"
                                         "WHERE treatmentdate >= :start\n"
                                         "AND treatmentdate < :end\n"
                                         "AND branch = :branch")
                              .arg(tablesOf(department.value_or(Department::Optical)).entries),
                          dayParams});
        const QList<QueryResult> read = co_await MySQLService::instance().readTogether(reads);
        if (ticket) {
            // One instant for the whole batch, so every row's age is taken against the same
            // moment.
            const QDateTime now = patient_tables::now();
            for (const QueryRow &row : read.at(0).rows) {
                ReportRow map = rowAsMap(row);
                map.insert(QStringLiteral("age"), ageText(map.value(QStringLiteral("birthdate")), now));
                load.rows.append(map);
            }
            if (policy.withIncome) {
                const QueryResult &sum = read.at(1);
                // An empty sum result is passed on as a null text instead of being read from a
                // missing row.
                load.total =
                    SalesTodayState::sumText(sum.isEmpty() ? SqlText() : sum.first().value(QStringLiteral("sum")));
            }
        }
    } catch (const std::exception &e) {
        qCWarning(logs::reports, "the branch's patients of the day could not be loaded: %s", e.what());
        load.failed = true;
        // A failed load leaves totalText as it was, since endDayLoad() writes the total only after
        // a load that worked.
        load.failureText = readFailureText(e, messages::genericError());
    }
    // The page keeps its branch; the hand-over is done.
    if (handedOver)
        BranchFilter::removeBranch();
    // The filter is cleared before this check, so even a superseded or failed load uses up the
    // handed-over branch.
    if (!ticket)
        co_return;
    endDayLoad(*this, patientRows, std::move(load), policy.reportsEmpty);
}

void DayPatientsState::chooseDepartment(Department choice) {
    department = choice;
    // Starts a new load at once; a load still running for the old department loses its ticket.
    runDetached(getPatients(), logs::reports(), this);
}

QList<DayListModel::Row> DayPatientsState::shownRows() const {
    QList<DayListModel::Row> shown;
    shown.reserve(patientRows.size());
    for (const ReportRow &row : patientRows)
        shown.append({shownText(row, QStringLiteral("name")),
                      patientSubtitle(row, shownText(row, QStringLiteral("age"))),
                      dental() ? shownText(row, QStringLiteral("ortho")) : QString()});
    return shown;
}

QString DayPatientsState::selectPatient(int index) { return selectPatientAt(patientRows, index); }

// The WholeDays policy uses the full date-time, Calendar only its date; a birth date that gives no
// age shows the policy's noAge text.
QString DayPatientsState::ageText(const SqlText &birthdate, const QDateTime &at) const {
    const std::optional<int> age = policy.age == DayPatientsPolicy::Age::Calendar ? calendarAge(birthdate, at.date())
                                                                                  : wholeDaysAge(birthdate, at);
    return age ? QString::number(*age) : policy.noAge;
}

std::optional<int> DayPatientsState::wholeDaysAge(const SqlText &birthdate, const QDateTime &at) {
    if (!birthdate)
        return std::nullopt;
    // Only the first ten characters, the date part of the stored text, are handed on.
    return patient_tables::ageFromBirthdate(birthdate->left(10), at);
}

std::optional<int> DayPatientsState::calendarAge(const SqlText &birthdate, const QDate &today) {
    if (!birthdate)
        return std::nullopt;
    const QDate born = QDate::fromString(birthdate->left(10), QStringLiteral("yyyy-MM-dd"));
    if (!born.isValid())
        return std::nullopt;
    // Born on the 20th of May and checked on the 19th of May thirty years on: 30, then the
    // birthday not yet reached drops it to 29; on the 20th it stays 30.
    int age = today.year() - born.year();
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --age;
    return age;
}

} // namespace velmora
