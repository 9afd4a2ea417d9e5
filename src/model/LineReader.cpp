#include "model/LineReader.h"

#include "model/Dates.h"
#include "model/Regex.h"

#include <cmath>
#include <cstdio>

namespace orvanta::Importer {

namespace {

const Regex& dayHeader() {
    static const Regex pattern(
        R"(^(?:[A-Za-z]{3,9},?\s+)?(\d{4})[/.\-](\d{1,2})[/.\-](\d{1,2})(?:\s*\(?[A-Za-z\p{Han}]{1,9}\)?)?\s*$)");
    return pattern;
}

ReusableMatcher& dayMatcher() {
    // One matcher per thread over the one shared pattern, so threads do not overwrite each other's
    // groups. The message matcher is a separate object, which lets `line` call `lineDay` while it
    // holds a reference to the other.
    thread_local ReusableMatcher matcher(dayHeader());
    return matcher;
}

ReusableMatcher& messageMatcher() {
    thread_local ReusableMatcher matcher(lineMessage());
    return matcher;
}

// Gives none for any digit outside ASCII. There is no overflow check: callers pass the one or two
// digits the day pattern captured.
std::optional<int> asciiNumber(const std::string& digits) {
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The length of a call line's time ("0:45:10" gives 2,710 seconds); none without any number.
std::optional<double> callSeconds(std::string_view text) {
    // The last run of digits and colons that holds a colon.
    std::string_view last;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!(text[i] >= '0' && text[i] <= '9') && text[i] != ':') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ':')) {
            ++i;
        }
        const std::string_view piece = text.substr(start, i - start);
        // A run without a colon is a plain number and not a time, so it does not replace one found
        // earlier.
        if (piece.find(':') != std::string_view::npos) {
            last = piece;
        }
    }
    double total = 0;
    bool any = false;
    std::size_t start = 0;
    // Each field shifts the total by sixty: "0:45:10" goes 0, 45, 45 * 60 + 10 = 2710. Empty
    // fields are skipped, so ":30" is 30 and a lone ":" gives none. After the last field `start`
    // is one past the size, which ends the loop.
    while (start <= last.size() && !last.empty()) {
        std::size_t end = last.find(':', start);
        if (end == std::string_view::npos) {
            end = last.size();
        }
        if (end > start) {
            double number = 0;
            for (const char c : last.substr(start, end - start)) {
                number = number * 10 + (c - '0');
            }
            total = total * 60 + number;
            any = true;
        }
        start = end + 1;
    }
    if (!any) {
        return std::nullopt;
    }
    return total;
}

bool isWrappedInQuotes(const std::string& text) {
    // The size test keeps a single quotation mark from counting as both the opening and the
    // closing one.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"' && isLoneCharacter(text, 0) &&
           isLoneCharacter(text, text.size() - 1);
}

// Whether the line can be a day header at all: it begins with a letter or a digit and, when it is
// plain ASCII, holds four digits before a date separator.
bool mayBeDay(std::string_view line) {
    if (line.empty()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(line.front());
    if (!(c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))) {
        return false;
    }
    // Counts the current run of digits and starts over at any other character. It may let a wrong
    // line through, since the pattern decides, but it must not refuse a line the pattern would
    // accept.
    int digits = 0;
    for (const char ch : line) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            return true;
        }
        if (digits >= 4 && (ch == '/' || ch == '.' || ch == '-')) {
            return true;
        }
        digits = (ch >= '0' && ch <= '9') ? digits + 1 : 0;
    }
    return false;
}

// A message line begins with a digit.
bool mayBeMessage(std::string_view line) {
    if (line.empty()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(line.front());
    return c >= 0x80 || (c >= '0' && c <= '9');
}

// Lower-cased, the text begins with "call time" (only a text that begins with c, C or a character
// beyond ASCII can).
bool startsLikeCallTime(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(text.front());
    return (c >= 0x80 || c == 'c' || c == 'C') && lowercased(text).starts_with("call time");
}

} // namespace

