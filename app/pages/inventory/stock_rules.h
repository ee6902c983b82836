#pragma once

#include "infra/mysql_service.h"
#include "infra/query_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmora {

class DbError;

// What the three stock pages share: reading the typed numbers, their rows, and
// the texts they show.
namespace stock {

// One line of a stock table: column name to the text the database returned
// (NULL as ""), and the column names in the order the server sent them.
struct Row {
    QMap<QString, QString> values;
    QString value(const QString &column) const { return values.value(column); }
    bool operator==(const Row &) const = default;
};
QList<Row> rowsOf(const QueryResult &result);

// A whole number as typed, blanks around it ignored ("+5", "-3", "007"), that
// fits the quantity columns (32-bit); absent for anything else ("2.5", "1e3").
std::optional<int> readQuantity(const QString &text);

// A price or an amount in plain decimal notation, blanks around it ignored, with
// at most two decimals (trailing zeros aside) and at most ten digits before the
// point, as the money columns hold it; written back as "12.50". A text ending
// in the point reads as the number before it. Absent for anything else:
// "1,000", "1e3", "inf", "1.005".
std::optional<QString> readMoney(const QString &text);
// Why SUBMIT refuses a typed price that is a number beyond the amount rule
// (blanks around it ignored): the rule's text, shown while the dialog keeps
// every input. Empty for any other text.
QString moneyRefusal(const QString &text);

// The server refused a value that does not fit its column (a sum beyond the
// quantity's range, a text too long).
bool isValueRefused(const DbError &error);
// The text a failed write shows: `refused` when the server refused a value
// (above), else the generic message. The failure is logged with `what` ("a
// frame could not be added").
QString writeFailure(const DbError &error, const QString &refused, const QString &what);

// Runs one statement that stands alone (no transaction around it). When the
// server chose it as a deadlock's victim or it waited too long for a lock, the
// server has undone it whole, so it runs again, a few times at most.
QCoro::Task<QueryResult> executeAlone(MySQLService &db, QString sql, Params params);

// Shows a notice and finishes when it has ended. The page shows it over its
// open dialog; a test records it.
using NoticeFn = std::function<QCoro::Task<void>(QString)>;

inline const QString kSelect = QStringLiteral("Select");
inline const QString kAdded = QStringLiteral("Added to inventory.");
inline const QString kReviewEntries = QStringLiteral("Error, please review your entries.");

} // namespace stock
} // namespace velmora
