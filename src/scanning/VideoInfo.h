// What the scan reads of a video: its creation date, its length and a preview frame.
#pragma once

#include "model/Records.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvanta::Scanner {

struct VideoInfo {
    // The creation date as a floating time; none when the video carries none.
    std::optional<Date> date;
    double duration = 0;
    // The preview frame (PNG); none when no frame file exists.
    std::optional<std::filesystem::path> frame;
    bool operator==(const VideoInfo&) const = default;
};

// None when the file cannot be read as a video. Writes the preview frame into framesFolder() once per
// fingerprint.
std::optional<VideoInfo> videoInfo(const std::filesystem::path& file, std::string_view sha256);

// The folder of preview frames in the private temporary folder (files of mode 0600), and the frame file
// of a fingerprint in it. Both throw std::filesystem::filesystem_error when no private folder can be had.
std::filesystem::path framesFolder();
std::filesystem::path framePath(std::string_view sha256);

} // namespace orvanta::Scanner
