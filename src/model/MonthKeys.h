// Calendar months of floating times, as their "yyyy-MM" texts in UTC group them.
#pragma once

#include "model/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvanta {

// Numbers months so that two dates get the same number exactly when their "yyyy-MM" texts (Importer's
// formatter, UTC) are equal. Dates of the years 1601 to 9999 are numbered by arithmetic alone; others are
// formatted. Not thread-safe: one per caller.
class MonthKeys {
public:
    std::int64_t operator()(Date date);

    // year × 12 + month − 1 in the Gregorian calendar, taking the day as the date formatter does; none
    // outside the years 1601 to 9999.
    static std::optional<std::int64_t> civilMonth(Date date);

private:
    std::unordered_map<std::string, std::int64_t> others_;
    // The last month numbered by arithmetic and its days since 1970, end excluded.
    std::int64_t lastMonth_ = 0;
    double lastFirstDay_ = 0;
    double lastEndDay_ = 0;
};

} // namespace orvanta
