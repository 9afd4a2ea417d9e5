// Properties of an image file's first image: camera dates, camera maker, user comment, pixel size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

struct ImageProperties {
    // EXIF DateTimeOriginal, when it is text (the camera form "yyyy:MM:dd HH:mm:ss").
    std::optional<std::string> dateTimeOriginal;
    // TIFF DateTime, when it is text.
    std::optional<std::string> dateTime;
    // TIFF Make: present whenever the entry is, whatever its type.
    std::optional<std::string> make;
    // EXIF UserComment as text, without its character-set prefix.
    std::optional<std::string> userComment;
    // Pixel size of the first image; none when no reader could tell it.
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;

    bool operator==(const ImageProperties&) const = default;
};

// None when the bytes are no image the image library can open. Never throws; the file is only read.
std::optional<ImageProperties> readImageProperties(const std::filesystem::path& file);
std::optional<ImageProperties> readImageProperties(std::string_view bytes);

// The dates, camera maker and user comment of the properties as an EXIF block: the TIFF structure,
// little-endian, as a PNG eXIf chunk holds it (a JPEG segment puts "Exif\0\0" before it); empty when
// there is none of them. Pixel sizes are not written. Throws std::runtime_error.
std::string exifBlock(const ImageProperties& properties);

} // namespace orvanta::platform
