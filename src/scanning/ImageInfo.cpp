/*
 * Turns the properties read from a picture into its capture date and a screenshot mark. Both
 * imageInfo overloads go through infoOf and differ in where the properties come from, the file or
 * bytes already in memory. The screenshot test also needs the path, for the file's name and
 * extension.
 */
#include "scanning/ImageInfo.h"

#include "model/Dates.h"
#include "model/Text.h"
#include "platform/ImageProperties.h"

#include <algorithm>
#include <array>

namespace orvanta::Scanner {
namespace {

// Searched for in a lower-cased name, so an entry with a capital letter would never match.
constexpr std::array<std::string_view, 7> kScreenshotWords{
    "screenshot", "screen shot", "截屏", "屏幕快照", "截图", "bildschirmfoto", "capture d",
};

// The name and the user comment decide for a file of any type; the shape is a last resort for PNG
// files that name no maker.
bool isScreenshot(const std::filesystem::path& file, const platform::ImageProperties& properties) {
    const std::string name = lowercased(file.filename().string());
    for (std::string_view word : kScreenshotWords) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    if (properties.userComment == "Screenshot") {
        return true;
    }
    if (lowercased(file.extension().string()) != ".png" || properties.make) {
        return false;
    }
    // A phone screen is tall; a camera picture says who made it.
    const double width = static_cast<double>(properties.pixelWidth.value_or(0));
    const double height = static_cast<double>(properties.pixelHeight.value_or(0));
    // 1170 × 2532 gives 2.16 and passes, 1080 × 1920 gives 1.78 and does not. The divisor is at
    // least 1, so a missing width does not divide by zero.
    return height > width && height / std::max(width, 1.0) > 1.9;
}

} // namespace

namespace {

std::optional<ImageInfo> infoOf(const std::filesystem::path& file,
                                const std::optional<platform::ImageProperties>& properties) {
    if (!properties) {
        return std::nullopt;
    }
    ImageInfo info;
    // The EXIF date wins even when it does not read; the TIFF date stands in only for a missing one.
    if (properties->dateTimeOriginal) {
        info.date = Importer::date(*properties->dateTimeOriginal, DateOrder::dayFirst);
    } else if (properties->dateTime) {
        info.date = Importer::date(*properties->dateTime, DateOrder::dayFirst);
    }
    info.isScreenshot = isScreenshot(file, *properties);
    return info;
}

} // namespace

std::optional<ImageInfo> imageInfo(const std::filesystem::path& file) {
    return infoOf(file, platform::readImageProperties(file));
}

std::optional<ImageInfo> imageInfo(const std::filesystem::path& file, std::string_view bytes) {
    return infoOf(file, platform::readImageProperties(bytes));
}

} // namespace orvanta::Scanner
