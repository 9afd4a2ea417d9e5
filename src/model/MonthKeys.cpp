#include "model/MonthKeys.h"

#include "model/Dates.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace orvanta {
namespace {

using namespace std::chrono;

// Days from 1970-01-01 to the first day of a month (proleptic Gregorian).
constexpr std::int64_t firstDayOf(year_month month) {
    return sys_days(month / 1).time_since_epoch().count();
}

// After the Julian-Gregorian cutover of 1582, and with four-digit years.
constexpr std::int64_t kFirstDay = firstDayOf(year(1601) / January);
constexpr std::int64_t kEndDay = firstDayOf(year(10000) / January);
static_assert(firstDayOf(year(1970) / January) == 0 && firstDayOf(year(2001) / January) == 11323);

constexpr double kMillisPerDay = 86400000.0;

year_month monthOfDays(std::int64_t days) {
    const year_month_day civil{sys_days(std::chrono::days(days))};
    return civil.year() / civil.month();
}

std::int64_t monthNumber(year_month month) {
    return static_cast<std::int64_t>(static_cast<int>(month.year())) * 12 +
           static_cast<unsigned>(month.month()) - 1;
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
    return monthNumber(monthOfDays(static_cast<std::int64_t>(days)));
}

std::int64_t MonthKeys::operator()(Date date) {
    const double days = dayNumber(date);
    // Dates mostly come in order, so the last month usually holds the next date too.
    if (days >= lastFirstDay_ && days < lastEndDay_) {
        return lastMonth_;
    }
    if (arithmetic(days)) {
        const year_month month = monthOfDays(static_cast<std::int64_t>(days));
        lastMonth_ = monthNumber(month);
        lastFirstDay_ = static_cast<double>(firstDayOf(month));
        lastEndDay_ = static_cast<double>(firstDayOf(month + months(1)));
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
