// The exact forms of the timestamp patterns that chat exports write, read without a formatter.
#pragma once

#include "model/Records.h"

#include <optional>
#include <string_view>

namespace orvanta::Importer::detail {

// The common exact forms of the pattern lists: a cleaned text is either answered with the date that the
// patterns give, or left to them (none).
std::optional<Date> fixedFormDate(std::string_view cleaned, DateOrder order);

} // namespace orvanta::Importer::detail
