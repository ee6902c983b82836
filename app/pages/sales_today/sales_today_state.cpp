/*
 * Loads the day's sales from MySQL for two screens: each branch with a day total, and one branch's
 * patients with its sum. Each state reads role and department from AccInfo when made. Each load
 * bumps a generation counter, clears its rows and emits `changed`, then awaits its queries. After
 * an await it stops if the object is gone or a newer load began, so only the newest load writes
 * results. Failures are caught, logged and leave loadFailed set; a successful load with no rows
 * also emits `empty`. The chosen branch passes from list to patients state through the `bFilter`
 * branch filter, which the patients load removes.
 */
#include "pages/sales_today/sales_today_state.h"

#include "infra/mysql_service.h"
#include "model/report_rules.h"
#include "model/patient_tables.h"
#include "utils/shared_pref/preferences.h"

#include <QLocale>
#include <QPointer>
#include <cmath>

namespace velmora {

namespace {

// Only the exact text "Dental" picks the dental table; any other department, an empty one
// included, reads the optical table.
QString entriesTable(const QString &department) {
    return department == QLatin1String("Dental") ? QStringLiteral("TreatmentRecord")
                                                 : QStringLiteral("opticalTreatmentRecord");
}

// Bounds of the local day of `date`, or of today from patient_tables::now; the queries keep rows
// with start <= treatmentdate < end.
Params dayParams(const std::optional<QDateTime> &date) {
    const report_rules::DayBounds b =
        report_rules::dayBounds(date ? date->toLocalTime().date() : patient_tables::now().date());
    return {{QStringLiteral("start"), b.start}, {QStringLiteral("end"), b.end}};
}

} // namespace

// --- the branches of the day ----------------------------------------------------------

SalesTodayState::SalesTodayState(QObject *parent, bool start) : QObject(parent) {
    // With no role stored, isAdmin and isBranchHead are both false.
    role = AccInfo::get().textOrNull(QStringLiteral("role"));
    department = AccInfo::get().textOrNull(QStringLiteral("department"));
    dateText = report_rules::longDate(patient_tables::now().date());
    if (start) {
        if (!isAdmin())
            getBranchPermissions(); // complete before the rows are filtered
        getBranches();
    }
}

void SalesTodayState::getBranchPermissions() {
    // A missing list counts as empty. Dental and optical permissions are joined and repeats
    // dropped, so a branch in both lists is kept once.
    QStringList names = AccInfo::get().list(QStringLiteral("dentalPermissions")).value_or(QStringList{});
    names += AccInfo::get().list(QStringLiteral("opticalPermissions")).value_or(QStringList{});
    permittedBranches = report_rules::withoutRepeats(names);
}

QCoro::Task<void> SalesTodayState::getBranches(std::optional<QDateTime> date) {
    // Each call takes a new generation; an older load still awaiting sees the mismatch and returns
    // without touching the state.
    const quint64 generation = ++_generation;
    QPointer<SalesTodayState> self(this);
    isLoading = true;
    loadFailed = false;
    // Old rows are cleared and `changed` emitted so the page shows the loading phase at once.
    branchRows.clear();
    emit changed();

    // Table and bounds are fixed before the first await.
    const QString table = entriesTable(department);
    const Params params = dayParams(date);
    QList<ReportRow> rows;
    QString total;
    bool failed = false;
    try {
        // The LEFT JOIN keeps every branch, and IFNULL gives 0 where no payment fell in the day.
        // The table name goes in through arg; the bounds are bound as parameters.
        const QueryResult result = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT b.branch, IFNULL(t.total,0) AS total\n"
                           "FROM branches b\n"
                           "LEFT JOIN (\n"
                           "SELECT branch, SUM(amountpaid) AS total\n"
                           "FROM %1\n"
                           "WHERE treatmentdate >= :start\n"
                           "AND treatmentdate < :end\n"
                           "GROUP BY branch\n"
                           ") t ON b.branch = t.branch")
                .arg(table),
            params);
        if (!self || generation != _generation)
            co_return;
        for (const QueryRow &row : result.rows) {
            ReportRow map = rowAsMap(row);
            // A Branch Head keeps only permitted branches, compared by shown text: with
            // permittedBranches {North}, the North row stays and South is dropped.
            if (isBranchHead() && !permittedBranches.contains(shownText(map, QStringLiteral("branch"))))
                continue;
            rows.append(map);
        }
        // The total over all branches is read for every role but Branch Head.
        if (!isBranchHead()) {
            const QueryResult sum = co_await MySQLService::instance().execute(
                QStringLiteral("SELECT SUM(amountpaid) AS sum\n"
                               "FROM %1\n"
                               "WHERE treatmentdate >= :start\n"
                               "AND treatmentdate < :end")
                    .arg(table),
                params);
            // An empty result or a NULL sum becomes "0".
            total = sumText(sum.isEmpty() ? SqlText() : sum.first().value(QStringLiteral("sum")));
        }
    } catch (const std::exception &e) {
        // If the sum query throws, the branch rows already read are still stored below, with
        // loadFailed set.
        qWarning("velmora: the day's sales could not be loaded: %s", e.what());
        failed = true;
    }
    // Checked again, since the second await may have outlived the object or been overtaken.
    if (!self || generation != _generation)
        co_return;
    branchRows = rows;
    loadFailed = failed;
    // On failure the previous totalText is kept.
    if (!failed)
        totalText = total;
    isLoading = false;
    emit changed();
    // `empty` only follows a successful load, so a failure never opens the no-patients dialog.
    if (!failed && branchRows.isEmpty())
        emit empty();
}

