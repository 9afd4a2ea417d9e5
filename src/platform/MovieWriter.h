// QuickTime movies of H.264 video made in memory from drawn frames (FFmpeg with libx264).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

class Bitmap;

class MovieWriter {
public:
    // width × height pixels (even numbers), shown at framesPerSecond; the text is the movie's QuickTime
    // creation date, kept as written. Throws std::runtime_error with FFmpeg's message when the container
    // cannot be made.
    MovieWriter(int width, int height, int framesPerSecond, std::string_view creationDate);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Opens the encoder and begins the movie. False when that fails; error() then holds FFmpeg's
    // message, empty when it gave none (no H.264 encoder).
    bool start();
    const std::string& error() const;

    // The frame shown from index / framesPerSecond seconds for one frame's time; it has the movie's
    // size. False when it could not be encoded.
    bool add(const Bitmap& frame, std::int64_t index);

    // Ends the movie and gives its bytes; none when that fails.
    std::optional<std::string> finish();

private:
    struct Movie;
    std::unique_ptr<Movie> movie_;
};

} // namespace orvanta::platform
