/*
 * Reads an image's camera metadata and pixel size with two libraries in turn, and builds an EXIF
 * block from the same properties. Bytes go to Exiv2 first, and its answer is final only when it
 * includes a pixel size. Otherwise libvips must be able to open the image; it then supplies the
 * size, and its EXIF blob is decoded when Exiv2 found no EXIF entries. Failures thrown by either
 * library while reading become an empty result, while a failed encoding is thrown on to the
 * caller.
 */
#include "platform/ImageProperties.h"

#include "platform/MappedFile.h"
#include "platform/PngChunks.h"
#include "platform/Vips.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <vips/vips8>

#include <mutex>
#include <stdexcept>

namespace orvanta::platform {
namespace {

// Both entry points that use Exiv2 call this first. Threads arriving during the first call wait in
// call_once until the setup is complete.
void startExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP toolkit must be set up once before images are read on several threads.
        Exiv2::XmpParser::initialize();
        // The level is global to the process, so this mutes Exiv2's messages for its other users
        // too.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// An entry of another type counts as absent, because toString would turn numbers into text that
// looks like a value.
std::optional<std::string> text(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end() || found->typeId() != Exiv2::asciiString) {
        return std::nullopt;
    }
    return found->toString();
}

std::optional<std::string> anyValue(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end()) {
        return std::nullopt;
    }
    return found->toString();
}

// Exiv2 normally holds this entry as a CommentValue, whose comment() leaves out the character-set
// code; a plain ASCII entry is taken as it is, and other types count as absent.
std::optional<std::string> comment(const Exiv2::ExifData& exif) {
    const auto found = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    if (found == exif.end()) {
        return std::nullopt;
    }
    std::string value;
    if (const auto* commentValue = dynamic_cast<const Exiv2::CommentValue*>(&found->value())) {
        value = commentValue->comment();
    } else if (found->typeId() == Exiv2::asciiString) {
        value = found->toString();
    } else {
        return std::nullopt;
    }
    // The field may be padded with NULs: "Hi" followed by three NULs becomes "Hi". A value of NULs
    // alone ends as an empty string, which is still present rather than none.
    while (!value.empty() && value.back() == '\0') {
        value.pop_back();
    }
    return value;
}

void takeExif(const Exiv2::ExifData& exif, ImageProperties& properties) {
    properties.dateTimeOriginal = text(exif, "Exif.Photo.DateTimeOriginal");
    properties.dateTime = text(exif, "Exif.Image.DateTime");
    properties.make = anyValue(exif, "Exif.Image.Make");
    properties.userComment = comment(exif);
}

// An EXIF block as image containers carry it: an optional "Exif\0\0" header, then the TIFF structure.
void decodeExifBlock(const unsigned char* data, std::size_t size, ImageProperties& properties) {
    std::size_t start = std::string::npos;
    // Offsets inside a TIFF structure count from its byte-order mark, so decoding must start
    // exactly there. With the six-byte header the mark is found at i = 6, without it at i = 0.
    // Writing the bound as i + 4 <= size keeps blocks shorter than four bytes from wrapping
    // around.
    for (std::size_t i = 0; i + 4 <= size && i <= 16; ++i) {
        if ((data[i] == 'I' && data[i + 1] == 'I' && data[i + 2] == 0x2a && data[i + 3] == 0) ||
            (data[i] == 'M' && data[i + 1] == 'M' && data[i + 2] == 0 && data[i + 3] == 0x2a)) {
            start = i;
            break;
        }
    }
    // The decoder takes a 32-bit length, so a larger block is skipped rather than cut by the cast
    // below.
    if (start == std::string::npos || size - start > 0xffffffffu) {
        return;
    }
    // A block that fails to decode leaves the properties unfilled, and the caller still reports
    // the pixel size.
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, data + start, static_cast<std::uint32_t>(size - start));
        takeExif(exif, properties);
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
}

struct Exiv2Result {
    ImageProperties properties;
    // True when there was any EXIF entry, even if none of the four fields read here was among
    // them.
    bool hasExif = false;
};

// The picture formats Exiv2 reads here. Its movie readers stay out: they are no images, and a
// crafted file can keep them busy for a long time.
bool readsPicture(int type) {
    switch (type) {
    case Exiv2::ImageType::jpeg:
    case Exiv2::ImageType::png:
    case Exiv2::ImageType::gif:
    case Exiv2::ImageType::tiff:
    case Exiv2::ImageType::webp:
    case Exiv2::ImageType::bmp:
    case Exiv2::ImageType::jp2:
        return true;
    default:
        return false;
    }
}

