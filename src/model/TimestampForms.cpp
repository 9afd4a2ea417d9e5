// The fixed forms: only those whose outcome through the patterns is known are answered here.
#include "model/TimestampForms.h"

#include "model/Dates.h"

#include <chrono>
#include <cstdint>

namespace orvanta::Importer::detail {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // A run of ASCII digits; its length (up to 5, where longer runs stop counting) and value.
    int digits(int& value) {
        int length = 0;
        value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (length < 5) {
                value = value * 10 + (text_[pos_] - '0');
            }
            ++length;
            ++pos_;
        }
        return length > 5 ? 5 : length;
    }
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool atEnd() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The year of a day counted from 1970-01-01 in the proleptic Gregorian calendar.
int yearOfDays(std::int64_t days) {
    using namespace std::chrono;
    return static_cast<int>(year_month_day(sys_days(std::chrono::days(days))).year());
}

// The year in which the two-digit years of the "yy" patterns begin.
int twoDigitYearStart() {
    thread_local const int start = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UDate begin = formatter("d/M/yy HH:mm").icuFormat().get2DigitYearStart(status);
        return U_FAILURE(status) ? -1 : yearOfDays(static_cast<std::int64_t>(begin / 86400000.0));
    }();
    return start;
}

// A two-digit year as the "yy" patterns read it; none for the years at the edge of the window,
// where the answer also depends on the day (and on the zone in which the window was set).
std::optional<int> windowYear(int twoDigits) {
    const int start = twoDigitYearStart();
    if (start < 0) {
        return std::nullopt;
    }
    const int edge = start % 100;
    if (twoDigits == edge || twoDigits == (edge + 1) % 100 || twoDigits == (edge + 99) % 100) {
        return std::nullopt;
    }
    return start / 100 * 100 + twoDigits + (twoDigits < edge ? 100 : 0);
}

struct Fields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The patterns' calendar is the proleptic Gregorian one after 1582.
std::optional<Date> toDate(const Fields& f) {
    using namespace std::chrono;
    if (f.year < 1600 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 ||
        f.hour < 0 || f.hour > 23 || f.minute > 59 || f.second > 59) {
        return std::nullopt;
    }
    const year_month_day civil{year(f.year), month(static_cast<unsigned>(f.month)),
                               day(static_cast<unsigned>(f.day))};
    if (!civil.ok()) {
        return std::nullopt;
    }
    const std::int64_t seconds = sys_days(civil).time_since_epoch().count() * std::int64_t{86400} +
                                 f.hour * 3600 + f.minute * 60 + f.second;
    return dateFromUnix(static_cast<double>(seconds));
}

struct Time {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool hasSeconds = false;
    bool twelveHour = false;
};

// H:mm or H:mm:ss, optionally " AM" / " PM" in any case, up to the end of the text.
std::optional<Time> readTime(Cursor& in) {
    Time t;
    const int hourDigits = in.digits(t.hour);
    if (hourDigits < 1 || hourDigits > 2 || !in.take(':') || in.digits(t.minute) != 2) {
        return std::nullopt;
    }
    if (in.take(':')) {
        if (in.digits(t.second) != 2) {
            return std::nullopt;
        }
        t.hasSeconds = true;
    }
    if (in.take(' ')) {
        const char marker = in.peek();
        const bool pm = marker == 'P' || marker == 'p';
        if (!pm && marker != 'A' && marker != 'a') {
            return std::nullopt;
        }
        in.take(marker);
        if (!in.take('M') && !in.take('m')) {
            return std::nullopt;
        }
        if (t.hour < 1 || t.hour > 12) {
            return std::nullopt;
        }
        t.hour = t.hour % 12 + (pm ? 12 : 0);
        t.twelveHour = true;
    }
    if (!in.atEnd()) {
        return std::nullopt;
    }
    return t;
}

// yyyy-MM-dd, with " " or "T" and a 24-hour time; yyyy:MM:dd HH:mm:ss.
std::optional<Date> commonForm(Cursor& in, int year) {
    Fields f;
    f.year = year;
    const char separator = in.peek();
    if (separator != '-' && separator != ':') {
        return std::nullopt;
    }
    in.take(separator);
    if (in.digits(f.month) != 2 || !in.take(separator) || in.digits(f.day) != 2) {
        return std::nullopt;
    }
    if (in.atEnd()) {
        return separator == '-' ? toDate(f) : std::nullopt;
    }
    const bool spaced = in.take(' ');
    if (!spaced && (separator != '-' || !in.take('T'))) {
        return std::nullopt;
    }
    const auto time = readTime(in);
    if (!time || time->twelveHour || (separator == ':' && (!spaced || !time->hasSeconds))) {
        return std::nullopt;
    }
    f.hour = time->hour;
    f.minute = time->minute;
    f.second = time->second;
    return toDate(f);
}

