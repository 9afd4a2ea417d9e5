// The category of a document, from the words of its first page and its file name.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::Scanner {

// One of "Travel", "Finance", "Home", "Certificate", "Document".
std::string category(std::string_view text, std::string_view fileName);

} // namespace orvanta::Scanner