namespace detail {

std::optional<int> lineMinutesByPattern(std::string_view time) {
    // Both markers contain an 'M' and a 24-hour time does not, so that letter picks the pattern.
    const auto parsed = formatter(time.find('M') != std::string_view::npos ? "h:mm a" : "H:mm").parse(time);
    if (!parsed) {
        return std::nullopt;
    }
    // Only the time of day is wanted. Rounding down and the double remainder keep the result
    // within 0 to 1439 even for a moment before 1970: minute -1 becomes 1439.
    const auto minutes = static_cast<std::int64_t>(std::floor(unixFromDate(*parsed) / 60.0));
    return static_cast<int>(((minutes % 1440) + 1440) % 1440);
}

std::optional<int> lineMinutes(std::string_view time) {
    // H:mm, or h:mm with " AM" or " PM", in ASCII digits: values the patterns accept are read directly.
    const auto digit = [&](std::size_t i) { return i < time.size() && time[i] >= '0' && time[i] <= '9'; };
    const std::size_t colon = digit(1) ? 2 : 1;
    if (digit(0) && colon < time.size() && time[colon] == ':' && digit(colon + 1) && digit(colon + 2)) {
        const int hour = colon == 2 ? (time[0] - '0') * 10 + (time[1] - '0') : time[0] - '0';
        const int minute = (time[colon + 1] - '0') * 10 + (time[colon + 2] - '0');
        // Cannot run past the end, because the digit at `colon + 2` has just been checked.
        const std::string_view marker = time.substr(colon + 3);
        if (minute <= 59) {
            if (marker.empty() && hour <= 23) {
                return hour * 60 + minute;
            }
            if ((marker == " AM" || marker == " PM") && hour >= 1 && hour <= 12) {
                // Twelve counts as zero before the half day is added: "12:05 AM" is 5, "12:05 PM"
                // is 725 and "9:15 PM" is 21 * 60 + 15 = 1275.
                return (hour % 12 + (marker == " PM" ? 12 : 0)) * 60 + minute;
            }
        }
    }
    // Whatever the direct reading does not cover, such as "24:00" or "13:05 PM", is left to the
    // formatter to accept or refuse.
    return lineMinutesByPattern(time);
}

} // namespace detail

std::optional<Date> lineDay(std::string_view line) {
    ReusableMatcher& matcher = dayMatcher();
    if (!mayBeDay(line) || !matcher.matches(line)) {
        return std::nullopt;
    }
    const auto month = asciiNumber(matcher.group(2));
    const auto day = asciiNumber(matcher.group(3));
    if (!month || !day) {
        return std::nullopt;
    }
    char tail[32];
    // Pads both numbers to two digits, so "2025.6.4" is handed on as "2025-06-04".
    std::snprintf(tail, sizeof tail, "-%02d-%02d", *month, *day);
    return Importer::date(matcher.group(1) + tail, DateOrder::dayFirst);
}

const Regex& lineMessage() {
    // The sender ends at the first tab, and the text keeps any later ones. A line with no second
    // tab puts everything after the time into the sender and leaves the text empty.
    static const Regex pattern(R"(^(\d{1,2}:\d{2})(?:\s?([AaPp][Mm]))?\t([^\t]*)\t?(.*)$)");
    return pattern;
}

LineChat line(std::string_view text, std::string_view fileID) {
    const SharedText file(fileID);
    SharedTexts senders;
    std::string withoutMarks;
    if (text.find("\uFEFF") != std::string_view::npos) {
        withoutMarks = replaceAll(text, "\uFEFF", "");
        text = withoutMarks;
    }
    LineChat chat;
    std::optional<Date> day;
    ReusableMatcher& matcher = messageMatcher();
    std::size_t number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Lines end at line feeds; a carriage return before one belongs to the break.
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = text.size();
        }
        std::size_t contentEnd = end;
        if (!last && contentEnd > start && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        const std::string_view line = text.substr(start, contentEnd - start);
        start = end + 1;
        ++number;

        if (number == 1 && line.starts_with("[LINE]")) {
            chat.title = replaceAll(replaceAll(line, "[LINE] Chat history with ", ""), "[LINE] ", "");
        } else if (chat.items.empty() && line.starts_with("Saved on:")) {
            // The export's date line, before the messages.
        } else if (const auto header = lineDay(line)) {
            day = header;
        } else if (day && mayBeMessage(line) && matcher.find(line)) {
            std::string time = matcher.group(1);
            if (matcher.took(2)) {
                std::string marker = matcher.group(2);
                for (char& c : marker) {
                    c = static_cast<char>(c & ~0x20);
                }
                time += " " + marker;
            }
            const auto minuteOfDay = detail::lineMinutes(time);
            if (!minuteOfDay) {
                throw EvidenceError("Could not read the time on line " + std::to_string(number) + ".");
            }
            Evidence item;
            item.kind = ItemKind::message;
            item.date = *day + static_cast<double>(*minuteOfDay * 60);
            item.sender = senders(matcher.group(3));
            item.text = matcher.group(4);
            item.fileID = file;
            item.position = static_cast<std::int64_t>(number);
            if (item.text.starts_with("\u260E") || startsLikeCallTime(item.text)) {
                item.kind = ItemKind::call;
                const auto seconds = callSeconds(item.text);
                item.duration = seconds.value_or(0);
                item.text = seconds ? "Call" : "Missed call";
            }
            chat.items.push_back(std::move(item));
        } else if (!chat.items.empty() && !line.empty()) {
            std::string& message = chat.items.back().text;
            message += '\n';
            message += line;
        }
        if (last) {
            break;
        }
    }
    for (Evidence& item : chat.items) {
        if (item.text.find('\n') != std::string::npos && isWrappedInQuotes(item.text)) {
            item.text = item.text.substr(1, item.text.size() - 2);
        }
    }
    if (chat.items.empty()) {
        throw EvidenceError("No LINE messages found.");
    }
    return chat;
}

} // namespace orvanta::Importer
