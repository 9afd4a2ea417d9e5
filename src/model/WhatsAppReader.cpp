#include "model/WhatsAppReader.h"

#include "model/Dates.h"
#include "model/Regex.h"
#include "platform/Jobs.h"
#include "platform/MappedFile.h"
#include "platform/Pages.h"

#include <algorithm>
#include <cstring>

namespace orvanta::Importer {

const Regex& whatsappLine() {
    // For "1/2/24, 9:05 PM - Ann: hi" group 2 is "1/2/24, 9:05 PM" and group 3 is "Ann: hi".
    static const Regex pattern(
        R"(^(?:\[(\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4},?\s+\d{1,2}:\d{2}(?::\d{2})?(?:\s*[APap]\.?\s?[Mm]\.?)?)\])"
        R"(|(\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4},?\s+\d{1,2}:\d{2}(?::\d{2})?(?:\s*[APap]\.?\s?[Mm]\.?)?)\s+[-–])\s*(.*)$)");
    return pattern;
}

namespace {

// Looser than the line pattern, since no time has to follow: "1/2/24 hello" matches here but not
// there.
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
    // Unsigned, so that bytes of non-ASCII characters compare as 0x80 and above. They are let
    // through because \d in ICU also matches digits outside ASCII.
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
    // E2 also begins the en dash and curly quotes, so finding the byte does not yet mean that a
    // mark is there.
    if (line.find("\u200E") == std::string_view::npos && line.find("\uFEFF") == std::string_view::npos) {
        return line;
    }
    // The returned view now points into the caller's buffer and lasts until that buffer is changed
    // by the next call.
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
    // One matching line could turn up in other text, so two are asked for, unless the text is too
    // short to hold more.
    return matches >= 2 || (matches == 1 && lines.size() < 3);
}

namespace {

// What one stretch of a chat gives: lines numbered from 1 within it.
struct PieceReading {
    // In pages of their own, so that each stretch's memory goes back to the system once it is joined.
    std::vector<Evidence, platform::PageAllocator<Evidence>> items;
    std::vector<std::string> notes;
    std::size_t lines = 0;
    const char* error = nullptr; // the first failure, on line `errorLine`
    std::size_t errorLine = 0;
};

// Reads whole lines; an empty last line (after the text's final line break) is no line.
PieceReading readPiece(std::string_view text, const SharedText& file, DateOrder order) {
    PieceReading result;
    SharedTexts senders;
    ReusableMatcher& matcher = lineMatcher();
    result.items.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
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
        const std::string_view raw = text.substr(start, end - start);
        const bool last = end >= text.size();
        start = next;
        if (last && raw.empty()) {
            break;
        }
        ++number;
        const std::string_view line = withoutMarks(raw, buffer);
        if (mayStartWithDate(line) && matcher.find(line)) {
            const std::string stamp = timestampText(matcher.took(1) ? matcher.group(1) : matcher.group(2));
            const auto date = Importer::date(stamp, order);
            if (!date) {
                result.error = "Could not read the date";
                result.errorLine = number;
                return result;
            }
            const std::string rest = matcher.group(3);
            Evidence& item = result.items.emplace_back();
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
        } else if (mayStartWithDate(line) && dateStartMatcher().find(line)) {
            result.error = "Unsupported timestamp";
            result.errorLine = number;
            return result;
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
    result.lines = number;
    return result;
}

// Stretches worth reading apart.
constexpr std::size_t kPieceBytes = std::size_t{2} << 20;

// Where the chat may be cut into stretches that each begin with a message line, about `count` of them:
// the offsets where stretches after the first begin.
std::vector<std::size_t> messageLineStarts(std::string_view text, std::size_t count) {
    std::vector<std::size_t> starts;
    ReusableMatcher& matcher = lineMatcher();
    std::string buffer;
    std::size_t from = 0;
    for (std::size_t k = 1; k < count; ++k) {
        std::size_t at = std::max(from, text.size() / count * k);
        while (at < text.size()) {
            // The next line start after `at`: after a line feed, or after a carriage return without one.
            const std::size_t feed = text.find_first_of("\r\n", at);
            if (feed == std::string_view::npos) {
                at = text.size();
                break;
            }
            at = feed + (text[feed] == '\r' && feed + 1 < text.size() && text[feed + 1] == '\n' ? 2 : 1);
            const std::size_t lineEnd = std::min(text.find_first_of("\r\n", at), text.size());
            const std::string_view line = withoutMarks(text.substr(at, lineEnd - at), buffer);
            if (at < text.size() && mayStartWithDate(line) && matcher.find(line)) {
                break;
            }
        }
        if (at >= text.size()) {
            break;
        }
        starts.push_back(at);
        from = at + 1;
    }
    return starts;
}

std::string lineError(const char* what, std::size_t number) {
    return std::string(what) + " on line " + std::to_string(number) + ".";
}

} // namespace

ImportResult whatsapp(std::string_view text, std::string_view fileID, DateOrder order) {
    return detail::whatsappInStretches(text, fileID, order, kPieceBytes);
}

ImportResult detail::whatsappInStretches(std::string_view text, std::string_view fileID, DateOrder order,
                                         std::size_t stretchBytes) {
    const SharedText file(fileID);
    // A long chat is read in stretches on all workers, each beginning with a message line so that no
    // message spans two; lines are then numbered on from the stretches before.
    std::vector<std::size_t> bounds{0};
    if (text.size() >= 2 * stretchBytes) {
        // Enough stretches to keep every worker busy, and none above 4 MiB: a stretch's pages of a mapped
        // file stay in memory while it is read.
        const std::size_t count =
            std::min(text.size() / stretchBytes,
                     std::max(4 * (platform::workerCount() + 1), text.size() / (std::size_t{4} << 20)));
        for (const std::size_t at : messageLineStarts(text, count)) {
            bounds.push_back(at);
        }
    }
    bounds.push_back(text.size());
    std::vector<PieceReading> pieces(bounds.size() - 1);
    platform::parallelFor(pieces.size(), [&](std::size_t k) {
        const std::string_view stretch = text.substr(bounds[k], bounds[k + 1] - bounds[k]);
        pieces[k] = readPiece(stretch, file, order);
        if (pieces.size() > 1) {
            // Every message holds its own text: the stretch's pages of a mapped file may go.
            platform::forgetPages(stretch);
        }
    });
    ImportResult result;
    std::size_t total = 0;
    std::size_t lines = 0;
    for (const PieceReading& piece : pieces) {
        if (piece.error != nullptr) {
            throw EvidenceError(lineError(piece.error, lines + piece.errorLine));
        }
        total += piece.items.size();
        lines += piece.lines;
    }
    if (total == 0) {
        throw EvidenceError("No WhatsApp messages found.");
    }
    result.notes = std::move(pieces.front().notes);
    // Joined in order, each stretch let go of once moved, so that the items are held about once.
    result.items.reserve(total);
    lines = 0;
    for (PieceReading& piece : pieces) {
        for (Evidence& item : piece.items) {
            item.position += static_cast<std::int64_t>(lines);
            result.items.push_back(std::move(item));
        }
        lines += piece.lines;
        decltype(piece.items)().swap(piece.items);
    }
    return result;
}

} // namespace orvanta::Importer