std::optional<Exiv2Result> readWithExiv2(std::string_view bytes) {
    startExiv2();
    try {
        const auto* data = reinterpret_cast<const Exiv2::byte*>(bytes.data());
        const auto size = static_cast<long>(bytes.size());
        // The type is checked before open, so no reader is created for a format outside the list.
        if (!readsPicture(Exiv2::ImageFactory::getType(data, size))) {
            return std::nullopt;
        }
        auto image = Exiv2::ImageFactory::open(data, size);
        if (!image.get()) {
            return std::nullopt;
        }
        image->readMetadata();
        Exiv2Result result;
        takeExif(image->exifData(), result.properties);
        result.hasExif = !image->exifData().empty();
        // Width and height are set together or not at all, which lets readImageProperties test the
        // width alone.
        if (image->pixelWidth() > 0 && image->pixelHeight() > 0) {
            result.properties.pixelWidth = image->pixelWidth();
            result.properties.pixelHeight = image->pixelHeight();
        }
        return result;
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

struct VipsHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string exif;
};

// libvips reads the header only; sequential access also keeps the load out of its operation cache,
// which must not outlive the bytes.
std::optional<VipsHeader> readWithVips(std::string_view bytes) {
    // This check comes before libvips sees the bytes; when it fails, the image counts as
    // unreadable.
    if (!pngChunksFit(bytes)) {
        return std::nullopt;
    }
    try {
        startVips();
        vips::VImage image = vips::VImage::new_from_buffer(
            bytes.data(), bytes.size(), "", vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        VipsHeader header{image.width(), image.height(), {}};
        if (image.get_typeof(VIPS_META_EXIF_NAME) != 0) {
            std::size_t length = 0;
            const void* data = image.get_blob(VIPS_META_EXIF_NAME, &length);
            // The blob belongs to the image, which is gone after the return, so its bytes are
            // copied.
            header.exif.assign(static_cast<const char*>(data), length);
        }
        return header;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

std::optional<ImageProperties> readImageProperties(std::string_view bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    auto fromExiv2 = readWithExiv2(bytes);
    if (fromExiv2 && fromExiv2->properties.pixelWidth) {
        return fromExiv2->properties;
    }
    // Without a pixel size from the EXIF library, the image is what the image library can open: a start
    // marker and a cut header are no picture.
    const auto fromVips = readWithVips(bytes);
    if (!fromVips) {
        return std::nullopt;
    }
    ImageProperties properties;
    if (fromExiv2 && fromExiv2->hasExif) {
        properties = fromExiv2->properties;
    } else {
        decodeExifBlock(reinterpret_cast<const unsigned char*>(fromVips->exif.data()), fromVips->exif.size(),
                        properties);
    }
    // Any size from Exiv2 would have returned earlier, so these fields are still empty here.
    properties.pixelWidth = fromVips->width;
    properties.pixelHeight = fromVips->height;
    return properties;
}

std::string exifBlock(const ImageProperties& properties) {
    startExiv2();
    try {
        Exiv2::ExifData exif;
        if (properties.make) {
            exif["Exif.Image.Make"] = *properties.make;
        }
        if (properties.dateTime) {
            exif["Exif.Image.DateTime"] = *properties.dateTime;
        }
        if (properties.dateTimeOriginal) {
            exif["Exif.Photo.DateTimeOriginal"] = *properties.dateTimeOriginal;
        }
        if (properties.userComment) {
            // Exiv2 parses the "charset=Ascii " prefix and stores it as the field's character-set
            // code, so reading the block back gives the comment without it.
            exif["Exif.Photo.UserComment"] = "charset=Ascii " + *properties.userComment;
        }
        if (exif.empty()) {
            return {};
        }
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        return std::string(blob.begin(), blob.end());
    } catch (const Exiv2::AnyError& error) {
        throw std::runtime_error(error.what());
    }
}

std::optional<ImageProperties> readImageProperties(const std::filesystem::path& file) {
    const auto mapped = MappedFile::open(file);
    if (!mapped) {
        return std::nullopt;
    }
    // The mapping stays open until the call returns; the result owns its strings and needs no
    // mapped bytes afterwards.
    return readImageProperties(mapped->bytes());
}

} // namespace orvanta::platform
