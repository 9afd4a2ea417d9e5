/*
 * Converts UTF-8 to ICU's UTF-16, runs a matcher and turns the results back into UTF-8. Regex
 * compiles once and makes a new matcher for each search, whereas ReusableMatcher keeps one matcher
 * and its text, so took() and group() answer for the latest search. ICU reports failures through a
 * status: compiling a pattern or creating a matcher throws on it, while a search that fails counts
 * as finding nothing more.
 */
#include "model/Regex.h"

#include "model/Text.h"

#include <stdexcept>

namespace orvanta {

Regex::Regex(std::string_view pattern, std::uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    pattern_.reset(icu::RegexPattern::compile(toUnicode(pattern), flags, parseError, status));
    if (U_FAILURE(status)) {
        throw std::invalid_argument("bad regular expression: " + std::string(pattern));
    }
}

// The static empty string lets a reference be returned for an index out of range or a group that
// took no part. has() tells these from a group that matched empty text.
const std::string& Regex::Match::operator[](std::size_t index) const {
    static const std::string empty;
    return has(index) ? *groups[index] : empty;
}

// The matcher refers to the text without copying it, so the caller must keep the string alive as
// long as the matcher.
std::unique_ptr<icu::RegexMatcher> Regex::matcher(const icu::UnicodeString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(text, status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("regular expression matcher failed");
    }
    return m;
}

Regex::Match Regex::capture(icu::RegexMatcher& m) {
    UErrorCode status = U_ZERO_ERROR;
    Match match;
    // groupCount() leaves out group 0, so a pattern with two groups gives three entries.
    const std::int32_t count = m.groupCount();
    match.groups.reserve(static_cast<std::size_t>(count) + 1);
    for (std::int32_t g = 0; g <= count; ++g) {
        const std::int32_t start = m.start(g, status);
        if (U_FAILURE(status) || start < 0) {
            // Cleared because ICU calls do nothing once the status holds an error, which would
            // lose the groups after this one.
            status = U_ZERO_ERROR;
            match.groups.emplace_back(std::nullopt);
            continue;
        }
        match.groups.emplace_back(toUtf8(m.group(g, status)));
    }
    match.start = m.start(status);
    match.end = m.end(status);
    return match;
}

bool Regex::contains(std::string_view text) const {
    return contains(toUnicode(text));
}

bool Regex::contains(const icu::UnicodeString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    auto m = matcher(text);
    return m->find(status) && U_SUCCESS(status);
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    return firstMatch(toUnicode(text));
}

std::optional<Regex::Match> Regex::firstMatch(const icu::UnicodeString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    auto m = matcher(text);
    if (!m->find(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    return capture(*m);
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
    return allMatches(toUnicode(text));
}

std::vector<Regex::Match> Regex::allMatches(const icu::UnicodeString& text) const {
    std::vector<Match> matches;
    UErrorCode status = U_ZERO_ERROR;
    auto m = matcher(text);
    // Each find() goes on from the end of the previous match, and ICU steps past an empty match,
    // so the loop ends.
    while (m->find(status) && U_SUCCESS(status)) {
        matches.push_back(capture(*m));
    }
    return matches;
}

// The compiled pattern still belongs to the Regex, which must outlive this matcher.
ReusableMatcher::ReusableMatcher(const Regex& regex) {
    UErrorCode status = U_ZERO_ERROR;
    matcher_.reset(regex.pattern_->matcher(status));
    if (U_FAILURE(status) || !matcher_) {
        throw std::runtime_error("regular expression matcher failed");
    }
}

bool ReusableMatcher::find(std::string_view text) {
    // Kept in a member because the matcher refers to it and group() cuts its result from it after
    // this call has returned.
    text_ = toUnicode(text);
    matcher_->reset(text_);
    UErrorCode status = U_ZERO_ERROR;
    return matcher_->find(status) && U_SUCCESS(status);
}

bool ReusableMatcher::matches(std::string_view text) {
    text_ = toUnicode(text);
    matcher_->reset(text_);
    UErrorCode status = U_ZERO_ERROR;
    return matcher_->matches(status) && U_SUCCESS(status);
}

bool ReusableMatcher::took(std::int32_t index) const {
    UErrorCode status = U_ZERO_ERROR;
    return matcher_->start(index, status) >= 0 && U_SUCCESS(status);
}

std::string ReusableMatcher::group(std::int32_t index) const {
    UErrorCode status = U_ZERO_ERROR;
    // Offsets count UTF-16 units of text_; the start is -1 for a group that took no part.
    const std::int32_t start = matcher_->start(index, status);
    const std::int32_t end = matcher_->end(index, status);
    if (U_FAILURE(status) || start < 0) {
        return {};
    }
    std::string out;
    text_.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

// ICU reads "$1" in the replacement as a group and a backslash as an escape, so a caller's plain
// text must contain neither.
std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    const icu::UnicodeString unicode = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    auto m = matcher(unicode);
    icu::UnicodeString result = m->replaceAll(toUnicode(replacement), status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    return toUtf8(result);
}

} // namespace orvanta
