// The short text of a duration.
#pragma once

#include <string>

namespace orvanta::Importer {

// "45 s", "2 min 5 s", "1 h 2 min".
std::string duration(double seconds);

} // namespace orvanta::Importer
