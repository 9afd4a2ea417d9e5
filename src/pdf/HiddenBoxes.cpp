#include "pdf/HiddenBoxes.h"

#include "model/Regex.h"
#include "model/Text.h"

#include <string>

namespace orvanta {

std::vector<TextBox> hiddenBoxes(const Evidence& item, std::string_view hiddenText) {
    std::vector<Regex> phrases;
    for (const std::string& line : splitLines(hiddenText)) {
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
                break;
            }
        }
    }
    return hidden;
}

} // namespace orvanta