void SalesTodayState::pickDay(const QDate &day) {
    // An invalid date from the picker is ignored.
    if (!day.isValid())
        return;
    // The day starts at local midnight and is kept for retries and for the branch page.
    pickedDate = day.startOfDay();
    // From now on the date is shown as shortDate; the constructor used longDate.
    dateText = report_rules::shortDate(day);
    getBranches(pickedDate);
}

QString SalesTodayState::selectBranch(int index) {
    // An index out of range returns empty and sets no filter.
    if (index < 0 || index >= branchRows.size())
        return {};
    const QString branch = shownText(branchRows.at(index), QStringLiteral("branch"));
    // The branch goes to the shared `bFilter`, which the next SalesTodayBranchState reads when it
    // is made.
    report_rules::setBranchFilter(branch);
    return branch;
}

void SalesTodayState::branchPageClosed(const std::optional<QDateTime> &date) {
    // When no day was picked, the branch page hands back no date and nothing reloads.
    if (date)
        getBranches(date);
}

QString SalesTodayState::sumText(const SqlText &sum) {
    // A NULL sum reads "0" directly, without decimalText.
    if (!sum)
        return QStringLiteral("0");
    bool ok = false;
    // Read with the C locale, so "1234.50" parses as 1234.5 whatever the system locale. Text that
    // does not parse, and infinities or NaN, become 0.
    const double value = QLocale::c().toDouble(sum->trimmed(), &ok);
    return report_rules::decimalText(ok && std::isfinite(value) ? value : 0);
}

// --- one branch's patients of the day --------------------------------------------------

SalesTodayBranchState::SalesTodayBranchState(std::optional<QDateTime> day, QObject *parent, bool start)
    : QObject(parent), date(std::move(day)) {
    role = AccInfo::get().textOrNull(QStringLiteral("role"));
    department = AccInfo::get().textOrNull(QStringLiteral("department"));
    // The branch handed over by selectBranch, or null when none was set.
    selectedBranch = BranchFilter::get().textOrNull(QStringLiteral("bFilter"));
    if (start)
        getPatientsToday();
}

QCoro::Task<void> SalesTodayBranchState::getPatientsToday() {
    const quint64 generation = ++_generation;
    QPointer<SalesTodayBranchState> self(this);
    isLoading = true;
    loadFailed = false;
    patientRows.clear();
    emit changed();

    Params params = dayParams(date);
    // The branch binds as :branch in both queries.
    params.insert(QStringLiteral("branch"), selectedBranch);
    // Dental reads patientinfo with ortho; other departments read opticalPatientInfo without it.
    // DISTINCT keeps one row per patient, however many treatments that patient had that day.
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
        const QueryResult result = co_await MySQLService::instance().execute(
            select + QStringLiteral("WHERE b.treatmentdate >= :start\n"
                                    "AND b.treatmentdate < :end\n"
                                    "AND b.branch = :branch"),
            params);
        // The rows go into a local list; the state is not touched until the checks pass.
        for (const QueryRow &row : result.rows)
            rows.append(rowAsMap(row));
        if (!self || generation != _generation)
            co_return;
        // The branch's sum for the day, from the same department's treatment table.
        const QueryResult sum = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT SUM(amountpaid) AS sum\n"
                           "FROM %1\n"
                           "WHERE treatmentdate >= :start\n"
                           "AND treatmentdate < :end\n"
                           "AND branch = :branch")
                .arg(dental() ? QStringLiteral("TreatmentRecord") : QStringLiteral("opticalTreatmentRecord")),
            params);
        // Uses the list state's formatting: NULL or unreadable text gives "0".
        total = SalesTodayState::sumText(sum.isEmpty() ? SqlText() : sum.first().value(QStringLiteral("sum")));
    } catch (const std::exception &e) {
        qWarning("velmora: the branch's patients of the day could not be loaded: %s", e.what());
        failed = true;
    }
    // The page keeps its branch; the hand-over is done.
    report_rules::removeBranchFilter();
    // Comes after the filter is removed, so the filter goes even when this result is dropped.
    if (!self || generation != _generation)
        co_return;
    patientRows = rows;
    loadFailed = failed;
    if (!failed)
        totalText = total;
    isLoading = false;
    emit changed();
    if (!failed && patientRows.isEmpty())
        emit empty();
}

// Reads from this state's patientRows.
QString SalesTodayBranchState::selectPatient(int index) { return selectPatientAt(patientRows, index); }

std::optional<int> SalesTodayBranchState::calculateAge(const SqlText &birthdate, const QDateTime &at) {
    // A NULL birthdate gives no age.
    if (!birthdate)
        return std::nullopt;
    // left(10) drops anything after the tenth character, such as a time part.
    return patient_tables::ageFromBirthdate(birthdate->left(10), at);
}

} // namespace velmora
