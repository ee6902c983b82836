#pragma once

#include "engine/infra/query_result.h"
#include "engine/model/amounts.h"

#include <optional>

namespace velmora {

// One day's sales of a month: the day (1 to 31) and its amount.
struct RawSales {
    std::optional<int> day;
    std::optional<Money> total;

    // From a row whose columns are aliased "day" and "total". A NULL total (a
    // day whose amounts are all NULL) counts as 0; a day or total that is not a
    // number throws DbError.
    static RawSales fromRow(const QueryRow &row);
};

} // namespace velmora
