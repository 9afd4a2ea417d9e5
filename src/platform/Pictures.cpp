/*
 * Decodes image files with libvips into in-memory RGB pictures, and blacks out or encodes such
 * pictures. A file passes the PNG chunk check and any pixel limit before its pixels are decoded;
 * thumbnailSize() applies the same checks but works out the result from the header. Decoded pixels
 * are shared and never changed, so blacking out works on a new buffer. Failures libvips reports
 * become an empty result, and its error buffer is cleared so that messages do not pile up.
 */
#include "platform/Pictures.h"

#include "platform/PngChunks.h"
#include "platform/Vips.h"

#include <vips/vips8>

#include <algorithm>
#include <cmath>

namespace orvanta::platform {

// Whoever builds one must pass an image already rendered to memory with three 8-bit bands: pixel()
// computes addresses from that layout without checking it.
struct Picture::Pixels {
    vips::VImage image; // in memory
};

int Picture::width() const {
    return pixels_->image.width();
}

int Picture::height() const {
    return pixels_->image.height();
}

const unsigned char* Picture::pixel(int x, int y) const {
    // Rows follow each other without padding. In a picture 100 wide, (5, 2) lies at (2 * 100 + 5)
    // * 3 = 615 bytes. Coordinates are not checked, and the pointer lasts only while some Picture
    // shares these pixels.
    const auto* data = static_cast<const unsigned char*>(pixels_->image.data());
    return data +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)) *
               3;
}

namespace {

// Colours of an embedded profile made sRGB, transparency laid on white, three 8-bit bands.
vips::VImage normalised(vips::VImage image) {
    // The profile comes first, since it describes the colour values as stored; converting to sRGB
    // before it would make it wrong for them.
    if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        try {
            image = image.icc_transform("srgb", vips::VImage::option()->set("embedded", true));
        } catch (const vips::VError&) {
            // A profile that does not load leaves the colours as they are.
            vips_error_clear();
        }
    }
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (image.has_alpha()) {
        // Runs after the conversion to sRGB, where 255 is white; the single value serves all
        // bands.
        image = image.flatten(vips::VImage::option()->set("background", std::vector<double>{255}));
    }
    if (image.format() != VIPS_FORMAT_UCHAR) {
        image = image.cast(VIPS_FORMAT_UCHAR);
    }
    if (image.bands() > 3) {
        image = image.extract_band(0, vips::VImage::option()->set("n", 3));
    }
    return image;
}

// The whole way from the file to the picture, not yet run: libvips reads only the header until the
// pixels are asked for.
vips::VImage thumbnailPipeline(const std::filesystem::path& file, int maxPixels) {
    startVips();
    // The one bound is given as both width and height, so the longer side is limited whichever it
    // is.
    return normalised(vips::VImage::thumbnail(
        file.c_str(), maxPixels,
        vips::VImage::option()->set("height", maxPixels)->set("size", VIPS_SIZE_DOWN)));
}

// The file's header, loaded without its pixels.
vips::VImage header(const std::filesystem::path& file) {
    startVips();
    return vips::VImage::new_from_file(file.c_str(),
                                       vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
}

bool tooLarge(const vips::VImage& image, std::int64_t maxPixels) {
    // Widened before multiplying: 50000 × 50000 is 2.5 billion, beyond a 32-bit int. An image of
    // exactly maxPixels passes.
    return static_cast<std::int64_t>(image.width()) * image.height() > maxPixels;
}

} // namespace

