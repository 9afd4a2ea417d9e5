/*
 * Selects the text boxes that contain any non-blank line of the hidden-text setting, matched
 * literally and ignoring case.
 */
#include "pdf/Layout.h"

#include "model/Text.h"

namespace orvanta {

std::vector<TextBox> Layout::hiddenBoxes(const Evidence& item) const {
    std::vector<Regex> phrases;
    for (const std::string& line : splitLines(s.hiddenText)) {
        const std::string phrase = trimmedHorizontal(line);
        if (!phrase.empty()) {
            phrases.emplace_back(phrase, UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE);
        }
    }
    std::vector<TextBox> hidden;
    if (phrases.empty()) {
        return hidden;
    }
    for (const TextBox& box : item.textBoxes) {
        for (const Regex& phrase : phrases) {
            if (phrase.contains(box.text)) {
                hidden.push_back(box);
                // One match is enough: without the break, a box holding two phrases would be
                // listed and counted twice.
                break;
            }
        }
    }
    return hidden;
}

} // namespace orvanta
