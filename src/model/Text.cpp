/*
 * Works on UTF-8 text: checks and repairs it, trims it, splits it into lines, counts and cuts it
 * by user-perceived characters, replaces parts and lowercases. Checking, repairing and trimming
 * decode the bytes in place with ICU's U8_ macros, which report a malformed sequence as a negative
 * code point. Character breaking and lowercasing first convert to ICU's UTF-16 strings through
 * toUnicode(). The break iterator is kept once per thread and shared by the functions that need
 * it.
 */
#include "model/Text.h"

#include "platform/Jobs.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace orvanta {

// The length is narrowed to 32 bits, so a text must stay below 2^31 bytes. Malformed sequences
// come out as U+FFFD instead of failing.
icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

namespace {

bool isValidUtf8Run(std::string_view bytes) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int64_t>(bytes.size());
    std::int64_t i = 0;
    while (i < length) {
        // Runs of ASCII eight bytes at a time.
        std::uint64_t word;
        // Non-ASCII bytes have their top bit set, so a zero result under the mask proves all eight
        // are ASCII. memcpy reads the word without requiring s + i to be aligned.
        while (i + 8 <= length && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080ULL) == 0)) {
            i += 8;
        }
        // A text of 16 ASCII bytes leaves the inner loop with i at 16, and s[16] must not be read.
        if (i >= length) {
            break;
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        // U8_NEXT works on 32-bit lengths; walk in windows.
        std::int32_t offset = 0;
        // A character takes at most 4 bytes, so a window of 8 never cuts one; only the real end of
        // the text can, and that counts as malformed.
        const std::int32_t window = static_cast<std::int32_t>(std::min<std::int64_t>(length - i, 8));
        U8_NEXT(s + i, offset, window, c);
        if (c < 0) {
            return false;
        }
        i += offset;
    }
    return true;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    // A long text in stretches on all workers, each cut before a byte that begins a character, so that
    // no sequence is cut in two.
    constexpr std::size_t kStretch = std::size_t{8} << 20;
    // Below 16 MiB the check runs as a single stretch on the calling thread.
    if (bytes.size() < 2 * kStretch) {
        return isValidUtf8Run(bytes);
    }
    std::vector<std::size_t> bounds{0};
    for (std::size_t at = kStretch; at < bytes.size(); at += kStretch) {
        // Bytes of the form 10xxxxxx continue a character. A cut at 8388608 that hits the second
        // byte of a three-byte character moves on to 8388610. The limit of 4 steps is enough for
        // valid text, which has at most 3 such bytes in a row, and stops a long run of them from
        // being walked to its end.
        while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80 &&
               at - bounds.back() < kStretch + 4) {
            ++at;
        }
        bounds.push_back(at);
    }
    bounds.push_back(bytes.size());
    std::atomic<bool> valid = true;
    platform::parallelFor(bounds.size() - 1, [&](std::size_t k) {
        // Reading the flag first lets the remaining stretches return at once after one has failed.
        if (valid && !isValidUtf8Run(bytes.substr(bounds[k], bounds[k + 1] - bounds[k]))) {
            valid = false;
        }
    });
    return valid;
}

std::string repairUtf8(std::string_view bytes) {
    // Valid text is returned as an unchanged copy, so the loop below runs only when there is
    // something to replace.
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + 16);
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int64_t>(bytes.size());
    std::int64_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            out += static_cast<char>(s[i++]);
            continue;
        }
        UChar32 c;
        std::int32_t offset = 0;
        const std::int32_t window = static_cast<std::int32_t>(std::min<std::int64_t>(length - i, 8));
        U8_NEXT(s + i, offset, window, c);
        // U8_NEXT moves on by at least one byte even on a malformed sequence, so the loop always
        // advances. The bytes 61 C3 28 become "a", U+FFFD and "(": the C3 is replaced and the
        // bracket after it is kept.
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(offset)));
        }
        i += offset;
    }
    return out;
}

