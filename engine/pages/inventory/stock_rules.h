#pragma once

#include "engine/infra/mysql_service.h"
#include "engine/infra/query_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class DbError;

// What the three stock pages share: reading the typed numbers, their rows, and
// the texts they show.
namespace stock {

// One line of a stock table: a row of the result the database returned, its
// texts read in place (NULL as ""); the lines of one result share its column
// names and its data.
struct Row {
    QueryRow line;

    const QStringList &columns() const { return line.columns(); }
    // Where `column` is (its exact name); -1 when the line has no such column.
    int indexOf(const QString &column) const { return int(line.columns().indexOf(column)); }
    bool has(const QString &column) const { return indexOf(column) >= 0; }
    // The text of `column`; "" when the line has no such column.
    QString value(const QString &column) const {
        const int i = indexOf(column);
        return i < 0 ? QString() : text(i);
    }
    // The text at a column position in range.
    QString text(int place) const { return line.isNull(place) ? QString() : line.view(place).toString(); }
    QStringView view(int place) const { return line.view(place); }
    // The same column names and the same texts.
    bool operator==(const Row &other) const;
};
QList<Row> rowsOf(const QueryResult &result);
QList<Row> rowsOf(QueryResult &&result);

// A whole number as typed, blanks around it ignored ("+5", "-3", "007"), that
// fits the quantity columns (32-bit); absent for anything else ("2.5", "1e3").
std::optional<int> readQuantity(const QString &text);

// A whole number as typed (as readQuantity reads it) beyond what the quantity
// columns hold: 1 above their largest, 2,147,483,647; -1 below their smallest;
// 0 for one that fits and for any other text.
int quantityBeyondRange(const QString &text);
// Why a quantity is refused that would pass what the stock line `line` holds
// ("frame \"F-77\"", a typed one or a line's sum after a restock): above its
// largest, or below its smallest when `below`.
QString quantityTooLarge(const QString &line, bool below = false);
// Why SUBMIT refuses the typed quantity `text` of `line`: quantityTooLarge
// when the number passes what the line holds; empty for any other text.
QString quantityRefusal(const QString &text, const QString &line);
// The price fields' filter: digits and one point, what a paste is held to.
QString filterPrice(const QString &text);

// A price or an amount in plain decimal notation, blanks around it ignored, with
// at most two digits written after the point (zeros count: "1.500" is none)
// and at most ten before it, as the money columns hold it; written back as
// "12.50". A text ending in the point reads as the number before it. Absent
// for anything else: "1,000", "1e3", "inf", "1.005".
std::optional<QString> readMoney(const QString &text);
// Why SUBMIT refuses a typed price that is a number beyond the amount rule
// (blanks around it ignored): the rule's text, shown while the dialog keeps
// every input. Empty for any other text.
QString moneyRefusal(const QString &text);

// The server refused a value that does not fit its column (a sum beyond the
// quantity's range, a text too long).
bool isValueRefused(const DbError &error);

// What one write of a stock page came to.
struct WriteOutcome {
    bool saved = false;
    QString failure;            // the text to show when not saved
    bool mayHaveSaved = false;  // the database never confirmed it either way
    QueryResult result;         // the statement's, when saved
    QString tooLongColumn = {}; // the column of `labels` whose text was too long, if any
};
// The typed texts of a write: each column with the label of its field.
using TextColumns = QList<std::pair<QString, QString>>;
// Runs one write as a unit of its own, so that its outcome is settled and it
// runs again when undone whole. A text of `labels` the server refuses as too
// long for its column is named by its label ("The text of "Brand" is too
// long."); any other value the server refuses shows `refused`; any other
// failure is logged with `what` ("a frame could not be added").
// A number the server refuses as beyond its column's range shows
// `outOfRange` when given.
QCoro::Task<WriteOutcome> write(MySQLService &db, QString sql, Params params, QString refused, QString what,
                                TextColumns labels = {}, QString outOfRange = {});

// Shows a notice and finishes when it has ended. The page shows it over its
// open dialog; a test records it.
using NoticeFn = std::function<QCoro::Task<void>(QString)>;

inline const QString kSelect = QStringLiteral("Select");
inline const QString kAdded = QStringLiteral("Added to inventory.");
inline const QString kReviewEntries = QStringLiteral("Error, please review your entries.");
inline const QString kUnconfirmed =
    QStringLiteral("The database did not confirm the change. Check the list before entering it again.");

} // namespace stock
} // namespace velmora
