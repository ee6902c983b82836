#pragma once

#include "engine/dto/raw_sales.h"

namespace velmora {

// One day's expenses of a month; read like RawSales.
struct ExpensesRecords {
    std::optional<int> day;
    std::optional<Money> total;

    static ExpensesRecords fromRow(const QueryRow &row) {
        const RawSales r = RawSales::fromRow(row);
        return {r.day, r.total};
    }
};

} // namespace velmora