std::optional<Picture> thumbnail(const std::filesystem::path& file, int maxPixels,
                                 std::int64_t maxSourcePixels) {
    try {
        if (!pngChunksFit(file)) {
            return std::nullopt;
        }
        // Without a limit the header is not opened separately, which saves a second load of the
        // file.
        if (maxSourcePixels != kAnyPixelCount && tooLarge(header(file), maxSourcePixels)) {
            return std::nullopt;
        }
        // The pipeline runs here, so damaged pixels throw inside this try block and not later,
        // when the picture is read.
        vips::VImage image = thumbnailPipeline(file, maxPixels).copy_memory();
        if (image.bands() != 3) {
            return std::nullopt;
        }
        return Picture(std::make_shared<const Picture::Pixels>(Picture::Pixels{image}));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<PixelSize> thumbnailSize(const std::filesystem::path& file, int maxPixels,
                                       std::int64_t maxSourcePixels) {
    try {
        if (!pngChunksFit(file)) {
            return std::nullopt;
        }
        // Only the header: building the thumbnail's own pipeline costs milliseconds, and one that turns
        // the picture upright decodes it at once.
        const vips::VImage image = header(file);
        if (tooLarge(image, maxSourcePixels)) {
            return std::nullopt;
        }
        int width = image.width();
        int height = image.height();
        // The header gives the size as stored, but the thumbnail is upright. Stored as 4000 × 3000
        // with a quarter turn, the picture counts as 3000 × 4000; a bound of 1000 then gives scale
        // 0.25 and 750 × 1000.
        if (vips_image_get_orientation_swap(image.get_image())) {
            std::swap(width, height);
        }
        // Scaled down to the bound on the longer side, the other side rounded as libvips rounds it.
        if (std::max(width, height) > maxPixels) {
            const double scale = static_cast<double>(maxPixels) / std::max(width, height);
            if (width >= height) {
                // A very flat picture keeps one row: 5000 × 2 bounded to 1000 would round 0.4 down
                // to 0.
                height = std::max(1, static_cast<int>(std::lround(height * scale)));
                width = maxPixels;
            } else {
                width = std::max(1, static_cast<int>(std::lround(width * scale)));
                height = maxPixels;
            }
        }
        return PixelSize{width, height};
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<Picture> pictureOf(int width, int height, std::string_view rgb) {
    // The sign tests come first, as a negative size would turn into a huge unsigned one in the
    // product.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        return std::nullopt;
    }
    try {
        startVips();
        // Copies the bytes, so the caller's view may end after the call. This C function reports
        // failure by null, not by an exception.
        VipsImage* copied =
            vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
        if (!copied) {
            vips_error_clear();
            return std::nullopt;
        }
        const vips::VImage image =
            vips::VImage(copied)
                .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                .copy_memory();
        return Picture(std::make_shared<const Picture::Pixels>(Picture::Pixels{image}));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<Picture> blackedOut(const Picture& picture, const std::vector<PixelRect>& rects) {
    try {
        // Drawing edits an image in place, and copy_memory() of an image in memory is that image: render
        // a copy of it into a new buffer.
        vips::VImage image = picture.pixels().image.copy().copy_memory();
        const double width = image.width();
        const double height = image.height();
        for (const PixelRect& rect : rects) {
            // Edges round outwards: x 10.4 with width 5.2 covers columns 10 to 15. Rows are
            // flipped from the lower-left origin: in a picture 100 high, y 20 with height 10
            // covers rows 70 to 79.
            const double left = std::clamp(std::floor(rect.x), 0.0, width);
            const double right = std::clamp(std::ceil(rect.x + rect.width), 0.0, width);
            // Top-down rows of the image.
            const double top = std::clamp(std::floor(height - (rect.y + rect.height)), 0.0, height);
            const double bottom = std::clamp(std::ceil(height - rect.y), 0.0, height);
            // A rectangle wholly outside is clamped to nothing and skipped. Clamping before the
            // casts also keeps large finite coordinates within int range.
            if (right > left && bottom > top) {
                image.draw_rect({0, 0, 0}, static_cast<int>(left), static_cast<int>(top),
                                static_cast<int>(right - left), static_cast<int>(bottom - top),
                                vips::VImage::option()->set("fill", true));
            }
        }
        // Reached only when every rectangle has been drawn; an error on one gives no picture,
        // never a partly covered one.
        return Picture(std::make_shared<const Picture::Pixels>(Picture::Pixels{image}));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<std::string> jpeg(const Picture& picture, double quality) {
    try {
        // Maps 0.85 to 85 and keeps the result within the encoder's 1 to 100.
        const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
        VipsBlob* blob =
            picture.pixels().image.jpegsave_buffer(vips::VImage::option()->set("Q", q)->set("strip", true));
        std::size_t length = 0;
        const void* data = vips_blob_get(blob, &length);
        std::string bytes(static_cast<const char*>(data), length);
        // The string holds its own copy by now, so the encoder's buffer can be released.
        vips_area_unref(VIPS_AREA(blob));
        return bytes;
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace orvanta::platform
