#include "model/MonthKeys.h"

#include "model/Dates.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvanta {
namespace {

// Days from 1970-01-01 to a Gregorian date (proleptic).
constexpr std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// After the Julian-Gregorian cutover of 1582, and with four-digit years.
constexpr std::int64_t kFirstDay = daysFromCivil(1601, 1, 1);
constexpr std::int64_t kEndDay = daysFromCivil(10000, 1, 1);
static_assert(daysFromCivil(1970, 1, 1) == 0 && daysFromCivil(2001, 1, 1) == 11323);

constexpr double kMillisPerDay = 86400000.0;

std::int64_t monthOfDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const std::int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return year * 12 + month - 1;
}

// year × 12 + month − 1 of a text "Y-MM" whose year has at least four digits without a needless leading
// zero; none for any other text.
std::optional<std::int64_t> parseMonthText(const std::string& text) {
    const auto dash = text.find('-');
    if (dash == std::string::npos || dash < 4 || dash > 9 || text.size() != dash + 3) {
        return std::nullopt;
    }
    std::int64_t year = 0;
    int month = 0;
    const char* end = text.data() + text.size();
    if (std::from_chars(text.data(), text.data() + dash, year).ptr != text.data() + dash ||
        std::from_chars(text.data() + dash + 1, end, month).ptr != end || year < 1 || month < 1 ||
        month > 12) {
        return std::nullopt;
    }
    char canonical[24];
    std::snprintf(canonical, sizeof canonical, "%04lld-%02d", static_cast<long long>(year), month);
    if (text != canonical) {
        return std::nullopt;
    }
    return year * 12 + month - 1;
}

// The formatter's own steps: milliseconds since 1970, then the floor of whole days.
double dayNumber(Date date) {
    return std::floor(unixFromDate(date) * 1000.0 / kMillisPerDay);
}

bool arithmetic(double days) {
    return days >= static_cast<double>(kFirstDay) && days < static_cast<double>(kEndDay);
}

} // namespace

std::optional<std::int64_t> MonthKeys::civilMonth(Date date) {
    const double days = dayNumber(date);
    if (!arithmetic(days)) {
        return std::nullopt;
    }
    return monthOfDays(static_cast<std::int64_t>(days));
}

std::int64_t MonthKeys::operator()(Date date) {
    const double days = dayNumber(date);
    // Dates mostly come in order, so the last month usually holds the next date too.
    if (days >= lastFirstDay_ && days < lastEndDay_) {
        return lastMonth_;
    }
    if (arithmetic(days)) {
        lastMonth_ = monthOfDays(static_cast<std::int64_t>(days));
        const std::int64_t year = lastMonth_ / 12;
        const std::int64_t month = lastMonth_ % 12 + 1;
        lastFirstDay_ = static_cast<double>(daysFromCivil(year, month, 1));
        lastEndDay_ = static_cast<double>(month == 12 ? daysFromCivil(year + 1, 1, 1)
                                                      : daysFromCivil(year, month + 1, 1));
        return lastMonth_;
    }
    std::string text = Importer::formatter("yyyy-MM").format(date);
    if (const auto month = parseMonthText(text)) {
        return *month;
    }
    // Any other text gets a number of its own below every month number.
    const auto found = others_.try_emplace(std::move(text), -1 - static_cast<std::int64_t>(others_.size()));
    return found.first->second;
}

} // namespace orvanta
