// A small wrapper over ICU regular expressions, on UTF-8 text.
#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// A compiled ICU pattern; safe to share between threads (each call makes its own matcher).
class Regex {
public:
    explicit Regex(std::string_view pattern, std::uint32_t flags = 0);

    struct Match {
        // Group 0 is the whole match; a group that took no part is none.
        std::vector<std::optional<std::string>> groups;
        std::int32_t start = 0; // UTF-16 offsets into the searched text
        std::int32_t end = 0;
        const std::string& operator[](std::size_t index) const;
        bool has(std::size_t index) const { return index < groups.size() && groups[index].has_value(); }
    };

    bool contains(std::string_view text) const;
    bool contains(const icu::UnicodeString& text) const;
    std::optional<Match> firstMatch(std::string_view text) const;
    std::optional<Match> firstMatch(const icu::UnicodeString& text) const;
    std::vector<Match> allMatches(std::string_view text) const;
    std::vector<Match> allMatches(const icu::UnicodeString& text) const;
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    friend class ReusableMatcher;
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& text) const;
    static Match capture(icu::RegexMatcher& matcher);
    std::unique_ptr<icu::RegexPattern> pattern_;
};

// One matcher of a pattern for many texts on one thread (keep it thread_local, never share it).
// The groups of a match stay readable until the next search.
class ReusableMatcher {
public:
    explicit ReusableMatcher(const Regex& regex);

    // A match anywhere in the text (the pattern's anchors decide where).
    bool find(std::string_view text);
    // A match of the whole text.
    bool matches(std::string_view text);
    // Whether group `index` took part in the last match.
    bool took(std::int32_t index) const;
    // The text of group `index` of the last match; empty when it took no part.
    std::string group(std::int32_t index) const;

private:
    std::unique_ptr<icu::RegexMatcher> matcher_;
    icu::UnicodeString text_;
};

} // namespace orvanta
