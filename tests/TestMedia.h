// Generated pictures and movies for the tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {

struct Exif {
    std::optional<std::string> dateTimeOriginal = std::nullopt; // EXIF
    std::optional<std::string> dateTime = std::nullopt;         // TIFF
    std::optional<std::string> make = std::nullopt;             // TIFF
    std::optional<std::string> userComment = std::nullopt;      // EXIF, ASCII
};

// A grey picture of that size in the format of the file's extension, with that EXIF block (written
// into the file by the EXIF library, or handed to the encoder for HEIF, which that library cannot write).
void writeImage(const std::filesystem::path& file, int width, int height, const Exif& exif = {});

struct Movie {
    int width = 128;
    int height = 16;
    double seconds = 2;
    int framesPerSecond = 10;
    // Quarter turns clockwise in which the movie is to be shown, stored as a phone stores them.
    int quarterTurns = 0;
    std::optional<std::string> creationTime = std::nullopt;          // the container's
    std::optional<std::string> quickTimeCreationDate = std::nullopt; // com.apple.quicktime.creationdate
};

// An H.264 movie in the container of the file's extension. Frame n shows n in binary: eight blocks
// side by side, the leftmost the lowest bit, white for 1 and black for 0.
void writeMovie(const std::filesystem::path& file, const Movie& movie);

// The number a written frame shows, read from a picture that is upright (turned back as needed).
int shownNumber(const std::filesystem::path& picture, int quarterTurnsBack = 0);

struct Pdf {
    // The lines of each page, separated by line feeds.
    std::vector<std::string> pages = {""};
    // The Info dictionary's creation date as PDF writes it, such as "D:20240312100000+01'00'".
    std::optional<std::string> creationDate = std::nullopt;
    std::string userPassword = "";
    std::string ownerPassword = "";
};

// A PDF document with text on its pages (none when `pages` is empty).
void writePdf(const std::filesystem::path& file, const Pdf& pdf);

} // namespace orvanta::test
