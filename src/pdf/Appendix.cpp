/*
 * Builds the closing section of the document as one ordered list of layout pieces and returns it
 * to the caller. Settings and imported items are first turned into sentences, which the layout
 * breaks into pieces; the list of source files follows, numbered by the layout's source order.
 * Page-break wishes are flags on the pieces, so they have to be set before a group is moved into
 * the list.
 */
#include "pdf/Appendix.h"

#include "pdf/ByteCount.h"

#include "model/Selection.h"
#include "model/Text.h"

#include <algorithm>

namespace orvanta {

namespace {

// Takes `more` by value and moves its elements out, so a caller that passes a named vector with
// std::move must not read it afterwards.
void append(std::vector<Piece>& pieces, std::vector<Piece> more) {
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Non-empty lines of the hidden text, split at line feed, carriage return, next line, line separator and
// paragraph separator (vertical tab and form feed do not end a line here).
std::int64_t phraseCount(std::string_view hidden) {
    // Lines of only spaces and tabs are not counted, while a repeated line counts each time:
    // "Anna", CR LF, LF, "Bob" gives the pieces "Anna", "", "" and "Bob", so 2.
    std::int64_t count = 0;
    std::size_t start = 0;
    auto finish = [&](std::size_t end) {
        if (!trimmedHorizontal(hidden.substr(start, end - start)).empty()) {
            ++count;
        }
    };
    for (std::size_t i = 0; i < hidden.size();) {
        // Length 0 makes a vertical tab or form feed an ordinary byte, although newlineLength
        // itself would report it as a newline.
        const std::size_t length = hidden[i] == '\v' || hidden[i] == '\f' ? 0 : newlineLength(hidden, i);
        if (length == 0) {
            ++i;
            continue;
        }
        finish(i);
        i += length;
        start = i;
    }
    // The last line has no newline to close it, so it is counted here; after a final newline, or
    // for empty text, this piece is empty and adds nothing.
    finish(hidden.size());
    return count;
}

// A display path with each of its names read in its own direction, the separators between them (folders'
// "/" and an archive's " › ") in order.
std::string isolatedPath(std::string_view path) {
    constexpr std::string_view member = " › ";
    std::string isolated;
    for (std::size_t start = 0;;) {
        // npos is the largest size_t, so the minimum is the nearer separator, and npos only when
        // neither is left. "a/b.zip › c" is cut into "a", "b.zip" and "c".
        const std::size_t end = std::min(path.find('/', start), path.find(member, start));
        isolated += Layout::isolated(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return isolated;
        }
        // The archive separator begins with a space, so the byte at `end` tells the two apart; its
        // length is 5 bytes, as "›" takes three in UTF-8.
        const std::size_t separator = path[end] == '/' ? 1 : member.size();
        isolated += path.substr(end, separator);
        start = end + separator;
    }
}

} // namespace

std::vector<Piece> appendix(Layout& layout) {
    const Settings& s = layout.settings;
    const ExportInput& input = layout.input;
    constexpr Colour ink = Layout::ink;
    std::vector<Piece> pieces = layout.paragraph("How this file was prepared", 16, ink, true, false, 0, 10);
    pieces.front().breakBefore = true;
    pieces.front().marker = "appendix";

    const auto estimated = std::count_if(input.items.begin(), input.items.end(),
                                         [](const Evidence& item) { return item.dateIsEstimated; });
    std::string dates = "Times are shown exactly as written in each source, without time-zone conversion.";
    if (estimated >= 1) {
        dates +=
            " " + std::to_string(estimated) +
            " item(s) have no recorded date and use the date in the file name or the file’s own date; they "
            "are marked “date estimated”.";
    }
    const std::int64_t phrases = phraseCount(s.hiddenText);
    const std::string hidden = phrases == 0 ? "No text was hidden."
                                            : std::to_string(phrases) +
                                                  " word(s) or phrase(s) were replaced with [REDACTED] in "
                                                  "this file; the original wording is not "
                                                  "present in it. In screenshots, lines where on-device text "
                                                  "recognition found them are covered "
                                                  "in black in the image itself; recognition can miss text. "
                                                  "Photos, videos and documents are shown "
                                                  "as they are.";
    // Zone identifiers write spaces as underscores: "America/New_York" is shown as "America/New
    // York".
    const std::string references =
        "“Source 3, entry 12” points at the source file listed below and the position in it: the line number "
        "in "
        "text exports, the row in spreadsheets, and the message number in Telegram, Messenger and Instagram "
        "exports. Messenger and Instagram store times in UTC; they are shown in " +
        replaceAll(s.timeZoneID, "_", " ") + " time.";
    // The array's order is the order on the page.
    const std::pair<std::string_view, std::string> paragraphs[] = {
        {"Selection", Selection::samplingNote(s)},
        {"Dates and times", dates},
        {"Hidden text", hidden},
        {"Source references", references},
        {"Original files",
         "The applicant’s original files were read but never changed. Each is listed below with its SHA-256 "
         "fingerprint, which identifies the exact file that was used. A fingerprint does not prove who made "
         "a "
         "file or that it was not edited before."},
    };
    for (const auto& [title, body] : paragraphs) {
        std::vector<Piece> heading = layout.paragraph(title, 10.5, ink, true, false, 0, 2);
        // Ties the heading's last piece to the body that follows, so that a page does not end on a
        // bare heading.
        heading.back().keepWithNext = true;
        append(pieces, std::move(heading));
        append(pieces, layout.paragraph(body, 10, ink, false, false, 0, 12));
    }

    std::vector<Piece> heading = layout.paragraph("Source files", 13, ink, true, false, 0, 6);
    heading.back().keepWithNext = true;
    append(pieces, std::move(heading));
    const std::vector<std::string>& sources = layout.sourceOrder();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto record = input.files.find(sources[i]);
        // A source without a file record is skipped but keeps its number: if the second of three
        // is missing, the list shows Source 1 and Source 3, and references to Source 3 still fit.
        if (record == input.files.end()) {
            continue;
        }
        // An entry's lines stay together.
        std::vector<Piece> source = layout.paragraph(
            "Source " + std::to_string(i + 1) + " · " + isolatedPath(layout.redact(record->second.path)), 9.5,
            ink, true, false, 0, 1, Layout::Direction::leftToRight);
        std::vector<Piece> fingerprint =
            layout.paragraph("SHA-256 " + record->second.sha256 + " · " + fileByteCount(record->second.bytes),
                             8, Layout::muted, false, false, 0, 7, Layout::Direction::leftToRight);
        for (Piece& piece : source) {
            piece.keepWithNext = true;
        }
        // The last fingerprint line stays unflagged, so a page may break between entries but not
        // inside one. Writing `line + 1 <` rather than subtracting from size() avoids wrapping
        // round when there are no lines.
        for (std::size_t line = 0; line + 1 < fingerprint.size(); ++line) {
            fingerprint[line].keepWithNext = true;
        }
        append(pieces, std::move(source));
        append(pieces, std::move(fingerprint));
    }
    return pieces;
}

} // namespace orvanta
