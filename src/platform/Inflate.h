// Raw DEFLATE decoding (RFC 1951: no zlib header or trailer).
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace orvanta::platform {

// Decodes into the buffer until it is full, the stream ends or the stream is damaged. Returns the
// number of bytes delivered; 0 when the stream is damaged.
std::size_t inflateRaw(std::string_view input, char* output, std::size_t capacity);

// Decodes at most `limit` bytes, handing them to `sink` in pieces of at most `chunk` bytes. Returns
// the number of bytes delivered; the count stops growing where the stream ends or is damaged.
std::size_t inflateRaw(std::string_view input, std::size_t limit,
                       const std::function<void(std::string_view)>& sink, std::size_t chunk = 1 << 20);

} // namespace orvanta::platform
