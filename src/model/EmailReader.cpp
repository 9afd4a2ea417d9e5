/*
 * Splits raw bytes into messages and turns each into an item with a date, a decoded sender, a
 * heading and plain text. EmailSplitter cuts a mailbox at its "From " lines or yields other bytes
 * whole. email() separates headers from body, requires a readable date and hands the body to
 * textOf(), which calls multipartText() for multipart bodies and is called back for the chosen
 * part. CR LF becomes LF before headers and boundaries are sought. Much of this works on views, so
 * the string that owns the text must outlive them.
 */
#include "model/EmailReader.h"

#include "model/Charsets.h"
#include "model/Dates.h"
#include "model/HtmlText.h"
#include "model/MimeDecoding.h"
#include "model/Regex.h"
#include "model/Text.h"
#include "model/TimestampForms.h"
#include "platform/Base64.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>
#include <memory>

namespace orvanta::Importer {

namespace {

// Parts nested inside more multipart bodies than this read as empty text.
constexpr int kMaxNesting = 64;

std::size_t find(std::string_view text, std::string_view what, std::size_t from = 0) {
    // glibc's memmem is quick for longer needles; memchr on the first byte for two-byte ones.
    if (what.size() < 3 || from > text.size() || text.size() - from < what.size()) {
        return text.find(what, from);
    }
    const void* found = memmem(text.data() + from, text.size() - from, what.data(), what.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

bool contains(std::string_view text, std::string_view what) {
    return find(text, what) != std::string_view::npos;
}

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Lower case of a header text (read as UTF-8 with replacements).
std::string lowerText(std::string_view text) {
    // ASCII needs neither repair nor Unicode case rules, so it is lowered byte by byte.
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            c = asciiLower(c);
        }
        return out;
    }
    return lowercased(repairUtf8(text));
}

// Every CR that stands right before an LF removed (one pass of CR LF to LF).
std::string withoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t found = find(text, "\r\n", start);
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, found - start));
        start = found + 1; // keeps the LF
    }
}

// Every LF ">From " as LF "From ", in place.
void unescapeFrom(std::string& text) {
    std::size_t write = 0;
    std::size_t read = 0;
    while (true) {
        const std::size_t found = find(text, "\n>From ", read);
        const std::size_t end = found == std::string::npos ? text.size() : found + 1;
        if (write != read) {
            std::memmove(text.data() + write, text.data() + read, end - read);
        }
        write += end - read;
        if (found == std::string::npos) {
            break;
        }
        read = end + 1; // skips the '>'
    }
    text.resize(write);
}

