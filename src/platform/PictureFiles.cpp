/*
 * Turns a drawn bitmap into JPEG or PNG bytes and splices an EXIF block into the finished file.
 * Both formats share the same path: the bitmap's words become packed RGB, libvips encodes them
 * without metadata, and the block goes in at a fixed offset near the start. An empty block leaves
 * the encoded bytes as they are, while a failure in either the encoding or the block gives no file
 * at all.
 */
#include "platform/PictureFiles.h"

#include "platform/Bitmap.h"
#include "platform/Vips.h"

#include <vips/vips8>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace orvanta::platform {

namespace {

// libvips holds resolution in pixels per millimetre; 72 per inch is about 2.83.
constexpr double kPixelsPerMillimetre = 72 / 25.4;

// The bitmap's pixels as rows of red, green and blue bytes.
std::vector<unsigned char> rgb(const Bitmap& bitmap) {
    const int width = bitmap.width();
    const int height = bitmap.height();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    const unsigned char* data = bitmap.data();
    unsigned char* out = pixels.data();
    for (int row = 0; row < height; ++row) {
        // Rows start a stride apart, which may exceed width * 4. Each pixel is read as one 32-bit
        // value, so the shifts do not depend on byte order: 0xFF102030 gives 10, 20, 30, and the
        // top byte is dropped.
        const auto* words = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) *
                                                                              bitmap.stride());
        for (int column = 0; column < width; ++column) {
            const std::uint32_t word = words[column];
            *out++ = static_cast<unsigned char>(word >> 16);
            *out++ = static_cast<unsigned char>(word >> 8);
            *out++ = static_cast<unsigned char>(word);
        }
    }
    return pixels;
}

template <typename Save> std::optional<std::string> encoded(const Bitmap& bitmap, Save save) {
    try {
        startVips();
        // libvips wraps this buffer without copying it, so it must live until save() has returned.
        const std::vector<unsigned char> pixels = rgb(bitmap);
        const vips::VImage image =
            vips::VImage::new_from_memory(const_cast<unsigned char*>(pixels.data()), pixels.size(),
                                          bitmap.width(), bitmap.height(), 3, VIPS_FORMAT_UCHAR)
                .copy(vips::VImage::option()
                          ->set("interpretation", VIPS_INTERPRETATION_sRGB)
                          ->set("xres", kPixelsPerMillimetre)
                          ->set("yres", kPixelsPerMillimetre));
        VipsBlob* blob = save(image);
        std::size_t length = 0;
        const void* data = vips_blob_get(blob, &length);
        std::string bytes(static_cast<const char*>(data), length);
        // The blob belongs to the caller of the save operation; it is released once its bytes are
        // in the string.
        vips_area_unref(VIPS_AREA(blob));
        return bytes;
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

// Appends the lowest `size` bytes of the value, highest first: 0x1234 with size 2 gives 12 then
// 34.
void appendBigEndian(std::string& bytes, std::uint32_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

// None means the block could not be built; an empty string means there is nothing to embed.
// Callers treat the two differently.
std::optional<std::string> exifOf(const ImageProperties& exif) {
    try {
        return exifBlock(exif);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> jpegFile(const Bitmap& bitmap, double quality, const ImageProperties& exif) {
    // The encoder's scale starts at 1, so quality 0 becomes 1; 0.8 becomes 80.
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    auto bytes = encoded(bitmap, [q](const vips::VImage& image) {
        return image.jpegsave_buffer(vips::VImage::option()->set("Q", q)->set("strip", true));
    });
    const std::optional<std::string> block = exifOf(exif);
    if (!bytes || !block) {
        return std::nullopt;
    }
    if (block->empty()) {
        return bytes;
    }
    // An APP1 segment right after the start of image, where readers look for it first.
    const std::string payload = std::string("Exif\0\0", 6) + *block;
    // The segment's 16-bit length counts its own two bytes, so the payload can hold at most 65533.
    // A block of 100 bytes makes a payload of 106 and a length of 108.
    if (bytes->size() < 2 || payload.size() + 2 > 0xFFFF) {
        return std::nullopt;
    }
    std::string segment = "\xFF\xE1";
    appendBigEndian(segment, static_cast<std::uint32_t>(payload.size() + 2), 2);
    segment += payload;
    bytes->insert(2, segment);
    return bytes;
}

std::optional<std::string> pngFile(const Bitmap& bitmap, const ImageProperties& exif) {
    auto bytes = encoded(bitmap, [](const vips::VImage& image) {
        return image.pngsave_buffer(vips::VImage::option()->set("strip", true));
    });
    const std::optional<std::string> block = exifOf(exif);
    if (!bytes || !block) {
        return std::nullopt;
    }
    if (block->empty()) {
        return bytes;
    }
    // The signature (8 bytes) and the header chunk (25 bytes) come first; eXIf follows before the pixels.
    constexpr std::size_t kAfterHeader = 8 + 25;
    // The first chunk's type follows the signature (8) and the chunk length (4), hence offset 12.
    // Inserting at 33 is right only if that chunk is the header.
    if (bytes->size() < kAfterHeader || bytes->compare(12, 4, "IHDR") != 0) {
        return std::nullopt;
    }
    std::string chunk;
    appendBigEndian(chunk, static_cast<std::uint32_t>(block->size()), 4);
    // The chunk's checksum covers type and data but not the length, and the length counts the data
    // alone, so type and data are joined here first.
    const std::string typed = "eXIf" + *block;
    chunk += typed;
    appendBigEndian(chunk,
                    static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()),
                                                     static_cast<uInt>(typed.size()))),
                    4);
    bytes->insert(kAfterHeader, chunk);
    return bytes;
}

} // namespace orvanta::platform
