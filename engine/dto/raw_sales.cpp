/*
 * Turns one result row with columns aliased day and total into a RawSales. It throws DbError when
 * the day is missing, not a number or outside 1 to 31, or when the total cannot be read; a NULL
 * total leaves Money at its default.
 */
#include "engine/dto/raw_sales.h"

#include "engine/infra/db_error.h"

namespace velmora {

RawSales RawSales::fromRow(const QueryRow &row) {
    const SqlText &dayText = row.value(QStringLiteral("day"));
    const SqlText &totalText = row.value(QStringLiteral("total"));
    bool ok = false;
    const int day = dayText ? dayText->toInt(&ok) : 0;
    // A NULL day leaves ok false, so it throws just as "x" or "32" would.
    if (!ok || day < 1 || day > 31)
        throw DbError(QStringLiteral("A day total has no day: ") + dayText.value_or(QStringLiteral("NULL")));
    Money total;
    if (totalText) {
        const std::optional<AmountText> read = readAmount(*totalText);
        if (!read)
            throw DbError(QStringLiteral("A day total is not a number: ") + *totalText);
        total = read->value;
    }
    return {day, total};
}

} // namespace velmora
