// The items of an e-mail file.
#pragma once

#include "model/Records.h"

#include <string_view>
#include <vector>

namespace orvanta::Scanner {

// The dated messages of an e-mail file, numbered by their place among all its messages.
std::vector<Evidence> emailItems(std::string_view text, const FileRecord& file);

} // namespace orvanta::Scanner