namespace {

bool isTrimmable(UChar32 c) {
    return u_isUWhiteSpace(c) || c == 0x85;
}

// Accepts the tab and Unicode's space separators, such as U+00A0, but no line breaks, so
// trimmedHorizontal() stops at a newline.
bool isHorizontalSpace(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Returns a view into text, so it lasts no longer than the bytes behind it. Malformed bytes end
// the trimming on their side and are kept.
template <typename Pred> std::string_view trimWith(std::string_view text, Pred pred) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !pred(c)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        // Stops at start, so a text made only of trimmable characters ends as an empty view still
        // inside the original, which trimInPlace() needs for its pointer subtraction.
        U8_PREV(s, start, previous, c);
        if (c < 0 || !pred(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

} // namespace

std::string trimmed(std::string_view text) {
    return std::string(trimWith(text, isTrimmable));
}

std::string_view trimmedView(std::string_view text) {
    return trimWith(text, isTrimmable);
}

void trimInPlace(std::string& text) {
    const std::string_view kept = trimWith(text, isTrimmable);
    const auto start = static_cast<std::size_t>(kept.data() - text.data());
    // The tail goes first, while start still counts from the old beginning. For "  ab " start is 2
    // and kept has 2 bytes: erasing from 4 leaves "  ab", and erasing the first 2 leaves "ab".
    text.erase(start + kept.size());
    text.erase(0, start);
}

std::string trimmedHorizontal(std::string_view text) {
    return std::string(trimWith(text, isHorizontalSpace));
}

// Gives the byte length of the line break at offset, or 0 if there is none; offset must lie inside
// the text. CR and LF each count as a break of their own.
std::size_t newlineLength(std::string_view text, std::size_t offset) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(offset);
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        return 1;
    }
    // C2 85 is U+0085, and E2 80 A8 and E2 80 A9 below are the line and paragraph separators
    // U+2028 and U+2029.
    if (c == 0xC2 && offset + 1 < text.size() && byte(offset + 1) == 0x85) {
        return 2;
    }
    if (c == 0xE2 && offset + 2 < text.size() && byte(offset + 1) == 0x80 &&
        (byte(offset + 2) == 0xA8 || byte(offset + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t length = newlineLength(text, i)) {
            lines.emplace_back(text.substr(start, i - start));
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // Whatever follows the last break is a line too, even when empty: "a\n" gives "a" and "", and
    // an empty text gives one empty line.
    lines.emplace_back(text.substr(start));
    return lines;
}

namespace {

icu::BreakIterator& characterIterator() {
    // The iterator holds the current text and position, so threads cannot share one. Within a
    // thread, each setText() ends the previous use.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return it;
    }();
    return *iterator;
}

} // namespace

std::size_t graphemeCount(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    icu::BreakIterator* iterator = &characterIterator();
    const icu::UnicodeString unicode = toUnicode(text);
    // The iterator refers to the string without copying it, so unicode has to outlive the loop.
    iterator->setText(unicode);
    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) {
        ++count;
    }
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    // Each character takes at least one byte: a text of at most `count` bytes is whole.
    if (text.size() <= count) {
        return std::string(text);
    }
    // Reads a growing slice, never the whole of a large text: a boundary with a whole character
    // after it stays where it is whatever follows (a cut sequence reads as at most 3 U+FFFD).
    constexpr std::size_t kLongestSlice = std::size_t{1} << 30;
    icu::BreakIterator& iterator = characterIterator();
    // Starts with 8 bytes per character but at least 4096: a count of 100 reads 4096 bytes, a
    // count of 1000 reads 8000.
    std::size_t bound = std::max<std::size_t>(count * 8, 4096);
    while (true) {
        const bool whole = bound >= text.size();
        const icu::UnicodeString unicode = toUnicode(text.substr(0, bound));
        iterator.setText(unicode);
        std::int32_t end = iterator.first();
        std::size_t taken = 0;
        for (; taken < count; ++taken) {
            const std::int32_t next = iterator.next();
            if (next == icu::BreakIterator::DONE) {
                break;
            }
            end = next;
        }
        // More than 4 units must follow the boundary: up to 3 may be U+FFFD from the cut, which
        // leaves at least 2, enough for a surrogate pair.
        if (whole || bound >= kLongestSlice || (taken == count && end + 4 < unicode.length())) {
            return toUtf8(unicode.tempSubString(0, end));
        }
        // Dividing instead of multiplying keeps the test from overflowing. For 20000 bytes the
        // bound goes from 4096 to 16384 and then to the full 20000.
        bound = bound > text.size() / 4 ? text.size() : bound * 4;
    }
}

// Tells whether the one-byte character at offset forms a user-perceived character alone, looking
// only at its neighbours and without a break iterator. CR and LF next to each other count as one
// character, so neither is alone.
bool isLoneCharacter(std::string_view text, std::size_t offset) {
    const auto c = static_cast<unsigned char>(text[offset]);
    if (c == '\r') {
        return offset + 1 >= text.size() || text[offset + 1] != '\n';
    }
    if (c == '\n') {
        return offset == 0 || text[offset - 1] != '\r';
    }
    if (c < 0x20 || c == 0x7F) {
        return true;
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    // Only non-ASCII neighbours can join an ASCII character, so plain ASCII text needs no decoding
    // here.
    if (offset > 0 && s[offset - 1] >= 0x80) {
        // The code point just before it (at most four bytes back).
        std::int32_t previous = static_cast<std::int32_t>(std::min<std::size_t>(offset, 4));
        const std::uint8_t* base = s + offset - static_cast<std::size_t>(previous);
        UChar32 before;
        U8_PREV(base, 0, previous, before);
        if (before >= 0 && u_getIntPropertyValue(before, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND) {
            return false;
        }
    }
    if (offset + 1 < text.size() && s[offset + 1] >= 0x80) {
        std::int32_t next = 0;
        const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - offset - 1, 4));
        UChar32 after;
        U8_NEXT(s + offset + 1, next, window, after);
        if (after >= 0) {
            const auto kind = u_getIntPropertyValue(after, UCHAR_GRAPHEME_CLUSTER_BREAK);
            // These classes attach to the character before them: "e" followed by CC 81, the
            // combining acute U+0301, is one character, so the "e" is not alone.
            if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) {
                return false;
            }
        }
    }
    return true;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position without moving start forward, so the loop would
    // never end.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            break;
        }
        out.append(text.substr(start, found - start));
        out.append(to);
        // Continues behind the match in the source, so inserted text is never searched again:
        // replacing "a" with "aa" ends normally.
        start = found + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    // The root locale keeps the result independent of the machine's language, such as Turkish with
    // its own rules for "I". The byte length can change: U+0130 takes 2 bytes and its lowercase
    // form 3.
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

} // namespace orvanta
