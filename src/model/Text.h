// UTF-8 text helpers shared by the readers.
#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// The text without the UTF-8 byte-order mark that some exports begin with.
std::string_view withoutByteOrderMark(std::string_view text);

// Invalid UTF-8 sequences become U+FFFD, as a lossy decoder does.
std::string repairUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// Trims Unicode white space and newlines from both ends.
std::string trimmed(std::string_view text);
std::string_view trimmedView(std::string_view text);
void trimInPlace(std::string& text);
// Trims spaces and tabs (horizontal white space) only.
std::string trimmedHorizontal(std::string_view text);

// The byte length of the newline character (LF, VT, FF, CR, NEL, LS, PS) that begins at `offset`; 0
// when none does.
std::size_t newlineLength(std::string_view text, std::size_t offset);
// Splits at every newline character, each on its own: CR LF leaves an empty piece between them.
std::vector<std::string> splitLines(std::string_view text);

// ASCII letters in lower case; every other byte as it is.
inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text begins with the prefix (given in lower case), ignoring the case of ASCII letters.
inline bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (asciiLower(text[i]) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

// Number of user-perceived characters.
std::size_t graphemeCount(std::string_view text);
// The first `count` user-perceived characters (the whole text when it is shorter).
std::string graphemePrefix(std::string_view text, std::size_t count);

// Whether the ASCII character at `offset` is a user-perceived character on its own, not joined to a
// prepended mark before it or to combining marks after it.
bool isLoneCharacter(std::string_view text, std::size_t offset);

// Replaces every occurrence of `from` by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

std::string lowercased(std::string_view text);

} // namespace orvanta
