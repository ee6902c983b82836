#pragma once

#include "engine/model/amounts.h"
#include "engine/model/department.h"
#include "engine/model/role.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The calendar and money rules of the day and month reports (the financial
// summary, the day's sales and patients, the expense book).
namespace velmora::report_rules {

// A local calendar day: from its local midnight up to (not including) the next
// local midnight. On a day when the clock changes that is 23 or 25 hours.
struct DayBounds {
    QDateTime start;
    QDateTime end;
};
DayBounds dayBounds(const QDate &day);
inline DayBounds dayBounds(const QDateTime &at) { return dayBounds(at.toLocalTime().date()); }

// A calendar month as "yyyy-MM-dd" texts: its first day, and the first day of
// the following month (exclusive). Compared with a date column, an index on
// (branch, date) serves the range.
struct MonthBounds {
    QString start;
    QString end;
};
MonthBounds monthBounds(int year, int month);

// Days of a month: 28 or 29 for February, 31 for December, ...
int daysInMonth(int year, int month);

// "May 2025" and back (English month names); absent when it is not such a text.
QString monthText(const QDate &date);
std::optional<QDate> parseMonthText(const QString &text); // the first of the month

// The dates the report screens show (English, United States):
// "yMMMMd" March 4, 2025; "yMMMd" Mar 4, 2025; "MMMMd" March 4;
// "MMMM dd, yyyy" March 04, 2025.
QString longDate(const QDate &date);
QString shortDate(const QDate &date);
QString monthDay(const QDate &date);
QString headerDate(const QDate &date);
std::optional<QDate> parseShortDate(const QString &text);

// "PHP " and the amount with exactly two decimals, no grouping: PHP -150.00.
QString moneyText(Money amount);
// An amount in the plain decimal format: groups of three with ",", trailing
// zeros of the cents dropped: 1500.00 gives 1,500; 1234.75 gives 1,234.75;
// 20.50 gives 20.5.
QString decimalText(Money amount);

// Names in order with repeats dropped, each keeping its first place.
QStringList withoutRepeats(const QStringList &names);

// The month picker's range: a Branch Head from January 2025, everybody else
// from January 2018; up to the month of the day 365 days after `today`.
QDate firstPickableMonth(Role role);
QDate lastPickableMonth(const QDate &today);

} // namespace velmora::report_rules
