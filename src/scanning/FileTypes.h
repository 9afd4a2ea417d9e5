// The extension sets of the scan (lower case, without the dot).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace orvanta::Scanner {

// Files read before all others: "zip", "txt", "csv", "json", "html".
const std::set<std::string, std::less<>>& chatTypes();
// Photos and screenshots, and the attachments shown as pictures.
const std::set<std::string, std::less<>>& imageTypes();
const std::set<std::string, std::less<>>& videoTypes();

// The path's extension, lower-cased, without the dot; empty when there is none.
std::string extensionOf(const std::filesystem::path& path);

} // namespace orvanta::Scanner
