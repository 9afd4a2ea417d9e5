/*
 * Sorts files by extension: extensionOf reduces a path to the lower-case form without a dot in
 * which the three sets are written, so its result can be looked up in them directly.
 */
#include "scanning/FileTypes.h"

#include "model/Text.h"

#include <algorithm>

namespace orvanta::Scanner {

const std::set<std::string, std::less<>>& chatTypes() {
    static const std::set<std::string, std::less<>> types{"zip", "txt", "csv", "json", "html"};
    return types;
}

const std::set<std::string, std::less<>>& imageTypes() {
    static const std::set<std::string, std::less<>> types{"jpg", "jpeg", "heic", "heif", "png",
                                                          "gif", "tif",  "tiff", "webp"};
    return types;
}

const std::set<std::string, std::less<>>& videoTypes() {
    static const std::set<std::string, std::less<>> types{"mov", "mp4", "m4v", "3gp", "avi"};
    return types;
}

std::string extensionOf(const std::filesystem::path& path) {
    const std::string extension = path.filename().extension().string();
    // Covers both a name without an extension and one that ends in a dot, whose extension is the
    // dot alone; ".profile" counts as having none.
    if (extension.size() <= 1) {
        return {};
    }
    std::string rest = extension.substr(1);
    // ASCII in lower case without a trip through Unicode.
    if (std::all_of(rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::transform(rest.begin(), rest.end(), rest.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return rest;
    }
    // Reached when a byte lies outside ASCII, where changing single bytes could not lower the
    // letter.
    return lowercased(rest);
}

} // namespace orvanta::Scanner
