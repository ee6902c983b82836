/*
 * Gathers helpers the patient pages share for building queries and showing ages. Table names
 * follow the department, and any department other than Dental falls to the optical tables. Branch
 * lists are stored as slash-joined text and matched with escaped LIKE patterns. Ages are measured
 * against a clock that setClock may replace.
 */
#include "pages/patient_tables.h"

#include "infra/mysql_service.h"

#include <QDate>

namespace velmora::patient_tables {

DepartmentTables forDepartment(const QString &department) {
    if (department == QLatin1String("Dental"))
        return {true, QStringLiteral("patientinfo"), QStringLiteral("TreatmentRecord"),
                QStringLiteral("PatientBalances")};
    return {false, QStringLiteral("opticalPatientInfo"), QStringLiteral("opticalTreatmentRecord"),
            QStringLiteral("opticalPatientBalances")};
}

QCoro::Task<std::optional<QStringList>> readBranchNames() {
    QStringList names;
    try {
        const QueryResult result =
            co_await MySQLService::instance().execute(QStringLiteral("SELECT branch FROM branches"));
        for (const QueryRow &row : result.rows)
            if (const SqlText &b = row.value(QStringLiteral("branch")))
                names << *b;
    } catch (const std::exception &) {
        // Any exception gives nullopt, so callers can tell a failed read from an empty branch
        // table.
        co_return std::nullopt;
    }
    co_return names;
}

QStringList splitBranchList(const QString &branchList) {
    // An empty list gives no entries rather than one empty name.
    if (branchList.isEmpty())
        return {};
    return branchList.split(u'/');
}

QString joinBranchList(const QStringList &branches) { return branches.join(u'/'); }

QString escapeLike(const QString &text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == QChar(kLikeEscape))
            out += QChar(kLikeEscape);
        out += c;
    }
    return out;
}

QString containsPattern(const QString &text) { return u'%' + escapeLike(text) + u'%'; }

// Matches only where the branch stands between two slashes in the stored text; Main becomes
// %/Main/%.
QString branchPattern(const QString &branch) { return QStringLiteral("%/") + escapeLike(branch) + QStringLiteral("/%"); }

namespace {
Clock &clockSlot() {
    static Clock clock;
    return clock;
}
} // namespace

// With no clock set, it uses the system's local time.
QDateTime now() { return clockSlot() ? clockSlot()() : QDateTime::currentDateTime(); }

void setClock(Clock clock) { clockSlot() = std::move(clock); }

std::optional<int> ageFromBirthdate(const QString &birthdate, const QDateTime &at) {
    const QDate date = QDate::fromString(birthdate, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    const QDateTime midnight = date.startOfDay(); // local time
    const qint64 micros = midnight.msecsTo(at) * 1000;
    const qint64 days = micros / 86'400'000'000LL; // truncates toward zero
    // Rounded down, also for a birth date ahead of `at`.
    qint64 years = days / 365;
    // Division truncates toward zero, so a negative span is moved one year down: -400 days gives
    // -1, then -2.
    if (days % 365 != 0 && days < 0)
        --years;
    return int(years);
}

} // namespace velmora::patient_tables
