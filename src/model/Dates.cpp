/*
 * Reads timestamps as floating times: the clock time as written is stored as if it were UTC, with
 * no offset applied. date() tries the fixed forms first and then a list of ICU patterns in order,
 * where DateOrder picks the day-first or the month-first ones. detectOrder() judges that order
 * from the dates at line starts. Formatters are built once per pattern and thread, since an ICU
 * date formatter must not be used by two threads at once.
 */
#include "model/Dates.h"

#include "model/Regex.h"
#include "model/Text.h"
#include "model/TimestampForms.h"
#include "platform/Jobs.h"

#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace orvanta {

DateFormatter::DateFormatter(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    format_ = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) {
        throw std::invalid_argument("bad date pattern: " + std::string(pattern));
    }
    // Without this ICU would use the machine's default zone, and the same text would give other
    // dates on other machines.
    format_->setTimeZone(Importer::zone());
    // Strict parsing refuses 31/02/2024, where a lenient one would roll it over into March.
    format_->setLenient(false);
}

std::string DateFormatter::format(Date date) const {
    icu::UnicodeString out;
    // ICU counts in milliseconds since 1970, hence the factor 1000 here and the division in
    // parse().
    format_->format(unixFromDate(date) * 1000.0, out);
    return toUtf8(out);
}

std::optional<Date> DateFormatter::parse(std::string_view text) const {
    return parse(toUnicode(text));
}

std::optional<Date> DateFormatter::parse(const icu::UnicodeString& text) const {
    icu::ParsePosition position(0);
    const UDate parsed = format_->parse(text, position);
    // ICU is content with a matching prefix: yyyy-MM-dd reads "2024-03-05 10:15" up to index 10 of
    // 16. The length test turns such a partial reading into none.
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) {
        return std::nullopt;
    }
    return dateFromUnix(parsed / 1000.0);
}

namespace Importer {

const icu::TimeZone& zone() {
    static const icu::SimpleTimeZone utc(0, icu::UnicodeString(u"GMT"));
    return utc;
}

const DateFormatter& formatter(std::string_view pattern) {
    // Each entry is held by pointer, so a returned reference stays good while the map grows.
    thread_local std::unordered_map<std::string, std::unique_ptr<DateFormatter>> cache;
    auto found = cache.find(std::string(pattern));
    if (found == cache.end()) {
        found = cache.emplace(std::string(pattern), std::make_unique<DateFormatter>(pattern)).first;
    }
    return *found->second;
}

namespace {

// The year comes first in all of these, so they read the same under either order and are tried
// before the ordered lists.
constexpr std::array<std::string_view, 6> kCommonPatterns{
    "yyyy-MM-dd HH:mm:ss",   "yyyy-MM-dd HH:mm",   "yyyy-MM-dd",
    "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm", "yyyy:MM:dd HH:mm:ss",
};

constexpr std::array<std::string_view, 13> kDayFirstPatterns{
    "d/M/yyyy HH:mm:ss", "d/M/yyyy HH:mm", "d/M/yy HH:mm:ss",  "d/M/yy HH:mm",    "d/M/yyyy h:mm:ss a",
    "d/M/yyyy h:mm a",   "d/M/yy h:mm a",  "d/M/yy h:mm:ss a", "d.M.yy HH:mm:ss", "d.M.yy HH:mm",
    "d.M.yyyy HH:mm:ss", "d.M.yyyy HH:mm", "d-M-yyyy HH:mm",
};

constexpr std::array<std::string_view, 9> kMonthFirstPatterns{
    "M/d/yyyy HH:mm:ss", "M/d/yyyy HH:mm", "M/d/yy HH:mm:ss",  "M/d/yy HH:mm",   "M/d/yyyy h:mm:ss a",
    "M/d/yyyy h:mm a",   "M/d/yy h:mm a",  "M/d/yy h:mm:ss a", "M-d-yyyy HH:mm",
};

// Index of the four-letter year among the pattern's numeric fields, or -1 when it has none.
int literalYearField(std::string_view pattern) {
    int numericField = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        if (!quoted && std::string_view("dMyHhms").find(c) != std::string_view::npos) {
            if (c == 'y' && run >= 4) {
                return numericField;
            }
            ++numericField;
        }
        i += run;
    }
    return -1;
}

// Length in digits of the index-th run of digits in the text.
int digitRunLength(const icu::UnicodeString& text, int index) {
    int run = 0;
    int length = 0;
    bool inRun = false;
    for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (u_isdigit(text.char32At(i))) {
            if (!inRun) {
                inRun = true;
                length = 0;
            }
            ++length;
        } else if (inRun) {
            if (run == index) {
                return length;
            }
            inRun = false;
            ++run;
        }
    }
    return (inRun && run == index) ? length : 0;
}

struct TimestampPattern {
    // Views of string literals, so the lists can keep them for the whole run of the program.
    std::string_view pattern;
    int yearField;
};

template <std::size_t A, std::size_t B>
std::vector<TimestampPattern> patternList(const std::array<std::string_view, A>& first,
                                          const std::array<std::string_view, B>& second) {
    std::vector<TimestampPattern> list;
    for (auto pattern : first) {
        list.push_back({pattern, literalYearField(pattern)});
    }
    for (auto pattern : second) {
        list.push_back({pattern, literalYearField(pattern)});
    }
    return list;
}

