// What the scan reads of a picture: its capture date and whether it is a screenshot.
#pragma once

#include "model/Records.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvanta::Scanner {

struct ImageInfo {
    // The capture date as a floating time; none when the image carries no readable date.
    std::optional<Date> date;
    bool isScreenshot = false;
    bool operator==(const ImageInfo&) const = default;
};

// None when the file cannot be opened as an image. The pixels are never decoded.
std::optional<ImageInfo> imageInfo(const std::filesystem::path& file);
// The same from the file's bytes, read already.
std::optional<ImageInfo> imageInfo(const std::filesystem::path& file, std::string_view bytes);

} // namespace orvanta::Scanner
