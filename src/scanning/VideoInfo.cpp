#include "scanning/VideoInfo.h"

#include "model/Dates.h"
#include "model/Text.h"
#include "platform/VideoFile.h"
#include "scanning/LooseFileDates.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvanta::Scanner {

std::filesystem::path framesFolder() {
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        temporary = "/tmp";
    }
    return temporary / "Orvanta" / "frames";
}

std::filesystem::path framePath(std::string_view sha256) {
    return framesFolder() / (std::string(sha256.substr(0, 16)) + ".png");
}

std::optional<VideoInfo> videoInfo(const std::filesystem::path& file, std::string_view sha256) {
    auto video = platform::VideoFile::open(file);
    if (!video || !std::isfinite(video->duration()) || !video->hasVideo()) {
        return std::nullopt;
    }
    VideoInfo info;
    info.duration = video->duration();

    // The written wall-clock time first (its offset cut off), else the instant in this machine's zone.
    if (const auto created = video->creationDate()) {
        if (created->text) {
            info.date = Importer::date(graphemePrefix(*created->text, 19), DateOrder::dayFirst);
        }
        if (!info.date && created->unixSeconds) {
            info.date = inCurrentZone(dateFromUnix(*created->unixSeconds));
        }
    }

    // The fingerprint names the content: a frame once written is never written again.
    const std::filesystem::path frame = framePath(sha256);
    std::error_code error;
    if (!std::filesystem::exists(frame, error)) {
        std::filesystem::create_directories(frame.parent_path(), error);
        video->writeFrame(std::min(info.duration / 2, 1.0), 1600, frame);
    }
    if (std::filesystem::exists(frame, error)) {
        info.frame = frame;
    }
    return info;
}

} // namespace orvanta::Scanner
