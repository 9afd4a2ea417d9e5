// A video file read through the FFmpeg libraries: its length, its streams, its creation date and one
// still frame.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvanta::platform {

// The creation-date item of a video: the text as written, and the instant it denotes.
struct VideoCreationDate {
    // QuickTime's "com.apple.quicktime.creationdate", as written (wall-clock time and offset);
    // none for the container's own creation time, which is an instant only.
    std::optional<std::string> text;
    // Seconds since 1970-01-01 UTC; none when the text names no offset.
    std::optional<double> unixSeconds;
    bool operator==(const VideoCreationDate&) const = default;
};

class VideoFile {
public:
    // None when the file cannot be read as a movie (QuickTime, MPEG-4, 3GPP or AVI container).
    // The file is only read; the movie may refer to no other file.
    static std::optional<VideoFile> open(const std::filesystem::path& file);

    VideoFile(VideoFile&&) noexcept;
    VideoFile& operator=(VideoFile&&) noexcept;
    ~VideoFile();

    // Seconds; not finite when the container does not tell.
    double duration() const;
    // At least one video stream (a cover picture does not count).
    bool hasVideo() const;
    // QuickTime's creation date when the movie has one, else the container's creation time.
    std::optional<VideoCreationDate> creationDate() const;

    // The frame shown at `seconds` as PNG bytes, turned as the stream says it is shown and scaled to
    // fit maxSide × maxSide pixels (never enlarged); none when there is no such frame.
    std::optional<std::string> framePng(double seconds, int maxSide);

private:
    struct Movie;
    explicit VideoFile(std::unique_ptr<Movie> movie);
    std::unique_ptr<Movie> movie_;
};

} // namespace orvanta::platform
