// Image properties (EXIF, TIFF, pixel size) from arbitrary bytes.
#include "platform/ImageProperties.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads image properties from the raw input and traps on a negative pixel width; finding no
// properties, or no width, is an accepted result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto properties =
        orvanta::platform::readImageProperties(std::string_view(reinterpret_cast<const char*>(data), size));
    if (properties && properties->pixelWidth && *properties->pixelWidth < 0) {
        __builtin_trap();
    }
    return 0;
}
