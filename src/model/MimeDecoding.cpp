#include "model/MimeDecoding.h"

#include "model/Charsets.h"
#include "model/Text.h"
#include "platform/Base64.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace orvanta::Importer {

namespace {

// Gives -1 for anything but a hex digit, which `quotedPrintable` uses to tell a real escape from a
// stray "=".
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// True when the text is nothing but white space (also when it is empty).
bool isAllWhiteSpace(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    std::int64_t i = 0;
    while (i < length) {
        UChar32 c;
        std::int32_t offset = 0;
        // U8_NEXT works with 32-bit offsets, so it gets a small window at the current place
        // instead of the whole length. Eight bytes are enough, as a UTF-8 character has at most
        // four.
        const auto window = static_cast<std::int32_t>(std::min<std::int64_t>(length - i, 8));
        U8_NEXT(s + i, offset, window, c);
        // Ill-formed bytes give a negative `c` and count as not white, so `decodeHeader` keeps
        // them.
        if (c < 0 || !(u_isUWhiteSpace(c) || c == 0x85)) {
            return false;
        }
        i += offset;
    }
    return true;
}

// The views point into the header value, which must outlive the word. For "=?utf-8?Q?a?=" start is
// 0 and end is 13, so the range covers the delimiters too.
struct EncodedWord {
    std::size_t start = 0;
    std::size_t end = 0; // after "?="
    std::string_view charset;
    char encoding = 0;
    std::string_view text;
};

// The leftmost "=?charset?B|Q?text?=" at or after `from`.
std::optional<EncodedWord> nextEncodedWord(std::string_view value, std::size_t from) {
    while (true) {
        const std::size_t start = value.find("=?", from);
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t charsetEnd = value.find('?', start + 2);
        if (charsetEnd == std::string_view::npos) {
            return std::nullopt; // no later start can match either
        }
        // Requires a non-empty charset and checks the bounds before the two characters after it
        // are read.
        if (charsetEnd > start + 2 && charsetEnd + 2 < value.size() &&
            std::string_view("BbQq").find(value[charsetEnd + 1]) != std::string_view::npos &&
            value[charsetEnd + 2] == '?') {
            const std::size_t textStart = charsetEnd + 3;
            const std::size_t textEnd = value.find('?', textStart);
            if (textEnd != std::string_view::npos && textEnd + 1 < value.size() &&
                value[textEnd + 1] == '=') {
                return EncodedWord{start, textEnd + 2, value.substr(start + 2, charsetEnd - start - 2),
                                   value[charsetEnd + 1], value.substr(textStart, textEnd - textStart)};
            }
        }
        // Moves on by one character, not past the failed candidate, since a real word may begin
        // inside it: in "=?=?utf-8?Q?a?=" the match starts at 2.
        from = start + 1;
    }
}

// None means that the word cannot be decoded, either for bad Base64 or for an unknown charset
// whose bytes are not UTF-8; `decodeHeader` then keeps the raw word.
std::optional<std::string> decodeWord(const EncodedWord& word) {
    std::string bytes;
    if (word.encoding == 'B' || word.encoding == 'b') {
        auto decoded = platform::decodeBase64(word.text);
        if (!decoded) {
            return std::nullopt;
        }
        bytes = std::move(*decoded);
    } else {
        std::string text(word.text);
        // Must come before the escapes are decoded: "_" stands for a space, while an escaped "=5F"
        // has to come out as a real underscore.
        std::replace(text.begin(), text.end(), '_', ' ');
        bytes = quotedPrintable(text);
    }
    if (auto charset = Charset::named(word.charset)) {
        return charset->decode(bytes, true);
    }
    // An unknown set: read as UTF-8 when the bytes are UTF-8.
    if (!isValidUtf8(bytes)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::string quotedPrintable(std::string_view text) {
    // Soft line breaks first, so that "=" and its digits may meet across them.
    std::string joined;
    joined.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        // A soft break is "=" directly before a line feed. Removing it first turns "=C=\n3" into
        // "=C3", which the second pass decodes to one byte.
        const std::size_t found = text.find("=\n", start);
        if (found == std::string_view::npos) {
            joined.append(text.substr(start));
            break;
        }
        joined.append(text.substr(start, found - start));
        start = found + 2;
    }
    std::string out;
    out.reserve(joined.size());
    std::size_t i = 0;
    while (i < joined.size()) {
        const std::size_t equals = joined.find('=', i);
        if (equals == std::string::npos) {
            out.append(joined, i, std::string::npos);
            break;
        }
        out.append(joined, i, equals - i);
        // Both digits must be there, so "=4" at the end of the text stays as it is.
        if (equals + 2 < joined.size()) {
            const int high = hexValue(joined[equals + 1]);
            const int low = hexValue(joined[equals + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i = equals + 3;
                continue;
            }
        }
        // Keeps a stray "=" and goes on right after it, so that "==41" becomes "=A".
        out += '=';
        i = equals + 1;
    }
    return out;
}

std::string decodeHeader(std::string_view value) {
    std::string out;
    std::size_t position = 0;
    bool afterWord = false;
    while (auto word = nextEncodedWord(value, position)) {
        const std::string_view between = value.substr(position, word->start - position);
        // White space between two encoded words is dropped, so a text split over several words
        // joins up: "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab". Before the first word or beside
        // plain text it is kept.
        if (!(afterWord && isAllWhiteSpace(between))) {
            out.append(between);
        }
        if (auto decoded = decodeWord(*word)) {
            out += *decoded;
        } else {
            out.append(value.substr(word->start, word->end - word->start));
        }
        position = word->end;
        afterWord = true;
    }
    out.append(value.substr(position));
    return out;
}

} // namespace orvanta::Importer
