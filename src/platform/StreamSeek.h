// The seek callback of FFmpeg's custom byte streams, shared by the movie reader and writer.
#pragma once

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace orvanta::platform {

// Where a seek by `offset` from `whence` lands in a stream of `size` bytes now at `position`; the size
// itself for FFmpeg's size question; an error for a place before the start, or past `limit`.
inline std::int64_t seekTarget(std::int64_t position, std::int64_t size, std::int64_t limit, std::int64_t offset,
                               int whence) {
    std::int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = position + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    return target < 0 || target > limit ? AVERROR(EINVAL) : target;
}

} // namespace orvanta::platform