std::string_view trimBlanks(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    // An all-blank text must leave here, as the arithmetic below needs a first character that is
    // no blank.
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

using Headers = std::map<std::string, std::string>;

// Names are stored in lower case, so callers ask in lower case. The pointer leads into the map and
// is null for an absent name.
const std::string* header(const Headers& headers, const std::string& name) {
    const auto found = headers.find(name);
    return found == headers.end() ? nullptr : &found->second;
}

Headers readHeaderBlock(std::string_view block) {
    Headers headers;
    // Points at a key in the map. Nodes of a std::map do not move on insertion, so it stays valid
    // while more headers are added.
    const std::string* current = nullptr; // name of the latest line with a colon
    std::size_t start = 0;
    // With <= even an empty block is read as one empty line; the loop ends once start lies one
    // past the end.
    while (start <= block.size()) {
        std::size_t end = block.find('\n', start);
        if (end == std::string_view::npos) {
            end = block.size();
        }
        const std::string_view line = block.substr(start, end - start);
        start = end + 1;
        // A line that begins with a space or tab continues the header before it: its trimmed text
        // is joined on with one space. Before the first header there is nothing to continue, and
        // such a line is read like any other.
        if (current != nullptr && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            std::string& value = headers[*current];
            value += ' ';
            value += repairUtf8(trimBlanks(line));
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        // try_emplace leaves an existing entry as it is, so a later line with the same name does
        // not replace the value.
        auto [entry, added] = headers.try_emplace(lowerText(line.substr(0, colon)));
        if (added) {
            entry->second = repairUtf8(trimBlanks(line.substr(colon + 1)));
        }
        current = &entry->first;
    }
    return headers;
}

struct Split {
    Headers headers;
    std::string_view body;
};

// The header block and body; `storage` keeps the text when its line ends had to be rewritten.
Split split(std::string_view text, std::string& storage) {
    if (contains(text, "\r\n")) {
        storage = withoutCarriageReturns(text);
        text = storage;
    }
    const std::size_t blank = find(text, "\n\n");
    if (blank == std::string_view::npos) {
        return {readHeaderBlock(text), {}};
    }
    return {readHeaderBlock(text.substr(0, blank)), text.substr(blank + 2)};
}

const Regex& boundaryPattern() {
    // The value ends at a quote or semicolon, so boundary="a b"; charset=utf-8 gives a b. The
    // pattern is compiled once, on first use.
    static const Regex pattern("boundary\\s*=\\s*\"?([^\";]+)\"?", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

const Regex& charsetPattern() {
    static const Regex pattern("charset\\s*=\\s*\"?([^\";]+)\"?", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

// Removes every white-space character and decodes the rest; none when anything else is left.
std::optional<std::string> decodeBase64Body(std::string_view body) {
    std::string letters;
    letters.reserve(body.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(body.data());
    const auto length = static_cast<std::int64_t>(body.size());
    std::int64_t i = 0;
    while (i < length) {
        const std::uint8_t byte = s[i];
        if (byte < 0x80) {
            if (!(byte == ' ' || (byte >= '\t' && byte <= '\r'))) {
                letters += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        UChar32 c;
        std::int32_t offset = 0;
        // U8_NEXT counts in 32 bits, so it gets a small window at the current place instead of the
        // whole body. Eight bytes are enough, as a UTF-8 sequence has at most four.
        const auto window = static_cast<std::int32_t>(std::min<std::int64_t>(length - i, 8));
        U8_NEXT(s + i, offset, window, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            return std::nullopt; // no base64 letter
        }
        i += offset;
    }
    return platform::decodeBase64(letters);
}

// Bytes in the declared set to text; an unknown set reads as UTF-8. Bytes that the declared set cannot
// convert but that are UTF-8 are a mislabelled message: they read as UTF-8.
std::string decodeBody(std::string_view bytes, std::string_view charsetLabel) {
    // For a set that needs a converter the order counts: the strict reading first, then UTF-8 if
    // the bytes are valid as such, and only then the lenient reading with U+FFFD. Lenient decoding
    // any earlier would hide a wrong label.
    if (auto charset = Charset::named(charsetLabel)) {
        if (charset->kind() == Charset::Kind::other) {
            if (auto text = charset->decode(bytes, true)) {
                return std::move(*text);
            }
            if (isValidUtf8(bytes)) {
                return std::string(bytes);
            }
        }
        if (auto text = charset->decode(bytes, false)) {
            return std::move(*text);
        }
    }
    return repairUtf8(bytes);
}

// Media types whose parts are never read as text: their bytes are a picture, a sound, a film, a font,
// a model or data for some application.
bool isNoText(std::string_view loweredType) {
    // The type must be in lower case already. Types outside this list, such as text/calendar, are
    // read as text.
    for (std::string_view media : {"image/", "audio/", "video/", "font/", "model/", "application/"}) {
        if (loweredType.starts_with(media)) {
            return true;
        }
    }
    return false;
}

// Where the text (UTF-8, with U+FFFD standing for bytes that were no UTF-8, as headers are read) next
// stands in the bytes at or after `from`, each invalid sequence of the bytes read as U+FFFD too: its
// place and its length in the bytes.
struct Occurrence {
    std::size_t at = std::string_view::npos;
    std::size_t length = 0;
};

// Finds the ASCII start of the text first, then compares character by character from there. If the
// header's boundary was b and the byte E9, it was read as b and U+FFFD: the delimiter takes 6
// bytes as text but 4 in the body, so the length in the bytes is returned with the place.
Occurrence findAsRead(std::string_view bytes, std::string_view text, std::size_t from) {
    // Up to the first character beyond ASCII the bytes must be the text's own.
    std::size_t plain = 0;
    while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80) {
        ++plain;
    }
    if (plain == text.size()) {
        return {find(bytes, text, from), text.size()};
    }
    const auto* rest = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto textLength = static_cast<std::int64_t>(text.size());
    const auto size = static_cast<std::int64_t>(bytes.size());
    // After a mismatch the search resumes one byte later, so overlapping candidates are tried too.
    for (std::size_t at = find(bytes, text.substr(0, plain), from); at != std::string_view::npos;
         at = find(bytes, text.substr(0, plain), at + 1)) {
        std::int64_t i = static_cast<std::int64_t>(at + plain);
        std::int64_t j = static_cast<std::int64_t>(plain);
        bool same = true;
        while (same && j < textLength) {
            UChar32 wanted;
            std::int32_t offset = 0;
            U8_NEXT(rest + j, offset, static_cast<std::int32_t>(std::min<std::int64_t>(textLength - j, 8)),
                    wanted);
            j += offset;
            if (i >= size) {
                same = false;
                break;
            }
            UChar32 found;
            offset = 0;
            U8_NEXT(data + i, offset, static_cast<std::int32_t>(std::min<std::int64_t>(size - i, 8)), found);
            i += offset;
            // U8_NEXT gives a negative value for an ill-formed sequence, which counts as U+FFFD,
            // just as the header's repair left it.
            same = (found < 0 ? 0xFFFD : found) == wanted;
        }
        if (same) {
            return {at, static_cast<std::size_t>(i) - at};
        }
    }
    return {};
}

std::string textOf(const Headers& headers, std::string_view body, int depth);

// Picks one part. The first that is text/plain or has no type wins at once; otherwise the first
// HTML or nested multipart part is used, and with none of these the result is empty. So a message
// with a plain and an HTML version gives the plain one in either order, while attached pictures
// are passed over.
std::string multipartText(std::string_view body, const std::string& boundary, int depth) {
    // The boundary comes from a header read as UTF-8: the body's delimiters are compared as read alike.
    const std::string delimiter = "--" + boundary;
    std::optional<std::string_view> fallback;
    Occurrence occurrence = findAsRead(body, delimiter, 0);
    // Piece 0, the preamble, is passed over.
    while (occurrence.at != std::string_view::npos) {
        // The next piece starts after the delimiter's length in the body, not after its length as
        // header text, which may differ.
        const std::size_t start = occurrence.at + occurrence.length;
        occurrence = findAsRead(body, delimiter, start);
        std::string_view piece = body.substr(
            start, occurrence.at == std::string_view::npos ? std::string_view::npos : occurrence.at - start);
        if (piece.starts_with("--")) {
            continue; // after the closing delimiter
        }
        piece.remove_prefix(std::min(piece.find_first_not_of('\n'), piece.size()));
        std::string storage;
        const Split part = split(piece, storage);
        const std::string* type = header(part.headers, "content-type");
        const std::string lowered = type != nullptr ? lowerText(*type) : std::string();
        if (type == nullptr || lowered.starts_with("text/plain")) {
            return textOf(part.headers, part.body, depth + 1);
        }
        if (!fallback && (lowered.starts_with("multipart/") || lowered.starts_with("text/html"))) {
            // Keeps the unsplit piece, a view into body: the split form may point into storage,
            // which is gone after this round.
            fallback = piece;
        }
    }
    if (!fallback) {
        return {};
    }
    std::string storage;
    const Split part = split(*fallback, storage);
    return textOf(part.headers, part.body, depth + 1);
}

std::string textOf(const Headers& headers, std::string_view body, int depth) {
    // Each nested part adds a level, so this bounds the recursion on deeply nested bodies.
    if (depth > kMaxNesting) {
        return {};
    }
    const std::string* contentType = header(headers, "content-type");
    // A message or part without a content type counts as plain text.
    const std::string type = contentType != nullptr ? lowerText(*contentType) : std::string("text/plain");
    if (type.starts_with("multipart/")) {
        // The boundary is taken from the header as written, not from the lowered copy, because
        // boundaries are case-sensitive. A multipart type without one falls through, and its body
        // is read as ordinary text.
        if (auto match = boundaryPattern().firstMatch(*contentType)) {
            return multipartText(body, (*match)[1], depth);
        }
    }
    if (isNoText(type)) {
        return {};
    }
    std::string decoded;
    // Starts as the body and moves to decoded only when a transfer encoding was undone. Other
    // encodings, and base64 that does not decode, leave the body to be read as it stands.
    std::string_view bytes = body;
    const std::string* encoding = header(headers, "content-transfer-encoding");
    const std::string transfer = encoding != nullptr ? lowerText(*encoding) : std::string();
    if (transfer == "base64") {
        if (auto data = decodeBase64Body(body)) {
            decoded = std::move(*data);
            bytes = decoded;
        }
    } else if (transfer == "quoted-printable") {
        decoded = quotedPrintable(body);
        bytes = decoded;
    }
    std::string charset;
    if (contentType != nullptr) {
        if (auto match = charsetPattern().firstMatch(*contentType)) {
            charset = (*match)[1];
        }
    }
    // The order is fixed: the transfer encoding gives bytes, the character set turns them into
    // UTF-8, and only then can HTML be reduced to text.
    std::string text = decodeBody(bytes, charset);
    if (type.starts_with("text/html")) {
        text = htmlToText(text);
    }
    trimInPlace(text);
    return text;
}

bool containsIgnoringCase(std::string_view text, std::string_view lowerNeedle) {
    // The sum keeps a needle longer than the text from wrapping around, as a subtraction would.
    // Each position is tried in turn, which suits the short start of a text that looksLikeEmail()
    // passes.
    for (std::size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
        if (startsWithIgnoringAsciiCase(text.substr(i), lowerNeedle)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool looksLikeEmail(std::string_view text) {
    // Lower-casing changes none of the ASCII letters sought here except from upper case.
    const std::string start = graphemePrefix(text, 8000);
    const std::string_view view = start;
    // A sender line alone is common in other texts, so a date and a subject or recipient line must
    // be there too. "date:" may stand anywhere, the others only at the start of a line.
    const bool from = startsWithIgnoringAsciiCase(view, "from ") ||
                      startsWithIgnoringAsciiCase(view, "from:") || containsIgnoringCase(view, "\nfrom:");
    return from && containsIgnoringCase(view, "date:") &&
           (containsIgnoringCase(view, "\nsubject:") || containsIgnoringCase(view, "\nto:"));
}

std::string RawEmail::text() const {
    std::string text = withoutCarriageReturns(bytes);
    // Only a mailbox escapes body lines with ">From "; in a single message such a line is the
    // writer's own and stays.
    if (fromMbox) {
        unescapeFrom(text);
    }
    return text;
}

EmailSplitter::EmailSplitter(std::string_view bytes) : bytes_(bytes), mbox_(bytes.starts_with("From ")) {}

// Reads one stretch of a mailbox. The bytes are cut at the end but not at the beginning, so
// offsets still count from the start of the whole mailbox, and begin must be the place of a "From
// " line. Whether this is a mailbox is judged from the whole, too.
EmailSplitter::EmailSplitter(std::string_view bytes, std::size_t begin, std::size_t end)
    : bytes_(bytes.substr(0, end)), cursor_(begin), mbox_(bytes.starts_with("From ")),
      endsBeforeFrom_(end < bytes.size()) {}

// Gives the places of line feeds before "From " lines, near equal shares of the bytes. A stretch
// ends at a cut and the next begins one past it. There may be fewer than count - 1 cuts, and none
// for a count of 0 or 1 or for bytes that are no mailbox.
std::vector<std::size_t> mailboxCuts(std::string_view bytes, std::size_t count) {
    std::vector<std::size_t> cuts;
    if (!bytes.starts_with("From ")) {
        return cuts;
    }
    for (std::size_t k = 1; k < count; ++k) {
        // With 1000 bytes and a count of 4 the searches start at 250, 500 and 750. If the first
        // cut falls at 620, the second search starts at 621 instead, so the cuts always rise and
        // none repeats. Dividing before multiplying keeps the product within the size.
        const std::size_t from = std::max(cuts.empty() ? 0 : cuts.back() + 1, bytes.size() / count * k);
        const std::size_t cut = find(bytes, "\nFrom ", from);
        if (cut == std::string_view::npos) {
            break;
        }
        cuts.push_back(cut);
    }
    return cuts;
}

std::optional<RawEmail> EmailSplitter::next() {
    if (done_) {
        return std::nullopt;
    }
    // Bytes that do not start as a mailbox are one message, given once and with offset 0.
    if (!mbox_) {
        done_ = true;
        return RawEmail{bytes_, 0, ++count_, false};
    }
    while (cursor_ < bytes_.size()) {
        // Each piece starts with "From " and runs to the next LF "From ".
        const std::size_t boundary = find(bytes_, "\nFrom ", cursor_);
        const std::size_t end = boundary == std::string_view::npos ? bytes_.size() : boundary;
        const std::string_view piece = bytes_.substr(cursor_, end - cursor_);
        const std::size_t pieceStart = cursor_;
        // The cursor lands on the F of the next "From ", so the search in the next round cannot
        // find the same line feed again.
        cursor_ = boundary == std::string_view::npos ? bytes_.size() : boundary + 1;
        const std::size_t envelopeEnd = piece.find('\n');
        // An envelope line with nothing after it holds no message. It is passed over without a
        // number, like an empty message below.
        if (envelopeEnd == std::string_view::npos) {
            continue;
        }
        std::string_view message = piece.substr(envelopeEnd + 1);
        // In a stretch that ends at a cut the next "From " is out of sight, and endsBeforeFrom_
        // stands in for it. The last message of the mailbox keeps its final CR.
        if ((boundary != std::string_view::npos || endsBeforeFrom_) && !message.empty() &&
            message.back() == '\r') {
            message.remove_suffix(1); // the CR of the CR LF before the next "From "
        }
        if (message.empty()) {
            continue;
        }
        return RawEmail{message, pieceStart + envelopeEnd + 1, ++count_, true};
    }
    done_ = true;
    return std::nullopt;
}

std::vector<RawEmail> emails(std::string_view bytes) {
    std::vector<RawEmail> messages;
    EmailSplitter splitter(bytes);
    while (auto message = splitter.next()) {
        messages.push_back(*message);
    }
    return messages;
}

std::optional<Evidence> email(const RawEmail& message, const SharedText& fileID, std::int64_t position) {
    // Copies the message only when a CR or an escaped line calls for it; otherwise it is read in
    // place.
    const bool rewrite = message.bytes.find('\r') != std::string_view::npos ||
                         (message.fromMbox && contains(message.bytes, "\n>From "));
    if (!rewrite) {
        return email(message.bytes, fileID, position);
    }
    const std::string text = message.text();
    return email(std::string_view(text), fileID, position);
}

std::optional<Evidence> email(std::string_view text, const SharedText& fileID, std::int64_t position) {
    std::string storage;
    const Split message = split(text, storage);
    const std::string* dateValue = header(message.headers, "date");
    // The date is checked before any decoding, so a message without a readable date costs little
    // and gives none.
    if (dateValue == nullptr) {
        return std::nullopt;
    }
    const std::optional<Date> date = emailDate(*dateValue);
    if (!date) {
        return std::nullopt;
    }
    const auto decoded = [&](const char* name) {
        const std::string* value = header(message.headers, name);
        return value != nullptr ? decodeHeader(*value) : std::string();
    };
    Evidence item;
    item.kind = ItemKind::email;
    item.date = *date;
    item.dateIsEstimated = false;
    item.sender = decoded("from");
    // The message itself is level 0 of the nesting.
    item.text = textOf(message.headers, message.body, 0);
    item.fileID = fileID;
    item.position = position;
    const std::string to = decoded("to");
    const std::string subject = decoded("subject");
    std::string heading = "From: " + item.sender;
    if (!to.empty()) {
        heading += "\nTo: " + to;
    }
    // The subject line is always present in the heading, while the recipient line is left out when
    // empty.
    heading += "\nSubject: " + (subject.empty() ? std::string("(no subject)") : subject);
    item.heading = std::move(heading);
    return item;
}

std::optional<Date> emailDate(std::string_view value) {
    // The pattern serves the values that the quicker fixed form does not read.
    if (auto date = detail::fixedEmailDate(value)) {
        return date;
    }
    return detail::emailDateByPattern(value);
}

// Builds a uniform text from the matched parts and ignores weekday and offset: "Tue, 5 Mar 2024
// 09:07 +0100" becomes "5 Mar 2024 09:07:00", the clock time as the sender wrote it. A month
// written in full is cut to three letters, and a day that does not exist, such as 31 Feb, gives
// none.
std::optional<Date> detail::emailDateByPattern(std::string_view value) {
    static const Regex pattern(
        "(\\d{1,2})\\s+([A-Za-z]{3})[a-z]*\\s+(\\d{4})\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?");
    const auto match = pattern.firstMatch(value);
    if (!match) {
        return std::nullopt;
    }
    const Regex::Match& m = *match;
    const std::string text = m[1] + " " + m[2] + " " + m[3] + " " + m[4] + ":" + m[5] + ":" +
                             (m.has(6) ? m[6] : std::string("00"));
    return formatter("d MMM yyyy H:mm:ss").parse(text);
}

HeadersAndBody splitHeaders(std::string_view text) {
    std::string storage;
    Split parts = split(text, storage);
    // The body is copied, since it may be a view into the local storage.
    return {std::move(parts.headers), std::string(parts.body)};
}

std::string plainText(const std::map<std::string, std::string>& headers, std::string_view body) {
    return textOf(headers, body, 0);
}

} // namespace orvanta::Importer
