/*
 * Unpacks raw deflate data with zlib. RawStream holds the zlib state and a view of the input,
 * which must stay alive while the stream is used, and each fill() goes on where the last one
 * stopped. One inflateRaw() makes a single fill() into the caller's buffer; the other repeats it
 * into its own buffer and passes each piece to the sink until the limit or the end.
 */
#include "platform/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace orvanta::platform {

namespace {

// zlib counts input and output in uInt, so longer buffers are handed over in steps of at most this
// size.
constexpr std::size_t kMaxStep = std::numeric_limits<uInt>::max();

class RawStream {
public:
    explicit RawStream(std::string_view input) : rest_(input) {
        // A negative window size selects a raw stream.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~RawStream() { inflateEnd(&stream_); }
    // The internal state of zlib points back to its z_stream, so the object must not be copied.
    RawStream(const RawStream&) = delete;
    RawStream& operator=(const RawStream&) = delete;

    // The value more means that the buffer is full, not that further output is certain.
    enum class State { more, end, damaged };

    // Fills as much of the buffer as the stream gives; adds the count of bytes written to `filled`.
    State fill(char* output, std::size_t capacity, std::size_t& filled) {
        while (capacity > 0) {
            if (stream_.avail_in == 0 && !rest_.empty()) {
                const std::size_t step = std::min(rest_.size(), kMaxStep);
                stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest_.data()));
                stream_.avail_in = static_cast<uInt>(step);
                rest_.remove_prefix(step);
            }
            const std::size_t step = std::min(capacity, kMaxStep);
            stream_.next_out = reinterpret_cast<Bytef*>(output);
            stream_.avail_out = static_cast<uInt>(step);
            const int status = inflate(&stream_, Z_NO_FLUSH);
            const std::size_t produced = step - stream_.avail_out;
            output += produced;
            capacity -= produced;
            filled += produced;
            if (status == Z_STREAM_END) {
                return State::end;
            }
            if (status == Z_BUF_ERROR) {
                // Once the last input is used up, a further call can make no progress and gives
                // Z_BUF_ERROR, which ends the loop here.
                if (stream_.avail_in == 0 && rest_.empty()) {
                    return State::end; // input exhausted before the stream's end
                }
                if (produced == 0) {
                    return State::damaged;
                }
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                return State::damaged;
            }
        }
        return State::more;
    }

private:
    z_stream stream_{};
    std::string_view rest_;
};

} // namespace

std::size_t inflateRaw(std::string_view input, char* output, std::size_t capacity) {
    RawStream stream(input);
    std::size_t filled = 0;
    // Damage gives 0 even when some bytes were already written. A full buffer is no error: the
    // output is cut at the capacity.
    if (stream.fill(output, capacity, filled) == RawStream::State::damaged) {
        return 0;
    }
    return filled;
}

std::size_t inflateRaw(std::string_view input, std::size_t limit,
                       const std::function<void(std::string_view)>& sink, std::size_t chunk) {
    RawStream stream(input);
    // At least 1, so that a chunk of 0 still makes progress. With a limit of 100 and a chunk of
    // 64, a long stream reaches the sink as 64 and then 36 bytes.
    const std::size_t size = std::max<std::size_t>(std::min(chunk, limit), 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::size_t delivered = 0;
    while (delivered < limit) {
        std::size_t filled = 0;
        const auto state = stream.fill(buffer.get(), std::min(size, limit - delivered), filled);
        if (filled > 0) {
            // The view holds only during the call, as the next round reuses the buffer. Bytes
            // unpacked before damage are delivered and counted too.
            sink({buffer.get(), filled});
            delivered += filled;
        }
        if (state != RawStream::State::more) {
            break;
        }
    }
    return delivered;
}

} // namespace orvanta::platform