// d/M/y, d.M.y and d-M-y (or M/d/y and M-d-y) with a time.
std::optional<Date> numericForm(Cursor& in, int first, DateOrder order) {
    const char separator = in.peek();
    if (separator != '/' && separator != '.' && separator != '-') {
        return std::nullopt;
    }
    const bool monthFirst = order == DateOrder::monthFirst;
    if (separator == '.' && monthFirst) {
        return std::nullopt;
    }
    in.take(separator);
    int second = 0;
    int year = 0;
    const int secondDigits = in.digits(second);
    if (secondDigits < 1 || secondDigits > 2 || !in.take(separator)) {
        return std::nullopt;
    }
    const int yearDigits = in.digits(year);
    if ((yearDigits != 2 && yearDigits != 4) || !in.take(' ')) {
        return std::nullopt;
    }
    const auto time = readTime(in);
    if (!time) {
        return std::nullopt;
    }
    if (separator == '.' && time->twelveHour) {
        return std::nullopt;
    }
    if (separator == '-' && (yearDigits != 4 || time->hasSeconds || time->twelveHour)) {
        return std::nullopt;
    }
    Fields f;
    if (yearDigits == 2) {
        const auto windowed = windowYear(year);
        if (!windowed) {
            return std::nullopt;
        }
        f.year = *windowed;
    } else {
        f.year = year;
    }
    f.day = monthFirst ? second : first;
    f.month = monthFirst ? first : second;
    f.hour = time->hour;
    f.minute = time->minute;
    f.second = time->second;
    return toDate(f);
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A run of ASCII digits from `at`; its length, 0 when the run is followed by a byte beyond ASCII (which
// may be a digit of another script, as the pattern's \d takes it).
int digitRun(std::string_view text, std::size_t& at, int& value) {
    const std::size_t begin = at;
    value = 0;
    while (at < text.size() && isAsciiDigit(text[at])) {
        value = value * 10 + (text[at] - '0');
        if (at - begin > 5) {
            return 0;
        }
        ++at;
    }
    if (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80) {
        return 0;
    }
    return static_cast<int>(at - begin);
}

// At least one space or tab; false also when a byte beyond ASCII follows (other white space).
bool blanks(std::string_view text, std::size_t& at) {
    const std::size_t begin = at;
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    return at > begin && (at == text.size() || static_cast<unsigned char>(text[at]) < 0x80);
}

} // namespace

std::optional<Date> fixedEmailDate(std::string_view value) {
    // The first match of the header pattern begins at the first digit; bytes beyond ASCII before it
    // may be digits or spaces of other scripts, left to the pattern.
    std::size_t at = 0;
    while (at < value.size() && !isAsciiDigit(value[at])) {
        if (static_cast<unsigned char>(value[at]) >= 0x80) {
            return std::nullopt;
        }
        ++at;
    }
    Fields f;
    const int dayDigits = digitRun(value, at, f.day);
    if (dayDigits < 1 || dayDigits > 2 || !blanks(value, at)) {
        return std::nullopt;
    }
    static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (value.size() - at < 3) {
        return std::nullopt;
    }
    const std::size_t month = kMonths.find(value.substr(at, 3));
    if (month == std::string_view::npos || month % 3 != 0) {
        return std::nullopt;
    }
    f.month = static_cast<int>(month / 3) + 1;
    at += 3;
    while (at < value.size() && value[at] >= 'a' && value[at] <= 'z') {
        ++at;
    }
    if (!blanks(value, at) || digitRun(value, at, f.year) != 4 || !blanks(value, at)) {
        return std::nullopt;
    }
    const int hourDigits = digitRun(value, at, f.hour);
    if (hourDigits < 1 || hourDigits > 2 || at == value.size() || value[at] != ':') {
        return std::nullopt;
    }
    ++at;
    // Exactly two digits of minutes and, after a colon, of seconds; what follows is not read.
    const auto twoDigits = [&](int& out) {
        if (value.size() - at < 2 || !isAsciiDigit(value[at]) || !isAsciiDigit(value[at + 1])) {
            return false;
        }
        out = (value[at] - '0') * 10 + (value[at + 1] - '0');
        at += 2;
        return true;
    };
    if (!twoDigits(f.minute)) {
        return std::nullopt;
    }
    if (at < value.size() && value[at] == ':') {
        ++at;
        if (!twoDigits(f.second)) {
            // Anything but two ASCII digits after the colon: no seconds, or digits of another script.
            if (at < value.size() && static_cast<unsigned char>(value[at]) >= 0x80) {
                return std::nullopt;
            }
            if (at + 1 < value.size() && isAsciiDigit(value[at]) &&
                static_cast<unsigned char>(value[at + 1]) >= 0x80) {
                return std::nullopt;
            }
            f.second = 0;
        }
    }
    return toDate(f);
}

std::optional<Date> fixedFormDate(std::string_view cleaned, DateOrder order) {
    Cursor in(cleaned);
    int first = 0;
    const int firstDigits = in.digits(first);
    if (firstDigits == 4) {
        return commonForm(in, first);
    }
    if (firstDigits == 1 || firstDigits == 2) {
        return numericForm(in, first, order);
    }
    return std::nullopt;
}

} // namespace orvanta::Importer::detail
