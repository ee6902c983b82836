/*
 * Reads the stock pages' typed numbers and query results and handles their failed writes. rowsOf
 * turns each result row into a column-to-text map; readQuantity and readMoney check typed text
 * strictly and give a normalised value or nothing, and moneyRefusal gives the amount rule's text
 * for a price beyond it. executeAlone repeats a standalone statement after a deadlock or lock wait
 * timeout, and writeFailure logs a failed write and picks the text to show.
 */
#include "pages/inventory/stock_rules.h"

#include "infra/db_error.h"
#include "infra/log.h"
#include "model/amounts.h"
#include "utils/ui/messages.h"

#include <QRegularExpression>
#include <limits>

namespace velmora::stock {

QList<Row> rowsOf(const QueryResult &result) {
    QList<Row> rows;
    for (const QueryRow &r : result.rows) {
        Row row;
        for (const auto &[name, value] : r.toMap())
            row.values.insert(name, value.value_or(QString()));
        rows.append(row);
    }
    return rows;
}

std::optional<int> readQuantity(const QString &text) {
    // Only an optional sign and digits pass, so "2.5" and "1e3" stop here.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    // Read as 64-bit first, so "3000000000", just past the int range, is refused instead of
    // wrapping; a text too long even for 64 bits fails ok.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<QString> readMoney(const QString &text) {
    // Captures sign, digits before the point and digits after it; either run may be empty, so
    // "5.", ".5" and "-" all match here.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = plain.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt; // "", ".", "-"
    // Trailing zeros are not decimals: "1.500" keeps fraction "5" and passes, while "1.005" keeps
    // three digits and is refused.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.size() > 2)
        return std::nullopt;
    // Leading zeros go, keeping one: "007" becomes "7", "000" becomes "0", and the empty whole of
    // ".5" becomes "0".
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Counted after the zeros are gone, so "00012345678901", eleven significant digits, is refused
    // while leading padding never counts.
    if (whole.size() > 10)
        return std::nullopt;
    fraction = fraction.leftJustified(2, u'0');
    // A negative zero loses its sign: "-.0" gives "0.00", while "-012.5" gives "-12.50".
    const bool zero = whole == QLatin1String("0") && fraction == QLatin1String("00");
    const QString sign = (m.captured(1) == QLatin1String("-") && !zero) ? QStringLiteral("-") : QString();
    return sign + whole + u'.' + fraction;
}

QString moneyRefusal(const QString &text) {
    // Only BreaksRule yields a text; any other check result gives an empty text.
    return checkAmount(text.trimmed()) == AmountCheck::BreaksRule ? amountRuleText() : QString();
}

QCoro::Task<QueryResult> executeAlone(MySQLService &db, QString sql, Params params) {
    constexpr int kAttempts = 4;
    // Lock errors on attempts 1 to 3 loop again and on the 4th are rethrown; any other DbError is
    // rethrown at once, and exceptions of other types pass through untouched.
    for (int attempt = 1;; ++attempt) {
        try {
            co_return co_await db.execute(sql, params);
        } catch (const DbError &e) {
            const bool undone =
                e.errorNumber() == 1213 /* ER_LOCK_DEADLOCK */ || e.errorNumber() == 1205 /* ER_LOCK_WAIT_TIMEOUT */;
            if (!undone || attempt == kAttempts)
                throw;
            // Logged, then the loop runs the same sql and params again at once, with no pause.
            qInfo("velmora: a stock statement ran into a lock (%s); running it again", qPrintable(e.message()));
        }
    }
}

// Only these three error numbers count as a refused value; any other error, lock errors included,
// does not.
bool isValueRefused(const DbError &error) {
    switch (error.errorNumber()) {
    case 1264: // ER_WARN_DATA_OUT_OF_RANGE
    case 1690: // ER_DATA_OUT_OF_RANGE
    case 1406: // ER_DATA_TOO_LONG
        return true;
    default: return false;
    }
}

QString writeFailure(const DbError &error, const QString &refused, const QString &what) {
    // Logged under the stock category whatever the error, before the text is chosen.
    qCWarning(logs::stock, "%s: %s", qPrintable(what), qPrintable(error.message()));
    return isValueRefused(error) ? refused : messages::genericError();
}

} // namespace velmora::stock
