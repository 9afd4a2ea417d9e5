// Dates of loose files: in a file's name, in a document's text, from the file's own time.
#pragma once

#include "model/Records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace orvanta::Scanner {

// A date in the file's name, else its modification time as wall-clock time of this machine (the
// present when it has none).
Date fallbackDate(const std::filesystem::path& file);
// The same with the modification time known (nanoseconds since 1970).
Date fallbackDate(const std::filesystem::path& file, std::optional<std::int64_t> modifiedNanoseconds);

// The first date written in the text that names a year (from its first 4000 characters), as
// wall-clock time of this machine; none when there is none.
std::optional<Date> firstDate(std::string_view text);

// The date and time written in a file name, such as IMG_20240301_182205.jpg; none when the first
// candidate in the name is no real date.
std::optional<Date> dateInName(std::string_view name);

// An instant as the wall-clock time of the system's current zone at that instant.
Date inCurrentZone(Date instant);

} // namespace orvanta::Scanner
