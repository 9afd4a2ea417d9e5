// Dates of loose files (photos, screenshots, videos, documents) and the screenshot test.
#pragma once

#include "model/Records.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::Scanner {

struct ImageInfo {
    // The capture date as a floating time; none when the image carries no readable date.
    std::optional<Date> date;
    bool isScreenshot = false;
    bool operator==(const ImageInfo&) const = default;
};

struct VideoInfo {
    // The creation date as a floating time; none when the video carries none.
    std::optional<Date> date;
    double duration = 0;
    // The preview frame (PNG); none when no frame file exists.
    std::optional<std::filesystem::path> frame;
    bool operator==(const VideoInfo&) const = default;
};

// None when the file cannot be opened as an image. The pixels are never decoded.
std::optional<ImageInfo> imageInfo(const std::filesystem::path& file);

// None when the file cannot be read as a video. Writes the preview frame into framesFolder() once per
// fingerprint.
std::optional<VideoInfo> videoInfo(const std::filesystem::path& file, std::string_view sha256);

// The temporary folder of preview frames, and the frame file of a fingerprint in it.
std::filesystem::path framesFolder();
std::filesystem::path framePath(std::string_view sha256);

// A date in the file's name, else its modification time as wall-clock time of this machine.
Date fallbackDate(const std::filesystem::path& file);

// The first date written in the text that names a year (from its first 4000 characters), as
// wall-clock time of this machine; none when there is none.
std::optional<Date> firstDate(std::string_view text);

// The date and time written in a file name, such as IMG_20240301_182205.jpg; none when the first
// candidate in the name is no real date.
std::optional<Date> dateInName(std::string_view name);

// An instant as the wall-clock time of the system's current zone at that instant.
Date inCurrentZone(Date instant);

} // namespace orvanta::Scanner
