#include "scanning/VideoInfo.h"

#include "model/Dates.h"
#include "model/Text.h"
#include "platform/ConfinedFolder.h"
#include "platform/TemporaryFolder.h"
#include "platform/VideoFile.h"
#include "scanning/LooseFileDates.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvanta::Scanner {

namespace {

std::string frameName(std::string_view sha256) {
    return std::string(sha256.substr(0, 16)) + ".png";
}

// Writes the frame through a handle on the private temporary folder, never by a path that a link could
// redirect, readable by the user alone; a frame that another scan put there meanwhile stays.
void writeFrame(platform::VideoFile& video, double seconds, std::string_view sha256) {
    const auto png = video.framePng(seconds, 1600);
    if (!png) {
        return;
    }
    const platform::ConfinedFolder temporary(platform::temporaryFolder());
    const platform::ConfinedFolder frames(temporary, "frames");
    auto file = frames.create(0600);
    file.write(*png);
    frames.putNew(file, frames.place(frameName(sha256)));
}

} // namespace

std::filesystem::path framesFolder() {
    return platform::temporaryFolder() / "frames";
}

std::filesystem::path framePath(std::string_view sha256) {
    return framesFolder() / frameName(sha256);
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
    try {
        const std::filesystem::path frame = framePath(sha256);
        std::error_code error;
        if (!std::filesystem::exists(frame, error)) {
            writeFrame(*video, std::min(info.duration / 2, 1.0), sha256);
        }
        if (std::filesystem::exists(frame, error)) {
            info.frame = frame;
        }
    } catch (const std::filesystem::filesystem_error&) {
        // No private folder, or it cannot be written: no frame.
    }
    return info;
}

} // namespace orvanta::Scanner