const std::vector<TimestampPattern>& patternsFor(DateOrder order) {
    // Each list is built once, on first use, with the year fields worked out in advance. An order
    // other than monthFirst gets the day-first list.
    static const auto dayFirst = patternList(kCommonPatterns, kDayFirstPatterns);
    static const auto monthFirst = patternList(kCommonPatterns, kMonthFirstPatterns);
    return order == DateOrder::monthFirst ? monthFirst : dayFirst;
}

// Reads digits of any script, since \d in an ICU pattern matches them too. Nothing guards against
// overflow; the caller passes at most two digits.
std::int64_t decimalValue(std::string_view digits) {
    std::int64_t value = 0;
    const icu::UnicodeString unicode = toUnicode(digits);
    for (std::int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
        value = value * 10 + u_charDigitValue(unicode.char32At(i));
    }
    return value;
}

} // namespace

namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Steps after cleaning: a text that names its own zone is none; else the first pattern that reads it.
std::optional<Date> datePatterns(const std::string& cleaned, DateOrder order) {
    static const Regex zoneDesignator(R"((?:[zZ]|[+-]\d{2}:?\d{2})$)");
    const icu::UnicodeString unicode = toUnicode(cleaned);
    // A text ending in Z or an offset such as +02:00 is refused, because its clock time alone
    // would drop the zone it names.
    if (zoneDesignator.contains(unicode)) {
        return std::nullopt;
    }
    for (const TimestampPattern& candidate : patternsFor(order)) {
        // A four-letter year reads literally; a year of one or two digits belongs to the "yy" forms.
        if (candidate.yearField >= 0 && digitRunLength(unicode, candidate.yearField) < 3) {
            continue;
        }
        if (auto parsed = formatter(candidate.pattern).parse(unicode)) {
            return parsed;
        }
    }
    return std::nullopt;
}

// The patterns hold plain spaces and must consume the whole text, so a narrow no-break space
// becomes a space and left-to-right marks go.
std::string cleanTimestamp(std::string_view text) {
    std::string cleaned = trimmed(text);
    cleaned = replaceAll(cleaned, "\u202F", " ");
    return replaceAll(cleaned, "\u200E", "");
}

} // namespace

namespace detail {

std::optional<Date> dateByPatterns(std::string_view text, DateOrder order) {
    return datePatterns(cleanTimestamp(text), order);
}

} // namespace detail

std::optional<Date> date(std::string_view text, DateOrder order) {
    // Plain ASCII needs no replacements: trim in place and try the fixed forms first.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        while (!text.empty() && isAsciiSpace(text.front())) {
            text.remove_prefix(1);
        }
        while (!text.empty() && isAsciiSpace(text.back())) {
            text.remove_suffix(1);
        }
        if (auto fixed = detail::fixedFormDate(text, order)) {
            return fixed;
        }
        return datePatterns(std::string(text), order);
    }
    const std::string cleaned = cleanTimestamp(text);
    if (auto fixed = detail::fixedFormDate(cleaned, order)) {
        return fixed;
    }
    return datePatterns(cleaned, order);
}

std::optional<DateOrder> detectOrder(std::string_view text) {
    // A date that starts with a four-digit year does not match, as a separator must follow the
    // first one or two digits.
    static const Regex lineStartDate(R"(^\[?(\d{1,2})[/.-](\d{1,2})[/.-]\d{2,4})", UREGEX_MULTILINE);
    // A long text is read in stretches that end after a line feed (where a line starts in the whole
    // text too), so that only one stretch at a time is held in the pattern's form on each worker.
    constexpr std::size_t kStretch = std::size_t{1} << 20;
    std::vector<std::size_t> bounds{0};
    // Cuts are made only while more than two stretches remain, and each falls at the first line
    // feed at least one stretch past the last cut. Text without a further line feed stays in one
    // piece.
    while (text.size() - bounds.back() > 2 * kStretch) {
        const std::size_t feed = text.find('\n', bounds.back() + kStretch);
        if (feed == std::string_view::npos || feed + 1 >= text.size()) {
            break;
        }
        bounds.push_back(feed + 1);
    }
    bounds.push_back(text.size());
    // One pair for each stretch: a worker writes only its own element, so no lock is needed.
    std::vector<std::pair<bool, bool>> above(bounds.size() - 1);
    platform::parallelFor(above.size(), [&](std::size_t k) {
        for (const Regex::Match& match : lineStartDate.allMatches(text.substr(bounds[k], bounds[k + 1] - bounds[k]))) {
            above[k].first = above[k].first || decimalValue(match[1]) > 12;
            above[k].second = above[k].second || decimalValue(match[2]) > 12;
        }
    });
    bool firstAbove12 = false;
    bool secondAbove12 = false;
    for (const auto& [first, second] : above) {
        firstAbove12 = firstAbove12 || first;
        secondAbove12 = secondAbove12 || second;
    }
    // A number above 12 cannot be a month: 25/12/2024 speaks for day first, 12/25/2024 for month
    // first. Evidence for both, or for neither as in 05/03/2024, leaves the order open.
    if (firstAbove12 && !secondAbove12) {
        return DateOrder::dayFirst;
    }
    if (secondAbove12 && !firstAbove12) {
        return DateOrder::monthFirst;
    }
    return std::nullopt;
}

} // namespace Importer
} // namespace orvanta
