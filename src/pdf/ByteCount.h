// File sizes as people read them: decimal units, as a file manager shows them.
#pragma once

#include <cstdint>
#include <string>

namespace orvanta {

// "Zero KB", "1 byte", "12 bytes", "845 KB", "1.2 MB", "3.46 GB": units of 1000, no decimals for
// kilobytes, one for megabytes, two from gigabytes on, trailing zeros dropped, halves to even; a value
// that rounds up to 1000 of a unit is shown in the next unit.
std::string fileByteCount(std::int64_t bytes);

} // namespace orvanta
