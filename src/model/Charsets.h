// Character sets named in messages, decoded through ICU converters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

class Charset {
public:
    // UTF-8 (and US-ASCII, its subset) and ISO-8859-1 are decoded without a converter.
    enum class Kind { utf8, latin1, other };

    // The set a label names, looked up in ICU's table of names only; none for an unknown label.
    static std::optional<Charset> named(std::string_view label);

    Kind kind() const { return kind_; }

    // The bytes as UTF-8 text. Strict: none when some bytes do not convert; otherwise each
    // sequence that does not convert becomes U+FFFD.
    std::optional<std::string> decode(std::string_view bytes, bool strict) const;

private:
    Charset(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    Kind kind_;
    std::string name_; // ICU's converter name
};

// Each byte as the code point of its value.
std::string latin1ToUtf8(std::string_view bytes);

} // namespace orvanta
