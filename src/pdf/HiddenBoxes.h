// The recognised lines of a screenshot that show a hidden phrase.
#pragma once

#include "model/Records.h"

#include <string_view>
#include <vector>

namespace orvanta {

// The item's text boxes that contain one of the phrases (one per line of the hidden text, trimmed of
// spaces and tabs), ignoring case; none without phrases.
std::vector<TextBox> hiddenBoxes(const Evidence& item, std::string_view hiddenText);

} // namespace orvanta
