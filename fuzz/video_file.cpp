// A movie from arbitrary bytes: its length, streams, creation date and one still frame.
#include "platform/VideoFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The scratch folder of the fuzz run.
    const std::filesystem::path input = "video-input.mov";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (auto video = orvanta::platform::VideoFile::open(input)) {
        video->creationDate();
        if (video->hasVideo() && std::isfinite(video->duration())) {
            video->framePng(std::min(video->duration() / 2, 1.0), 64);
        }
    }
    return 0;
}
