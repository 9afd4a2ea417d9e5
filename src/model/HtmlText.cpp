#include "model/HtmlText.h"

#include "model/Text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace orvanta {

namespace {

// Finds '>' at or after `from`, remembering the last answer so that a run of unclosed '<' stays linear.
class NextClose {
public:
    explicit NextClose(std::string_view text) : text_(text) {}
    // Positions must not decrease from call to call, because the kept answer says nothing about a
    // '>' before the place where its search began. With a '>' at 9, calls for 2 and 5 share one
    // search, and a call for 10 starts another.
    std::size_t from(std::size_t position) {
        if (known_ == std::string_view::npos || known_ < position) {
            if (exhausted_) {
                return std::string_view::npos;
            }
            known_ = text_.find('>', position);
            // After one search without a hit, no later position can have one, so the rest of the
            // text is not read again.
            exhausted_ = known_ == std::string_view::npos;
        }
        return known_;
    }

private:
    std::string_view text_;
    std::size_t known_ = std::string_view::npos;
    bool exhausted_ = false;
};

// "<br[^>]*>|</p>|</div>", ignoring case, to a line feed.
std::string breaksToLineFeeds(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    NextClose close(html);
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t open = html.find('<', i);
        if (open == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, open - i));
        if (startsWithIgnoringAsciiCase(html.substr(open), "<br")) {
            const std::size_t end = close.from(open + 3);
            if (end != std::string_view::npos) {
                out += '\n';
                i = end + 1;
                continue;
            }
        } else if (startsWithIgnoringAsciiCase(html.substr(open), "</p>")) {
            out += '\n';
            i = open + 4;
            continue;
        } else if (startsWithIgnoringAsciiCase(html.substr(open), "</div>")) {
            out += '\n';
            i = open + 6;
            continue;
        }
        out += '<';
        i = open + 1;
    }
    return out;
}

// Every "<[^>]+>" removed.
std::string withoutTags(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    NextClose close(html);
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t open = html.find('<', i);
        if (open == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, open - i));
        const std::size_t end = close.from(open + 1);
        // At least one character must stand between the brackets, so "<>" stays. The tag runs to
        // the first '>' even across another '<': "<a <b>x" gives "x".
        if (end != std::string_view::npos && end > open + 1) {
            i = end + 1;
            continue;
        }
        out += '<';
        i = open + 1;
    }
    return out;
}

void appendCodePoint(std::string& out, std::uint32_t c) {
    char buffer[4];
    std::int32_t length = 0;
    UBool error = false;
    // Writes one to four bytes and moves `length` on; a value that has no UTF-8 form sets `error`,
    // and then nothing is appended.
    U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), length, 4, static_cast<UChar32>(c), error);
    if (!error) {
        out.append(buffer, static_cast<std::size_t>(length));
    }
}

// A numeric reference "&#123;" or "&#x7B;" at `at`: its code point and length, when it names a scalar value.
std::optional<std::pair<std::uint32_t, std::size_t>> numericReference(std::string_view text, std::size_t at) {
    // The caller has already seen "&#", so the hex mark or the first digit is two characters on.
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) {
        ++i;
    }
    const std::size_t digitsStart = i;
    std::uint64_t value = 0;
    while (i < text.size()) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            break;
        }
        // The cap keeps a long run of digits from overflowing. It lies just above the last code
        // point and a capped value stays capped, so the range test below still rejects it.
        value =
            std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit), 0x110000);
        ++i;
    }
    // A digit and the closing ';' are both required: "&#x;" and "&#65" without its semicolon are
    // left as written.
    if (i == digitsStart || i >= text.size() || text[i] != ';') {
        return std::nullopt;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    // The length runs from '&' through ';': "&#x7B;" gives 7 * 16 + 11 = 123 and length 6.
    return std::pair{static_cast<std::uint32_t>(value), i + 1 - at};
}

// Output is not read again, so "&amp;lt;" becomes "&lt;" and not "<". Names must match in exact
// case, semicolon included.
std::string decodeReferences(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 6> named{{
        {"&nbsp;", ' '},
        {"&amp;", '&'},
        {"&lt;", '<'},
        {"&gt;", '>'},
        {"&quot;", '"'},
        {"&apos;", '\''},
    }};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        i = amp + 1;
        bool decoded = false;
        for (const auto& [entity, character] : named) {
            if (text.substr(amp, entity.size()) == entity) {
                out += character;
                i = amp + entity.size();
                decoded = true;
                break;
            }
        }
        if (!decoded && amp + 1 < text.size() && text[amp + 1] == '#') {
            if (auto reference = numericReference(text, amp)) {
                appendCodePoint(out, reference->first);
                i = amp + reference->second;
                decoded = true;
            }
        }
        if (!decoded) {
            out += '&';
        }
    }
    return out;
}

} // namespace

// The order matters. Tag removal first would delete the breaks before they became line feeds, and
// decoding earlier would turn "&lt;b&gt;" into a tag and lose it, where now it comes out as "<b>".
std::string htmlToText(std::string_view html) {
    return decodeReferences(withoutTags(breaksToLineFeeds(html)));
}

} // namespace orvanta
