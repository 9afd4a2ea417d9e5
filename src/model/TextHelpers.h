// Phrase hiding and the short text of a duration.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::Importer {

// Every phrase of the rules (one per line) replaced by "[REDACTED]", longest first, ignoring case.
std::string redact(std::string_view text, std::string_view rules);

// "45 s", "2 min 5 s", "1 h 2 min".
std::string duration(double seconds);

} // namespace orvanta::Importer
