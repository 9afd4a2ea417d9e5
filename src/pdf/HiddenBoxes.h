// The hidden phrases, and the recognised lines of a screenshot that show one.
#pragma once

#include "model/Records.h"
#include "model/Regex.h"

#include <string_view>
#include <vector>

namespace orvanta {

// The phrases of the hidden text (one per line, trimmed of spaces and tabs, blank lines left out),
// each found anywhere in a text, ignoring case. Safe to share between threads.
class HiddenPhrases {
public:
    explicit HiddenPhrases(std::string_view hiddenText);
    bool empty() const { return phrases_.empty(); }
    // Whether the text holds one of the phrases.
    bool foundIn(std::string_view text) const;

private:
    std::vector<Regex> phrases_;
};

// The item's text boxes that contain one of the phrases; none without phrases.
std::vector<TextBox> hiddenBoxes(const Evidence& item, std::string_view hiddenText);

} // namespace orvanta
