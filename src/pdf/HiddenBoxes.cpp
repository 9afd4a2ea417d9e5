/*
 * Turns the hidden text into one pattern per line and uses the patterns to pick out the text boxes
 * of an item that have to be covered.
 */
#include "pdf/HiddenBoxes.h"

#include "model/Text.h"

#include <algorithm>
#include <string>

namespace orvanta {

HiddenPhrases::HiddenPhrases(std::string_view hiddenText) {
    for (const std::string& line : splitLines(hiddenText)) {
        const std::string phrase = trimmedHorizontal(line);
        if (!phrase.empty()) {
            // The literal flag makes characters such as "." or "(" stand for themselves instead of
            // acting as pattern syntax.
            phrases_.emplace_back(phrase, UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE);
        }
    }
}

bool HiddenPhrases::foundIn(std::string_view text) const {
    return std::any_of(phrases_.begin(), phrases_.end(),
                       [text](const Regex& phrase) { return phrase.contains(text); });
}

std::vector<TextBox> hiddenBoxes(const Evidence& item, std::string_view hiddenText) {
    std::vector<TextBox> hidden;
    const HiddenPhrases phrases(hiddenText);
    if (phrases.empty()) {
        return hidden;
    }
    for (const TextBox& box : item.textBoxes) {
        // A match takes the whole box, also when it falls inside a word: the phrase "Ann" picks a
        // box reading "Planning".
        if (phrases.foundIn(box.text)) {
            hidden.push_back(box);
        }
    }
    return hidden;
}

} // namespace orvanta
