/*
 * Turns the rules into literal patterns and runs them over the text one after another, each on the
 * result of the one before. The patterns are kept per thread and rebuilt when the rules text
 * differs from the last.
 */
#include "model/Redaction.h"

#include "model/Regex.h"
#include "model/Text.h"

#include <algorithm>
#include <vector>

namespace orvanta::Importer {

namespace {

struct CompiledRules {
    bool valid = false;
    std::string rules;
    std::vector<Regex> phrases;
};

std::vector<Regex> compileRules(std::string_view rules) {
    struct Phrase {
        std::string text;
        std::size_t length;
    };
    std::vector<Phrase> phrases;
    for (const std::string& line : splitLines(rules)) {
        std::string phrase = trimmedHorizontal(line);
        if (!phrase.empty()) {
            const std::size_t length = graphemeCount(phrase);
            phrases.push_back({std::move(phrase), length});
        }
    }
    // With "Ann" before "Ann Lee", the text "Ann Lee" would become "[REDACTED] Lee". Phrases of
    // equal length keep their listed order.
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const Phrase& a, const Phrase& b) { return a.length > b.length; });
    std::vector<Regex> compiled;
    compiled.reserve(phrases.size());
    for (const Phrase& phrase : phrases) {
        // Literal, so the dot in a phrase such as "a.b" matches only a dot.
        compiled.emplace_back(phrase.text, UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE);
    }
    return compiled;
}

} // namespace

std::string redact(std::string_view text, std::string_view rules) {
    // The same rules come with every item of an export: compile them once per thread.
    thread_local CompiledRules cache;
    if (!cache.valid || cache.rules != rules) {
        // Compiled first: if this throws, the cache still pairs the old rules with their own
        // phrases.
        cache.phrases = compileRules(rules);
        cache.rules = std::string(rules);
        cache.valid = true;
    }
    std::string result(text);
    for (const Regex& phrase : cache.phrases) {
        result = phrase.replaceAll(result, "[REDACTED]");
    }
    return result;
}

} // namespace orvanta::Importer
