// Decoding, blacking out and JPEG encoding of pictures (libvips).
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::platform {

// A decoded picture in memory: upright, 8-bit sRGB, three bands, no alpha.
class Picture {
public:
    int width() const;
    int height() const;
    // The three bytes of the pixel at (x, y), counted from the top-left corner.
    const unsigned char* pixel(int x, int y) const;

    struct Pixels;
    explicit Picture(std::shared_ptr<const Pixels> pixels) : pixels_(std::move(pixels)) {}
    const Pixels& pixels() const { return *pixels_; }

private:
    std::shared_ptr<const Pixels> pixels_;
};

// The first image of the file, shrunk while loading where the format allows, turned upright by its
// orientation and scaled down (never up) to at most maxPixels on its longer side; transparency is laid
// on white. None when the file cannot be decoded, or when its header gives it more than maxSourcePixels
// pixels (decoding it would take too long). JPEG, PNG, HEIC and HEIF, WebP, TIFF and GIF load.
constexpr std::int64_t kAnyPixelCount = std::numeric_limits<std::int64_t>::max();
// Pictures of more pixels are taken as pictures that do not decode: decoding one takes half a minute.
constexpr std::int64_t kMostSourcePixels = 200'000'000;
std::optional<Picture> thumbnail(const std::filesystem::path& file, int maxPixels,
                                 std::int64_t maxSourcePixels = kAnyPixelCount);

// The size thumbnail() is to give for the file, from its header alone; none when the file does not
// open as a picture. Pixels that turn out damaged, a file changed meanwhile or a loader that shrinks
// otherwise can still give another thumbnail or none: callers compare.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};
std::optional<PixelSize> thumbnailSize(const std::filesystem::path& file, int maxPixels,
                                       std::int64_t maxSourcePixels = kAnyPixelCount);

// A picture of width × height pixels of three bytes each (red, green, blue), row by row from the top.
// None when the bytes do not hold that many pixels.
std::optional<Picture> pictureOf(int width, int height, std::string_view rgb);

// A rectangle in pixels with its origin at the picture's lower-left corner.
struct PixelRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A copy with every rectangle filled with opaque black; a pixel that a rectangle touches is covered
// whole; rectangles are clipped by the picture's edges. None when that fails.
std::optional<Picture> blackedOut(const Picture& picture, const std::vector<PixelRect>& rects);

// Baseline JPEG bytes at the quality (0 to 1), without any metadata of the original. None on failure.
std::optional<std::string> jpeg(const Picture& picture, double quality);

} // namespace orvanta::platform
