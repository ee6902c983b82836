#include "engine/model/patient_tables.h"

#include <QDate>

namespace velmora::patient_tables {

const DepartmentTables &forDepartment(const QString &department) { return tablesOf(departmentOrOptical(department)); }

QStringList splitBranchList(const QString &branchList) {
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

QString branchPattern(const QString &branch) {
    return QStringLiteral("%/") + escapeLike(branch) + QStringLiteral("/%");
}

namespace {
Clock &clockSlot() {
    static Clock clock;
    return clock;
}
} // namespace

QDateTime now() { return clockSlot() ? clockSlot()() : QDateTime::currentDateTime(); }

void setClock(Clock clock) { clockSlot() = std::move(clock); }

namespace {

constexpr qint64 kDayMs = 86'400'000;

// Whole days (truncated toward zero), then years rounded down: both steps only
// ever grow with the difference.
qint64 yearsFromMs(qint64 ms) {
    const qint64 days = ms / kDayMs; // truncates toward zero
    qint64 years = days / 365;
    if (days % 365 != 0 && days < 0)
        --years;
    return years;
}

std::optional<int> exactAge(const QDate &date, const QDateTime &at) {
    QDateTime midnight = date.startOfDay(); // local time
    // A day the zone skipped whole (a date-line move) has no start of its own:
    // it began, and ended, when the next day began. Without this its age would
    // read 0, an invalid moment being no time away from anything.
    if (!midnight.isValid())
        midnight = date.addDays(1).startOfDay();
    const qint64 micros = midnight.msecsTo(at) * 1000;
    return int(yearsFromMs(micros / 1000));
}

// "yyyy-MM-dd" as the server sends a DATE, read without the format parser;
// anything else goes through it.
QDate parseDate(const QString &text) {
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        int v[3] = {0, 0, 0};
        const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
        bool digits = true;
        for (int f = 0; f < 3 && digits; ++f)
            for (int i = starts[f]; i < starts[f] + lengths[f]; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9') {
                    digits = false;
                    break;
                }
                v[f] = v[f] * 10 + (c - u'0');
            }
        if (digits)
            return QDate(v[0], v[1], v[2]); // invalid when out of range, as the parser says
    }
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

std::optional<int> ageFromBirthdate(const QString &birthdate, const QDateTime &at) {
    const QDate date = QDate::fromString(birthdate, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return exactAge(date, at);
}

AgeAt::AgeAt(const QDateTime &at)
    : _at(at), _day(at.date().toJulianDay()), _msOfDay(at.time().msecsSinceStartOfDay()) {}

std::optional<int> AgeAt::operator()(const QString &birthdate) const {
    const QDate date = parseDate(birthdate);
    if (!date.isValid())
        return std::nullopt;
    // Between the birth date's local midnight and the moment lie the whole local
    // days between the two dates plus the moment's time of day, give or take the
    // difference of the two UTC offsets (under a day and a half; three days is a
    // safe bound, gaps at midnight included). When both ends of that span give
    // the same age, so does every difference inside it.
    const qint64 approx = (_day - date.toJulianDay()) * kDayMs + _msOfDay;
    const qint64 low = yearsFromMs(approx - 3 * kDayMs);
    if (low == yearsFromMs(approx + 3 * kDayMs))
        return int(low);
    return exactAge(date, _at);
}

QStringList trigrams(const QString &text) {
    const QList<uint> chars = text.toUcs4();
    QStringList out;
    for (qsizetype i = 0; i + 3 <= chars.size(); ++i) {
        const QString piece = QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData() + i), 3);
        if (!out.contains(piece))
            out << piece;
    }
    return out;
}

} // namespace velmora::patient_tables
