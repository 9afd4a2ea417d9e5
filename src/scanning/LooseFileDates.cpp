/*
 * Every date leaves here as wall-clock time. Digits written in a file name already are that, so
 * dateInName converts them without a zone, while instants from the text detector, the file system
 * or the present pass once through inCurrentZone. Shifting a name's date as well would move it by
 * the zone's offset. fallbackDate asks the name first, then the modification time, then the clock.
 */
#include "scanning/LooseFileDates.h"

#include "model/Regex.h"
#include "model/Text.h"
#include "platform/DateDetector.h"

#include <unicode/timezone.h>

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <memory>

namespace orvanta::Scanner {

Date inCurrentZone(Date instant) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::int32_t raw = 0;
    std::int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    // With `false` the argument is read as UTC, in milliseconds, and both offsets come back in
    // milliseconds.
    zone->getOffset(unixFromDate(instant) * 1000.0, false, raw, daylight, status);
    if (U_FAILURE(status)) {
        return instant;
    }
    // A zone one hour ahead, in summer time, gives raw 3600000 and daylight 3600000, so 7200
    // seconds are added.
    return instant + (raw + daylight) / 1000.0;
}

std::optional<Date> dateInName(std::string_view name) {
    // Groups 4 to 6 take part together or not at all. IMG_20240301_182205 gives 2024, 03, 01, 18,
    // 22, 05.
    static const Regex pattern(
        R"((20\d{2})[-_]?(\d{2})[-_]?(\d{2})(?:[ _-](?:at )?(\d{2})[.:_-]?(\d{2})[.:_-]?(\d{2}))?)");
    const auto match = pattern.firstMatch(name);
    if (!match) {
        return std::nullopt;
    }
    // A group that took part but holds other digits than ASCII does not read as a number.
    const auto part = [&](std::size_t group) -> std::optional<int> {
        if (!match->has(group)) {
            return std::nullopt;
        }
        const std::string& digits = (*match)[group];
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars reports success even when it stops before the end, so the end is compared
        // too.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        return value;
    };
    const auto year = part(1);
    const auto month = part(2);
    const auto day = part(3);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    // A name with a date alone counts as midnight.
    const int hour = part(4).value_or(0);
    const int minute = part(5).value_or(0);
    const int second = part(6).value_or(0);
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day civil{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                               std::chrono::day(static_cast<unsigned>(*day))};
    // The range test above lets 2023-02-30 through; the calendar refuses it here.
    if (!civil.ok()) {
        return std::nullopt;
    }
    const auto days = sys_days(civil).time_since_epoch().count();
    // 2024-03-01 is day 19783 since 1970; 18:22:05 adds 66125 seconds.
    return dateFromUnix(static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second);
}

std::optional<Date> firstDate(std::string_view text) {
    const auto detector = platform::DateDetector::make();
    if (!detector) {
        return std::nullopt;
    }
    // Dates without a year (tomorrow, 12 March) are passed over.
    static const Regex year(R"((19|20)\d{2})");
    for (const platform::DetectedDate& match : detector->matches(graphemePrefix(text, 4000))) {
        // The year must stand in the matched words themselves, not elsewhere in the text.
        if (match.unixSeconds && year.contains(match.text)) {
            return inCurrentZone(dateFromUnix(*match.unixSeconds));
        }
    }
    return std::nullopt;
}

Date fallbackDate(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        // A failed stat still leaves the name to be tried before the present is taken.
        return fallbackDate(file, std::nullopt);
    }
    return fallbackDate(file, static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                                  status.st_mtim.tv_nsec);
}

Date fallbackDate(const std::filesystem::path& file, std::optional<std::int64_t> modifiedNanoseconds) {
    if (const auto inName = dateInName(file.filename().string())) {
        return *inName;
    }
    if (!modifiedNanoseconds) {
        return inCurrentZone(now());
    }
    // Seconds and nanoseconds as the system gives them, the seconds rounded down.
    constexpr std::int64_t kBillion = 1'000'000'000;
    std::int64_t seconds = *modifiedNanoseconds / kBillion;
    std::int64_t nanoseconds = *modifiedNanoseconds % kBillion;
    // Division rounds towards zero: -1 gives 0 seconds and -1 nanoseconds, corrected here to -1
    // and 999999999.
    if (nanoseconds < 0) {
        --seconds;
        nanoseconds += kBillion;
    }
    return inCurrentZone(dateFromUnix(static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9));
}

} // namespace orvanta::Scanner
