#include "model/MonthKeys.h"
#include "model/Dates.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace orvanta;
using test::utc;

namespace {

std::string text(std::int64_t month) {
    char out[48];
    std::snprintf(out, sizeof out, "%04lld-%02lld", static_cast<long long>(month / 12),
                  static_cast<long long>(month % 12 + 1));
    return out;
}

std::string formatted(Date date) {
    return Importer::formatter("yyyy-MM").format(date);
}

} // namespace

// The arithmetic month is the formatter's text, at every month's edges (to a fraction of a millisecond),
// across year boundaries and before 2001.
TEST(MonthKeys, ArithmeticMatchesTheFormatter) {
    std::vector<Date> dates;
    const auto addEdges = [&](Date edge) {
        for (const double offset :
             {-86400.0, -1.0, -0.001, -0.0004, -1e-6, -1e-8, 0.0, 1e-6, 0.0004, 0.001, 43200.0}) {
            dates.push_back(edge + offset);
        }
    };
    for (int year = 1601; year <= 2101; ++year) {
        for (int month = 1; month <= 12; ++month) {
            addEdges(utc(year, month, 1));
        }
    }
    for (int year = 9990; year <= 9999; ++year) {
        addEdges(utc(year, 1, 1));
        addEdges(utc(year, 3, 1));
    }
    for (Date day = utc(1999, 12, 1); day < utc(2001, 2, 1); day += 86400.0) {
        dates.push_back(day + 3600.5);
    }
    std::size_t arithmetic = 0;
    MonthKeys keys; // remembers the last month: dates in order, as the edges come
    for (const Date date : dates) {
        if (const auto month = MonthKeys::civilMonth(date)) {
            ++arithmetic;
            ASSERT_EQ(text(*month), formatted(date)) << "date " << date;
            ASSERT_EQ(keys(date), *month) << "date " << date;
        }
    }
    EXPECT_GT(arithmetic, dates.size() - 20);
    EXPECT_FALSE(MonthKeys::civilMonth(utc(1601, 1, 1) - 0.0001).has_value());
    EXPECT_FALSE(MonthKeys::civilMonth(utc(10000, 1, 1)).has_value());
}

// Outside the arithmetic years (Julian dates, years before the common era, five-digit years) two dates
// share a key exactly when they share a text; a year before the common era prints like the same year after.
TEST(MonthKeys, KeysGroupAsTheTextsDo) {
    std::vector<Date> dates = {utc(2024, 3, 15),      utc(1601, 1, 1),   utc(1601, 1, 1) - 0.0001,
                               utc(1582, 10, 4),      utc(1582, 10, 15), utc(1582, 10, 31),
                               utc(10000, 1, 1),      utc(10000, 1, 20), utc(9999, 12, 31),
                               utc(1600, 12, 31, 12), utc(1600, 12, 1)};
    // About 4047 years before 15 March 2024, a year's worth of dates in 2024 before the common era.
    const Date back = utc(2024, 3, 15) - 4047.0 * 365.25 * 86400.0;
    for (int step = -20; step <= 20; ++step) {
        dates.push_back(back + step * 10.0 * 86400.0);
    }
    MonthKeys keys;
    std::vector<std::int64_t> numbers;
    for (const Date date : dates) {
        numbers.push_back(keys(date));
    }
    bool eraCollision = false;
    for (std::size_t a = 0; a < dates.size(); ++a) {
        for (std::size_t b = 0; b < dates.size(); ++b) {
            const bool sameText = formatted(dates[a]) == formatted(dates[b]);
            ASSERT_EQ(numbers[a] == numbers[b], sameText)
                << formatted(dates[a]) << " / " << formatted(dates[b]);
            eraCollision = eraCollision || (a == 0 && b > 10 && sameText);
        }
    }
    EXPECT_TRUE(eraCollision);
}
