#include "model/WhatsAppReader.h"

#include "model/Dates.h"
#include "model/Regex.h"

#include <cstring>

namespace orvanta::Importer {

const Regex& whatsappLine() {
    static const Regex pattern(
        R"(^(?:\[(\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4},?\s+\d{1,2}:\d{2}(?::\d{2})?(?:\s*[APap]\.?\s?[Mm]\.?)?)\])"
        R"(|(\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4},?\s+\d{1,2}:\d{2}(?::\d{2})?(?:\s*[APap]\.?\s?[Mm]\.?)?)\s+[-–])\s*(.*)$)");
    return pattern;
}

namespace {

const Regex& dateStart() {
    static const Regex pattern(R"(^\[?\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4})");
    return pattern;
}

ReusableMatcher& lineMatcher() {
    thread_local ReusableMatcher matcher(whatsappLine());
    return matcher;
}

ReusableMatcher& dateStartMatcher() {
    thread_local ReusableMatcher matcher(dateStart());
    return matcher;
}

// Both patterns begin with "[" or a digit; an ASCII line start that is neither cannot match.
bool mayStartWithDate(std::string_view line) {
    if (line.empty()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(line.front());
    return first >= 0x80 || first == '[' || (first >= '0' && first <= '9');
}

// The line without U+200E (left-to-right mark) and U+FEFF (byte-order mark).
std::string_view withoutMarks(std::string_view line, std::string& buffer) {
    // Both marks begin with a byte of their own (E2 and EF); most lines hold neither.
    if (std::memchr(line.data(), 0xE2, line.size()) == nullptr &&
        std::memchr(line.data(), 0xEF, line.size()) == nullptr) {
        return line;
    }
    if (line.find("\u200E") == std::string_view::npos && line.find("\uFEFF") == std::string_view::npos) {
        return line;
    }
    buffer = replaceAll(replaceAll(line, "\u200E", ""), "\uFEFF", "");
    return buffer;
}

// The blanks that exports put inside and before an AM/PM marker: a space, U+00A0 or U+202F; the
// length of the one at `offset`, 0 for none.
std::size_t blankLength(std::string_view text, std::size_t offset) {
    const std::string_view rest = text.substr(offset);
    if (rest.starts_with(" ")) {
        return 1;
    }
    if (rest.starts_with("\u00A0")) {
        return 2;
    }
    return rest.starts_with("\u202F") ? 3 : 0;
}

// Commas dropped, then "a.m." and "p.m." in any case, also with a blank between the letters ("p. m."),
// become "AM" and "PM" after a plain space.
std::string timestampText(const std::string& stamp) {
    std::string plain;
    plain.reserve(stamp.size());
    for (const char c : stamp) {
        if (c != ',') {
            plain += c;
        }
    }
    std::string out;
    out.reserve(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const char c = plain[i];
        const char lower = static_cast<char>(c | 0x20);
        if ((lower == 'a' || lower == 'p') && i + 1 < plain.size() && plain[i + 1] == '.') {
            const std::size_t m = i + 2 + blankLength(plain, i + 2);
            if (m + 1 < plain.size() && (plain[m] | 0x20) == 'm' && plain[m + 1] == '.') {
                for (const std::string_view blank : {"\u00A0", "\u202F"}) {
                    if (std::string_view(out).ends_with(blank)) {
                        out.resize(out.size() - blank.size());
                        out += ' ';
                    }
                }
                out += lower == 'a' ? "AM" : "PM";
                i = m + 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string lineError(const char* what, std::size_t number) {
    return std::string(what) + " on line " + std::to_string(number) + ".";
}

} // namespace

bool looksLikeWhatsApp(std::string_view text) {
    const std::vector<std::string> lines = splitLines(graphemePrefix(text, 4000));
    int matches = 0;
    std::string buffer;
    for (std::size_t i = 0; i < lines.size() && i < 30; ++i) {
        const std::string_view line = withoutMarks(lines[i], buffer);
        if (mayStartWithDate(line) && lineMatcher().find(line)) {
            ++matches;
        }
    }
    return matches >= 2 || (matches == 1 && lines.size() < 3);
}

ImportResult whatsapp(std::string_view text, std::string_view fileID, DateOrder order) {
    ImportResult result;
    const SharedText file(fileID);
    SharedTexts senders;
    ReusableMatcher& matcher = lineMatcher();
    std::string buffer;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // A line ends at a line feed, a carriage return, or the pair of both.
        const std::size_t feed = text.find('\n', start);
        std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        const std::size_t ret = text.substr(0, end).find('\r', start);
        if (ret != std::string_view::npos) {
            end = ret;
        }
        std::size_t next = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') {
            next = end + 2;
        }
        ++number;
        const std::string_view raw = text.substr(start, end - start);
        const bool last = end >= text.size();
        start = next;
        if (last && raw.empty()) {
            break;
        }
        const std::string_view line = withoutMarks(raw, buffer);
        if (mayStartWithDate(line) && matcher.find(line)) {
            const std::string stamp = timestampText(matcher.took(1) ? matcher.group(1) : matcher.group(2));
            const auto date = Importer::date(stamp, order);
            if (!date) {
                throw EvidenceError(lineError("Could not read the date", number));
            }
            const std::string rest = matcher.group(3);
            Evidence item;
            item.kind = ItemKind::message;
            item.date = *date;
            item.fileID = file;
            item.position = static_cast<std::int64_t>(number);
            const std::size_t colon = rest.find(": ");
            if (colon == std::string::npos) {
                item.text = rest;
            } else {
                item.sender = senders(std::string_view(rest).substr(0, colon));
                item.text = rest.substr(colon + 2);
            }
            result.items.push_back(std::move(item));
        } else if (mayStartWithDate(line) && dateStartMatcher().find(line)) {
            throw EvidenceError(lineError("Unsupported timestamp", number));
        } else if (!result.items.empty()) {
            std::string& message = result.items.back().text;
            message += '\n';
            message += line;
        } else if (!line.empty()) {
            result.notes.push_back("Ignored header line " + std::to_string(number) + ".");
        }
        if (last) {
            break;
        }
    }
    if (result.items.empty()) {
        throw EvidenceError("No WhatsApp messages found.");
    }
    return result;
}

} // namespace orvanta::Importer
