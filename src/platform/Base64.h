// Base64 decoding through OpenSSL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

// Strict decoding: only the 64 letters of the alphabet, padded with "=" to a multiple of four
// characters; white space or any other character gives none.
std::optional<std::string> decodeBase64(std::string_view text);

} // namespace orvanta::platform
