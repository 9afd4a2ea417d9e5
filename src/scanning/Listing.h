// Listing of the materials folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace orvanta::Scanner {

inline constexpr std::size_t kFileLimit = 20000;

// Regular files below the folder (no symbolic link followed, hidden names left out), at most
// kFileLimit, in the file manager's order of their full paths.
// `found` is told of each file as soon as it is listed, in the order of the folders (so that work on it
// can begin before the listing ends).
std::vector<std::filesystem::path> listFiles(
    const std::filesystem::path& folder,
    const std::function<void(const std::filesystem::path&)>& found = {});

// The natural order of names, as a file manager sorts them: case-insensitive, runs of digits by value.
// Negative, 0 or positive.
int naturalCompare(std::string_view a, std::string_view b);

} // namespace orvanta::Scanner
