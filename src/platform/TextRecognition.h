// On-device text recognition: the lines of text in a picture, each with its box.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::platform {

// One recognised line and its box, as fractions of the picture with the origin at its lower-left corner.
struct RecognisedLine {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const RecognisedLine&) const = default;
};

// One recognition engine (English, neural line recogniser, dictionary correction on). An engine
// is used by one thread at a time; keep one per thread. Recognition runs on the calling thread
// only: the engine's own worker threads are switched off.
class TextRecognizer {
public:
    // Throws std::runtime_error when the engine or its language data cannot be loaded.
    TextRecognizer();
    ~TextRecognizer();
    TextRecognizer(TextRecognizer&&) noexcept;
    TextRecognizer& operator=(TextRecognizer&&) noexcept;

    // One box per recognised line, in the engine's reading order, as fractions of the (upright)
    // picture with the origin at its lower-left corner. None when the file is no readable picture,
    // is too large to be read (recognitionScale), or recognition fails.
    std::optional<std::vector<RecognisedLine>> recognize(const std::filesystem::path& image);
    // The same for an 8-bit grey picture whose rows are `stride` bytes apart.
    std::optional<std::vector<RecognisedLine>> recognize(const unsigned char* pixels, int width, int height,
                                                  int stride);

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

// How much a picture of the given stored size is made smaller before recognition (1 for most); none
// for a picture too large to be read at all.
std::optional<double> recognitionScale(int width, int height);

} // namespace orvanta::platform
