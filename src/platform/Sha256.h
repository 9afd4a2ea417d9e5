// SHA-256 fingerprints.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::platform {

// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace orvanta::platform
