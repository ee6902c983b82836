/*
 * Holds what the stock pages share. It compares rows and turns results into Row lists. It reads
 * and range-checks typed quantities and prices, and its refusal texts use the same patterns as its
 * readers. It also wraps one write through runWrite and folds its result into a WriteOutcome. Only
 * a readable whole number beyond 32 bits gets a quantity refusal; other bad text is left to
 * readQuantity.
 */
#include "engine/pages/inventory/stock_rules.h"

#include "engine/infra/db_error.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/amounts.h"
#include "engine/texts/messages.h"

#include <QRegularExpression>
#include <limits>

namespace velmora::stock {

// The same data and index mean the same row of the same result.
bool Row::operator==(const Row &other) const {
    if (line.data() == other.line.data() && line.index() == other.line.index())
        return true;
    // Lines of one result share their column list, so the address check skips comparing names.
    if (&columns() != &other.columns() && columns() != other.columns())
        return false;
    if (line.size() != other.line.size())
        return false;
    // The texts of a line lie one after another in its result's buffer. With
    // every cell of the same length in both, the lines hold the same texts when
    // the spans from their first to their last non-empty text are the same.
    int first = -1;
    int last = -1;
    // Every cell must have the same length in both; first and last track the outer non-empty
    // cells.
    for (int i = 0; i < line.size(); ++i) {
        const qsizetype length = view(i).size();
        if (length != other.view(i).size())
            return false;
        if (length > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return true; // every text empty
    // Cells "a", "", "bc" give first 0 and last 2, and a span of three characters that is compared
    // at once.
    auto span = [first, last](const Row &r) {
        const QStringView from = r.view(first);
        const QStringView to = r.view(last);
        return QStringView(from.utf16(), to.utf16() + to.size());
    };
    return span(*this) == span(other);
}

QList<Row> rowsOf(const QueryResult &result) {
    QList<Row> rows;
    rows.reserve(qsizetype(result.rows.size()));
    for (const QueryRow &r : result.rows)
        rows.append(Row{r});
    return rows;
}

// Each row is moved out, and the emptied rows are then cleared from the source.
QList<Row> rowsOf(QueryResult &&result) {
    QList<Row> rows;
    rows.reserve(qsizetype(result.rows.size()));
    for (QueryRow &r : result.rows)
        rows.append(Row{std::move(r)});
    result.rows.clear();
    return rows;
}

std::optional<int> readQuantity(const QString &text) {
    // Only an optional sign and digits pass; a number too long even for 64 bits makes toLongLong
    // fail and also gives nullopt.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

int quantityBeyondRange(const QString &text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    // "2147483648" gives 1 and "-2147483649" gives -1; "12", "abc" and "2.5" give 0.
    if (!whole.match(t).hasMatch() || readQuantity(t))
        return 0;
    return t.startsWith(u'-') ? -1 : 1;
}

QString quantityTooLarge(const QString &line, bool below) {
    return below ? QStringLiteral("The quantity of %1 would pass the smallest the stock can hold, -2,147,483,648.")
                       .arg(line)
                 : QStringLiteral("The quantity of %1 would pass the largest the stock can hold, 2,147,483,647.")
                       .arg(line);
}

QString quantityRefusal(const QString &text, const QString &line) {
    const int beyond = quantityBeyondRange(text);
    return beyond == 0 ? QString() : quantityTooLarge(line, beyond < 0);
}

QString filterPrice(const QString &text) {
    // Anchored only at the start: "12.5x3" keeps "12.5", "abc" keeps "".
    static const QRegularExpression price(QStringLiteral("^([0-9]+\\.?[0-9]*)?"));
    return price.match(text).captured(0);
}

std::optional<QString> readMoney(const QString &text) {
    // A number that breaks the money rule is treated as unreadable.
    const std::optional<AmountText> read = readAmount(text.trimmed(), AmountSign::PlusOrMinus);
    if (!read || !read->fitsRule)
        return std::nullopt;
    return read->value.text();
}

QString moneyRefusal(const QString &text) {
    // Only a readable number that breaks the rule gets the text; unreadable text is left for
    // readMoney.
    return checkAmount(text.trimmed()) == AmountCheck::BreaksRule ? amountRuleText() : QString();
}

bool isValueRefused(const DbError &error) { return velmora::isValueRefused(error.errorNumber()); }

QCoro::Task<WriteOutcome> write(MySQLService &db, QString sql, Params params, QString refused, QString what,
                                TextColumns labels, QString outOfRange) {
    WriteOutcome out;
    // Shared because the tooLong callback and this coroutine both reach them after suspension.
    auto result = std::make_shared<QueryResult>();
    auto tooLong = std::make_shared<QString>();
    UnitTexts texts{.failed = messages::genericError(),
                    .unconfirmed = kUnconfirmed,
                    .refusedValue = refused,
                    .outOfRange = outOfRange};
    // Without labels no callback is set, and tooLongColumn stays empty.
    if (!labels.isEmpty())
        texts.tooLong = [labels, tooLong, refused](const QString &column) {
            for (const auto &[name, label] : labels)
                if (column.compare(name, Qt::CaseInsensitive) == 0) {
                    *tooLong = name;
                    return messages::textTooLong(label);
                }
            // A column outside the labels shows the refused text, or the generic error when none
            // was given.
            return refused.isEmpty() ? messages::genericError() : refused;
        };
    const std::optional<QString> failure =
        co_await runWrite(db, std::move(sql), std::move(params), texts, logs::stock(), std::move(what), result);
    out.tooLongColumn = *tooLong;
    out.saved = !failure;
    out.failure = failure.value_or(QString());
    // The unconfirmed case is told apart only by its text matching kUnconfirmed.
    out.mayHaveSaved = failure == kUnconfirmed;
    out.result = std::move(*result);
    co_return out;
}

} // namespace velmora::stock
