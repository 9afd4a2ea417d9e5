// JPEG and PNG files of drawn pictures, with EXIF properties (libvips).
#pragma once

#include "platform/ImageProperties.h"

#include <optional>
#include <string>

namespace orvanta::platform {

class Bitmap;

// Baseline JPEG bytes at the quality (0 to 1); the properties' EXIF block (exifBlock) leads the file
// when there is one. None when the picture cannot be encoded.
std::optional<std::string> jpegFile(const Bitmap& bitmap, double quality, const ImageProperties& exif = {});

// 8-bit RGB PNG bytes at 72 pixels per inch, with the properties' EXIF block in the standard eXIf chunk
// when there is one. None when the picture cannot be encoded.
std::optional<std::string> pngFile(const Bitmap& bitmap, const ImageProperties& exif = {});

} // namespace orvanta::platform
