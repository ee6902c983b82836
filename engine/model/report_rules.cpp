/*
 * Formats, parses and bounds the calendar and money values of the reports. Every text goes through
 * one United States English locale, built once, so month names and digit grouping do not follow
 * the machine's locale, and the parse functions read back what the format functions write. Day
 * bounds are local moments; month bounds are date texts.
 */
#include "engine/model/report_rules.h"

#include <QLocale>

namespace velmora::report_rules {

namespace {
const QLocale &usLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
} // namespace

DayBounds dayBounds(const QDate &day) {
    // startOfDay handles a day whose midnight does not exist (a clock change at 00:00).
    return {day.startOfDay(), day.addDays(1).startOfDay()};
}

MonthBounds monthBounds(int year, int month) {
    // addMonths rolls over the year: December gives its first day and the first of January of the
    // following year.
    const QDate first(year, month, 1);
    const QDate next = first.addMonths(1);
    return {first.toString(QStringLiteral("yyyy-MM-dd")), next.toString(QStringLiteral("yyyy-MM-dd"))};
}

int daysInMonth(int year, int month) {
    // Day 0 of the next month is the last day of this one.
    return QDate(year, month, 1).addMonths(1).addDays(-1).day();
}

QString monthText(const QDate &date) { return usLocale().toString(date, QStringLiteral("MMMM yyyy")); }

std::optional<QDate> parseMonthText(const QString &text) {
    const QDate d = usLocale().toDate(text, QStringLiteral("MMMM yyyy"));
    if (!d.isValid())
        return std::nullopt;
    // Always returns the first of the month.
    return QDate(d.year(), d.month(), 1);
}

QString longDate(const QDate &date) { return usLocale().toString(date, QStringLiteral("MMMM d, yyyy")); }
QString shortDate(const QDate &date) { return usLocale().toString(date, QStringLiteral("MMM d, yyyy")); }
QString monthDay(const QDate &date) { return usLocale().toString(date, QStringLiteral("MMMM d")); }
QString headerDate(const QDate &date) { return usLocale().toString(date, QStringLiteral("MMMM dd, yyyy")); }

std::optional<QDate> parseShortDate(const QString &text) {
    const QDate d = usLocale().toDate(text, QStringLiteral("MMM d, yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString moneyText(Money amount) { return QStringLiteral("PHP ") + amount.text(); }

QString decimalText(Money amount) {
    const qint64 cents = amount.cents();
    // Works on the unsigned size of the cent count, so even the most negative value negates
    // without overflow. The sign goes back at the end.
    const quint64 size = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    QString text = usLocale().toString(qulonglong(size / 100));
    // 150050 cents give "1,500" and fraction 50, "50" chopped to "5", so "1,500.5"; 105 cents give
    // "1" and "05", so "1.05"; whole amounts get no point.
    if (const quint64 fraction = size % 100; fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(2, u'0');
        if (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return cents < 0 ? u'-' + text : text;
}

QStringList withoutRepeats(const QStringList &names) {
    QStringList out;
    for (const QString &n : names)
        if (!out.contains(n))
            out.append(n);
    return out;
}

// A Branch Head's range starts at a later month than every other role's.
QDate firstPickableMonth(Role role) { return role == Role::BranchHead ? QDate(2025, 1, 1) : QDate(2018, 1, 1); }

QDate lastPickableMonth(const QDate &today) {
    // Adds 365 days, then moves to the first of that month.
    const QDate d = today.addDays(365);
    return QDate(d.year(), d.month(), 1);
}

} // namespace velmora::report_rules
