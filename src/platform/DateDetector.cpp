/*
 * Finds dates in a UTF-8 text, written with English month names or in digits, and turns them into
 * Unix times in the default time zone. make() compiles the patterns once for the whole process and
 * gives nothing if one fails. matches() converts the text to UTF-16 for ICU, runs each pattern
 * that possibleForms() lets through, and extends every hit by a time of day that follows it. The
 * hits are then sorted, overlapping ones dropped, and positions turned back into byte offsets.
 * Matchers and calendar are local to the call; only the compiled patterns are shared.
 */
#include "platform/DateDetector.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace orvanta::platform {
namespace {

// Positions in the result count UTF-16 units, not bytes, which is why matches() has to convert
// them back at the end.
icu::UnicodeString unicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// An optional weekday becomes part of the match but is not compared with the date. Its groups do
// not capture, so the group numbers in the patterns below start after it.
#define WEEKDAY                                                                                              \
    R"((?:\b(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday|tues|thurs|thur|mon|tue|wed|thu|fri|sat|sun)\.?,?\s+)?)"
// Captures the name as one group. The lookahead keeps "mar" from matching in "market"; a dot after
// an abbreviation is taken but not captured.
#define MONTH                                                                                                \
    R"((january|february|march|april|may|june|july|august|september|october|november|december|sept|jan|feb|mar|apr|jun|jul|aug|sep|oct|nov|dec)(?![a-z])\.?)"

// 12 March 2024, 12th of March, 12-Mar-2024, 02APR2025: day, month, year.
constexpr const char* kDayMonth = WEEKDAY R"(\b(\d{1,2})(?:st|nd|rd|th)?(?:\s+of)?(?:\s+|-|\s*\.\s*)?)" MONTH
                                          R"((?:(?:,\s*|\s+|-|\.\s*)?(\d{4})(?!\d))?)";
// March 12, 2024, Mar 12th: month, day, year.
constexpr const char* kMonthDay =
    WEEKDAY R"(\b)" MONTH R"((?:\s+|-)(\d{1,2})(?:st|nd|rd|th)?(?!\d)(?:(?:,\s*|\s+|-)(\d{4})(?!\d))?)";
// 2024-03-12, 2024/3/12: year, separator, month, day.
constexpr const char* kYearFirst = WEEKDAY R"((?<![\d.])(\d{4})([-/.])(\d{1,2})\2(\d{1,2})(?!\d))";
// 12/03/2024, 12.03.2024, 12-03-2024: first number, separator, second number, year.
constexpr const char* kNumeric = WEEKDAY R"((?<![\d./])(\d{1,2})([-/.])(\d{1,2})\2(\d{4})(?!\d))";
// A time right after a date: hour, minute, second, a or p.
constexpr const char* kClock =
    R"((?:\s*,\s*|\s+(?:at\s+|@\s*|-\s*)?|\s*@\s*|T)(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?(?:\s*([ap])(?:m|\.m\.?)(?![a-z]))?)";
// 3 pm: hour, a or p.
constexpr const char* kHour = R"((?:\s*,\s*|\s+(?:at\s+|@\s*)?|\s*@\s*)(\d{1,2})\s*([ap])(?:m|\.m\.?)(?![a-z]))";

#undef WEEKDAY
#undef MONTH

// The values are indexes: Patterns::dates and the result of possibleForms() must keep this order,
// because matches() casts its loop counter to Form.
enum class Form { dayMonth, monthDay, yearFirst, numeric };

int monthNumber(const icu::UnicodeString& name) {
    // Three letters tell all twelve months apart, so "sept" and "September" both give 9. Lowering
    // with the root locale keeps a Turkish default locale from changing the letter i.
    static constexpr std::array<const char16_t*, 12> kPrefixes{
        u"jan", u"feb", u"mar", u"apr", u"may", u"jun", u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    icu::UnicodeString lower(name);
    lower.toLower(icu::Locale::getRoot());
    for (std::size_t i = 0; i < kPrefixes.size(); ++i) {
        if (lower.startsWith(icu::UnicodeString(kPrefixes[i]))) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// Gives -1 for a group that is missing or empty. The patterns allow at most four digits in the
// groups read here, so the value cannot overflow.
int number(icu::RegexMatcher& matcher, int group) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString digits = matcher.group(group, status);
    if (U_FAILURE(status) || digits.isEmpty()) {
        return -1;
    }
    int value = 0;
    for (std::int32_t i = 0; i < digits.length(); ++i) {
        // ICU's \d also matches decimal digits of other scripts, so each one is checked.
        const char16_t c = digits.charAt(i);
        if (c < u'0' || c > u'9') {
            return -1; // other scripts' digits are not read
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool took(icu::RegexMatcher& matcher, int group) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU gives a start of -1 for a group that took no part in the match. The start is asked for
    // first, so that status is set by the time it is tested.
    return matcher.start(group, status) >= 0 && U_SUCCESS(status);
}

// Whether the default locale writes short dates month before day.
bool localeMonthFirst() {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get());
    if (!simple) {
        return false;
    }
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    // The pattern "M/d/yy" has M at 0 and d at 2, so the month comes first; "dd/MM/y" has d at 0
    // and M at 3, so it does not.
    const std::int32_t month = pattern.indexOf(u'M');
    const std::int32_t day = pattern.indexOf(u'd');
    return month >= 0 && day >= 0 && month < day;
}

int currentYear() {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    const int year = calendar.get(UCAL_YEAR, status);
    return U_SUCCESS(status) ? year : 2000;
}

// Start and end are UTF-16 positions in the converted text. The time is empty when the match is no
// real date, such as 31 April.
struct Candidate {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::optional<double> unixSeconds;
};

// The date fields start at -1, which instant() rejects if they are not filled in. A date without a
// time of day stands for noon.
struct Civil {
    int year = -1;
    int month = -1;
    int day = -1;
    int hour = 12;
    int minute = 0;
    int second = 0;
};

// `calendar` is made at the first use and kept for the next.
std::optional<double> instant(const Civil& civil, std::unique_ptr<icu::GregorianCalendar>& calendar) {
    using namespace std::chrono;
    // Negative numbers must be caught before the casts below, which would turn them into large
    // unsigned values.
    if (civil.year < 1 || civil.year > 9999 || civil.month < 1 || civil.month > 12 || civil.day < 1 ||
        civil.hour < 0 || civil.hour > 23 || civil.minute < 0 || civil.minute > 59 || civil.second < 0 ||
        civil.second > 59) {
        return std::nullopt;
    }
    // The calendar is lenient by default and would quietly turn 31 April into 1 May, so the day is
    // checked against its month and year first.
    if (!year_month_day(std::chrono::year(civil.year), std::chrono::month(static_cast<unsigned>(civil.month)),
                        std::chrono::day(static_cast<unsigned>(civil.day)))
             .ok()) {
        return std::nullopt;
    }
    // A wall-clock time that the zone skips moves on as the clock did.
    UErrorCode status = U_ZERO_ERROR;
    if (!calendar) {
        calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), status);
        if (U_FAILURE(status)) {
            calendar.reset();
            return std::nullopt;
        }
    }
    // Clears what an earlier date left behind, milliseconds included. ICU counts months from 0, so
    // March goes in as 2.
    calendar->clear();
    calendar->set(civil.year, civil.month - 1, civil.day, civil.hour, civil.minute, civil.second);
    const UDate milliseconds = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return milliseconds / 1000.0;
}

// The forms (in the order of Form) that can match somewhere in the text. In ASCII, where letters
// compare without case as ASCII letters and digits are 0 to 9, each form needs what it is checked
// for here: a month's name begins with one of these twelve, and a year stands right after or right
// before a separator. Other texts may match every form.
std::array<bool, 4> possibleForms(std::string_view text) {
    // Outside ASCII the quick checks do not hold: \d takes other scripts' digits, and some other
    // letters equal ASCII ones when case is ignored.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return {true, true, true, true};
    }
    static constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    const auto separator = [&](std::size_t i) { return text[i] == '-' || text[i] == '/' || text[i] == '.'; };
    bool month = false;
    bool yearThenSeparator = false;
    bool separatorThenYear = false;
    // Looks at three characters for a month and at five for a year with its separator, so the
    // shorter window sets the end of the loop. In "12/03/2024" the window "/2024" allows the
    // numeric form. A word like "market" also allows the month forms; that costs a search but
    // gives no wrong date, as the patterns still decide.
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        const char first[] = {lower(text[i]), lower(text[i + 1]), lower(text[i + 2])};
        month =
            month || std::find(kMonths.begin(), kMonths.end(), std::string_view(first, 3)) != kMonths.end();
        if (i + 5 <= text.size()) {
            const bool year = digit(i + 1) && digit(i + 2) && digit(i + 3);
            yearThenSeparator = yearThenSeparator || (digit(i) && year && separator(i + 4));
            separatorThenYear = separatorThenYear || (separator(i) && year && digit(i + 4));
        }
    }
    // Both month forms depend on the same test, hence the repeated value.
    return {month, month, yearThenSeparator, separatorThenYear};
}

} // namespace

