// Quoted-printable and the encoded words of header values.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::Importer {

// Quoted-printable to bytes.
std::string quotedPrintable(std::string_view text);

// A header value with its encoded words decoded.
std::string decodeHeader(std::string_view value);

} // namespace orvanta::Importer
