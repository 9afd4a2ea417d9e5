// Floating times: the fixed UTC zone, date formatters and the timestamp parser.
#pragma once

#include "model/Records.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// A date formatter with the locale en_US_POSIX in the fixed UTC zone, lenient parsing off.
// Not thread-safe: keep one per thread.
class DateFormatter {
public:
    explicit DateFormatter(std::string_view pattern);

    std::string format(Date date) const;
    // The whole text must be consumed; none otherwise.
    std::optional<Date> parse(std::string_view text) const;
    std::optional<Date> parse(const icu::UnicodeString& text) const;

    const icu::SimpleDateFormat& icuFormat() const { return *format_; }

private:
    std::unique_ptr<icu::SimpleDateFormat> format_;
};

namespace Importer {

// The zone with a fixed offset of 0.
const icu::TimeZone& zone();

// A formatter for the pattern, cached per thread (the reference stays valid for the thread's life).
const DateFormatter& formatter(std::string_view pattern);

// The floating time written in a timestamp text, or none.
std::optional<Date> date(std::string_view text, DateOrder order);

// Day or month first, judged from the numeric dates at the starts of lines; none when undecided.
std::optional<DateOrder> detectOrder(std::string_view text);

namespace detail {

// The timestamp parser through the date patterns alone (the reference for the fixed forms of
// TimestampForms.h).
std::optional<Date> dateByPatterns(std::string_view text, DateOrder order);

} // namespace detail

} // namespace Importer
} // namespace orvanta