struct DateDetector::Patterns {
    std::array<std::unique_ptr<icu::RegexPattern>, 4> dates;
    std::unique_ptr<icu::RegexPattern> clock;
    std::unique_ptr<icu::RegexPattern> hour;

    // All or nothing: one pattern that fails to compile gives null, so matches() can use every
    // pattern without checking it.
    static std::shared_ptr<const Patterns> compile() {
        auto patterns = std::make_shared<Patterns>();
        const auto one = [](const char* source) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError error;
            std::unique_ptr<icu::RegexPattern> pattern(
                icu::RegexPattern::compile(unicode(source), UREGEX_CASE_INSENSITIVE, error, status));
            return U_SUCCESS(status) ? std::move(pattern) : nullptr;
        };
        patterns->dates = {one(kDayMonth), one(kMonthDay), one(kYearFirst), one(kNumeric)};
        patterns->clock = one(kClock);
        patterns->hour = one(kHour);
        for (const auto& pattern : patterns->dates) {
            if (!pattern) {
                return nullptr;
            }
        }
        if (!patterns->clock || !patterns->hour) {
            return nullptr;
        }
        return patterns;
    }
};

DateDetector::DateDetector(std::shared_ptr<const Patterns> patterns) : patterns_(std::move(patterns)) {}

