// Hiding the phrases the user lists.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::Importer {

// Every phrase of the rules (one per line) replaced by "[REDACTED]", longest first, ignoring case.
std::string redact(std::string_view text, std::string_view rules);

} // namespace orvanta::Importer
