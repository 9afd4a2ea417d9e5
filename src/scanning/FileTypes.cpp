/*
 * Holds the extension sets that tell chat, picture and video files apart, and reduces a path to
 * the form they are keyed by: lower case, without the dot.
 */
#include "scanning/FileTypes.h"

#include "model/Text.h"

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

// "IMG.JPG" gives "jpg". A name with no extension, a trailing dot or only a leading one (".txt")
// gives an empty string, which is in none of the sets.
std::string extensionOf(const std::filesystem::path& path) {
    const std::string extension = path.filename().extension().string();
    return extension.size() > 1 ? lowercased(std::string_view(extension).substr(1)) : std::string();
}

} // namespace orvanta::Scanner