std::optional<DateDetector> DateDetector::make() {
    // Initialised once, even with several threads calling; a failure is remembered too, and later
    // calls give nothing again.
    static const std::shared_ptr<const Patterns> patterns = Patterns::compile();
    if (!patterns) {
        return std::nullopt;
    }
    return DateDetector(patterns);
}

std::vector<DetectedDate> DateDetector::matches(std::string_view text) const {
    // The matchers refer to this string rather than copying it, so it must stay unchanged and
    // outlive them; it is declared before them for that reason.
    const icu::UnicodeString input = unicode(text);
    std::vector<Candidate> candidates;
    // Year, locale order and calendar are looked up when first needed and then kept, so all dates
    // in one text are read alike.
    std::optional<bool> monthFirst;
    std::optional<int> thisYear;
    std::unique_ptr<icu::GregorianCalendar> calendar;
    // Made at the first date, for all: each match starts afresh.
    std::unique_ptr<icu::RegexMatcher> timeMatchers[2];

    // The time after a date, when there is a real one: the end of the match moves past it.
    const auto addTime = [&](std::int32_t end, Civil& civil) -> std::int32_t {
        UErrorCode status = U_ZERO_ERROR;
        const icu::RegexPattern* const timePatterns[] = {patterns_->clock.get(), patterns_->hour.get()};
        // The clock pattern goes first, then the bare hour. A pattern that matches but gives an
        // impossible time is passed over; if neither works, civil keeps noon and the end stays
        // where it was.
        for (int which = 0; which < 2; ++which) {
            std::unique_ptr<icu::RegexMatcher>& time = timeMatchers[which];
            if (!time) {
                UErrorCode made = U_ZERO_ERROR;
                time.reset(timePatterns[which]->matcher(input, made));
                if (U_FAILURE(made)) {
                    time.reset();
                }
            }
            // The time must begin exactly where the date ended. ICU calls do nothing once status
            // holds an error, so it is cleared before the next pattern is tried.
            if (!time || !time->lookingAt(end, status) || U_FAILURE(status)) {
                status = U_ZERO_ERROR;
                continue;
            }
            const bool clock = which == 0;
            int hour = number(*time, 1);
            const int minute = clock ? number(*time, 2) : 0;
            const int second = clock && took(*time, 3) ? number(*time, 3) : 0;
            const int meridiem = clock ? 4 : 2;
            if (took(*time, meridiem)) {
                const bool afternoon = u_tolower(time->group(meridiem, status).char32At(0)) == u'p';
                if (hour < 1 || hour > 12) {
                    continue;
                }
                // 12 am becomes 0, 12 pm stays 12 and 3 pm becomes 15. With am or pm an hour such
                // as 14 was turned down above.
                hour = hour % 12 + (afternoon ? 12 : 0);
            }
            if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
                continue;
            }
            civil.hour = hour;
            civil.minute = minute;
            civil.second = second;
            const std::int32_t timeEnd = time->end(status);
            return U_SUCCESS(status) ? timeEnd : end;
        }
        return end;
    };

    const std::array<bool, 4> possible = possibleForms(text);
    for (std::size_t form = 0; form < patterns_->dates.size(); ++form) {
        if (!possible[form]) {
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(patterns_->dates[form]->matcher(input, status));
        if (U_FAILURE(status)) {
            continue;
        }
        while (matcher->find(status) && U_SUCCESS(status)) {
            Civil civil;
            switch (static_cast<Form>(form)) {
            case Form::dayMonth:
            case Form::monthDay: {
                const bool dayFirst = static_cast<Form>(form) == Form::dayMonth;
                civil.day = number(*matcher, dayFirst ? 1 : 2);
                civil.month = monthNumber(matcher->group(dayFirst ? 2 : 1, status));
                // The year is optional in these two forms: "12 March" is taken to be in the
                // current year, even if that day is past.
                if (took(*matcher, 3)) {
                    civil.year = number(*matcher, 3);
                } else {
                    if (!thisYear) {
                        thisYear = currentYear();
                    }
                    civil.year = *thisYear;
                }
                break;
            }
            case Form::yearFirst:
                civil.year = number(*matcher, 1);
                civil.month = number(*matcher, 3);
                civil.day = number(*matcher, 4);
                break;
            case Form::numeric: {
                const int first = number(*matcher, 1);
                const int second = number(*matcher, 3);
                civil.year = number(*matcher, 4);
                // Dots mean day first whatever the locale. Otherwise a number above 12 must be the
                // day: 13/03/2024 is day first, 03/13/2024 month first. For 05/03/2024 the locale
                // decides. If both exceed 12, either order leaves an impossible month and
                // instant() gives no time.
                bool dayFirst = true;
                if (matcher->group(2, status) != u".") {
                    if (first > 12 && second <= 12) {
                        dayFirst = true;
                    } else if (second > 12 && first <= 12) {
                        dayFirst = false;
                    } else {
                        if (!monthFirst) {
                            monthFirst = localeMonthFirst();
                        }
                        dayFirst = !*monthFirst;
                    }
                }
                civil.day = dayFirst ? first : second;
                civil.month = dayFirst ? second : first;
                break;
            }
            }
            const std::int32_t start = matcher->start(status);
            const std::int32_t end = addTime(matcher->end(status), civil);
            if (U_FAILURE(status)) {
                break;
            }
            // A match that is no real date is kept as well: it is reported without a time and
            // still covers its stretch of text.
            candidates.push_back({start, end, instant(civil, calendar)});
        }
    }

    // Earliest first, the longer of two that start together; a match inside an earlier one is dropped.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    std::vector<DetectedDate> found;
    std::int32_t taken = 0;
    std::size_t bytesBefore = 0;
    std::int32_t counted = 0;
    for (const Candidate& candidate : candidates) {
        // In "5 March 12, 2024" the match "5 March" ends at 7, so "March 12, 2024", which starts
        // at 2, is dropped. The end includes a time of day that was read.
        if (candidate.start < taken) {
            continue;
        }
        taken = candidate.end;
        // Only the text since the last kept start is converted, so the work does not grow with
        // each date from the beginning. In "é 12 March 2024" the date starts at unit 2, but "é "
        // takes 3 bytes, so it spans bytes 3 to 16. This relies on the sorted order, where starts
        // never go back.
        bytesBefore += utf8(input.tempSubString(counted, candidate.start - counted)).size();
        counted = candidate.start;
        const std::string matched =
            utf8(input.tempSubString(candidate.start, candidate.end - candidate.start));
        found.push_back({matched, bytesBefore, bytesBefore + matched.size(), candidate.unixSeconds});
    }
    return found;
}

} // namespace orvanta::platform
