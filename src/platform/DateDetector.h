// Dates written in free text: "12 March 2024", "March 12, 2024", "02APR2025", "2024-03-12",
// "12/03/2024", "12.03.2024", with or without a weekday before and a time after them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::platform {

struct DetectedDate {
    std::string text;
    // Byte offsets of the match in the searched text (UTF-8; an invalid sequence counts as U+FFFD).
    std::size_t begin = 0;
    std::size_t end = 0;
    // The written date and time as an instant of the system's current zone, in seconds since
    // 1970-01-01 UTC; noon when no time is written, this year when no year is. None when the text
    // names no real date (30 February).
    std::optional<double> unixSeconds;
    bool operator==(const DetectedDate&) const = default;
};

class DateDetector {
public:
    // None when the detector cannot be set up.
    static std::optional<DateDetector> make();

    // Every date in the text, in text order, none overlapping another. English month and weekday
    // names; a numeric date whose day and month could be either way round is read in the order of
    // the default locale's short dates (dotted dates are always day first).
    std::vector<DetectedDate> matches(std::string_view text) const;

private:
    struct Patterns;
    explicit DateDetector(std::shared_ptr<const Patterns> patterns);
    std::shared_ptr<const Patterns> patterns_;
};

} // namespace orvanta::platform
