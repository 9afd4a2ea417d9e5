// The exact forms of the timestamp patterns that chat exports write, read without a formatter.
#pragma once

#include "model/Records.h"

#include <optional>
#include <string_view>

namespace orvanta::Importer::detail {

// The common exact forms of the pattern lists: a cleaned text is either answered with the date that the
// patterns give, or left to them (none).
std::optional<Date> fixedFormDate(std::string_view cleaned, DateOrder order);

// The usual forms of an e-mail's Date header ("Tue, 4 Mar 2025 19:30:00 +0100", seconds optional):
// answered with the date that the header pattern and its formatter give, or left to them (none).
std::optional<Date> fixedEmailDate(std::string_view value);

} // namespace orvanta::Importer::detail
