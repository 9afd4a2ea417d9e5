// Generated pictures and movies for the tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvanta::test {

// An empty folder of its own for one test, below the temporary folder.
std::filesystem::path scratchFolder(const std::string& name);

struct Exif {
    std::optional<std::string> dateTimeOriginal = std::nullopt; // EXIF
    std::optional<std::string> dateTime = std::nullopt;         // TIFF
    std::optional<std::string> make = std::nullopt;             // TIFF
    std::optional<std::string> userComment = std::nullopt;      // EXIF, ASCII
};

// A grey picture of that size in the format of the file's extension, with that EXIF block (written
// into the file by the EXIF library, or handed to the encoder for HEIF, which that library cannot write).
void writeImage(const std::filesystem::path& file, int width, int height, const Exif& exif = {});

} // namespace orvanta::test
