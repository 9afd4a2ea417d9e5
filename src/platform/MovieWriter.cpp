/*
 * Encodes bitmaps as H.264 and muxes them into a QuickTime movie held in a string. The constructor
 * makes the container and its in-memory I/O, start() opens the encoder and writes the header,
 * add() converts a bitmap to YUV 4:2:0 and encodes it, and finish() drains the encoder and writes
 * the trailer. The calls must come in that order: add() and finish() give nothing unless start()
 * has succeeded. All FFmpeg state sits in one Movie, whose destructor frees whatever had been made
 * by then.
 */
#include "platform/MovieWriter.h"

#include "platform/Bitmap.h"
#include "platform/StreamSeek.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace orvanta::platform {

namespace {

// The log level is one setting for the whole process, so it is set once, however many writers are
// made.
void startFFmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string message(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The muxer writes into memory through these; it seeks back to finish the movie's header.
struct Output {
    std::string bytes;
    std::int64_t position = 0;
};

// Overwrites in place and grows the string only past its end: with 120 bytes held, 50 bytes
// written at position 100 replace 20 and append 30.
int writePacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* output = static_cast<Output*>(opaque);
    const auto end = static_cast<std::size_t>(output->position) + static_cast<std::size_t>(size);
    if (output->bytes.size() < end) {
        output->bytes.resize(end);
    }
    std::memcpy(output->bytes.data() + output->position, buffer, static_cast<std::size_t>(size));
    output->position += size;
    return size;
}

// AVSEEK_SIZE asks for the length and must not move the position; AVSEEK_FORCE may be combined
// with it, hence the mask. A negative target is returned without moving either.
std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto* output = static_cast<Output*>(opaque);
    const auto size = static_cast<std::int64_t>(output->bytes.size());
    const std::int64_t target = seekTarget(output->position, size, std::numeric_limits<std::int64_t>::max(), offset, whence);
    if (target >= 0 && (whence & ~AVSEEK_FORCE) != AVSEEK_SIZE) {
        output->position = target;
    }
    return target;
}

} // namespace

struct MovieWriter::Movie {
    int width = 0;
    int height = 0;
    int framesPerSecond = 0;
    std::string error;
    // The I/O context keeps a pointer to this, so it must stay at its address as long as io lives.
    Output output;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    bool started = false;

    // Copes with a Movie abandoned at any step, since the pointers start out null. The I/O buffer
    // is freed through io because FFmpeg may have replaced the one it was given, and
    // avio_context_free leaves it alone. The stream belongs to format.
    ~Movie() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        avformat_free_context(format);
    }

    // Hands the encoder's packets to the muxer; a null frame drains the encoder.
    bool encode(const AVFrame* input) {
        if (avcodec_send_frame(encoder, input) < 0) {
            return false;
        }
        // Empties the encoder on each call, so that it has room for the next frame. EAGAIN means
        // it wants more input (libx264 holds frames back, so early calls may give no packet); EOF
        // ends a drain.
        while (true) {
            const int received = avcodec_receive_packet(encoder, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return true;
            }
            if (received < 0) {
                return false;
            }
            // Writing the header may have changed the stream's time base. At 30 frames per second
            // and a stream base of 1/15360, timestamp 2 becomes 1024.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            // Without each packet's duration the last frame would not count in the movie's length.
            packet->duration = av_rescale_q(1, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next round.
            if (av_interleaved_write_frame(format, packet) < 0) {
                return false;
            }
        }
    }
};

MovieWriter::MovieWriter(int width, int height, int framesPerSecond, std::string_view creationDate)
    : movie_(std::make_unique<Movie>()) {
    startFFmpeg();
    movie_->width = width;
    movie_->height = height;
    movie_->framesPerSecond = framesPerSecond;
    const int made = avformat_alloc_output_context2(&movie_->format, nullptr, "mov", nullptr);
    if (made < 0 || !movie_->format) {
        throw std::runtime_error(message(made < 0 ? made : AVERROR(ENOMEM)));
    }
    av_dict_set(&movie_->format->metadata, "com.apple.quicktime.creationdate",
                std::string(creationDate).c_str(), 0);
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    movie_->io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, &movie_->output, nullptr, writePacket, seekTo)
                        : nullptr;
    if (!movie_->io) {
        // Only reached while no I/O context owns the buffer; av_free accepts null.
        av_free(buffer);
        throw std::runtime_error(message(AVERROR(ENOMEM)));
    }
    movie_->format->pb = movie_->io;
}

MovieWriter::~MovieWriter() = default;

bool MovieWriter::start() {
    Movie& movie = *movie_;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec || movie.width <= 0 || movie.height <= 0 || movie.framesPerSecond <= 0) {
        // These cases have no FFmpeg error code, so the message stays empty.
        movie.error.clear();
        return false;
    }
    const auto failed = [&](int error) {
        movie.error = message(error);
        return false;
    };
    movie.stream = avformat_new_stream(movie.format, nullptr);
    movie.encoder = avcodec_alloc_context3(codec);
    movie.frame = av_frame_alloc();
    movie.packet = av_packet_alloc();
    if (!movie.stream || !movie.encoder || !movie.frame || !movie.packet) {
        return failed(AVERROR(ENOMEM));
    }
    AVCodecContext* encoder = movie.encoder;
    encoder->width = movie.width;
    encoder->height = movie.height;
    // One tick is one frame, which lets add() use the frame's index as its timestamp: index 45 at
    // 30 frames per second is shown at 1.5 seconds.
    encoder->time_base = AVRational{1, movie.framesPerSecond};
    encoder->framerate = AVRational{movie.framesPerSecond, 1};
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // These tags describe what swscale produces by default, limited-range BT.601; if they
    // disagreed with the conversion, players would show shifted colours.
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->colorspace = AVCOL_SPC_SMPTE170M;
    encoder->color_primaries = AVCOL_PRI_SMPTE170M;
    encoder->color_trc = AVCOL_TRC_SMPTE170M;
    // Such a container keeps the H.264 parameter sets in its header instead of the packets. The
    // flag must be set before the encoder opens, so that they are there for the parameters copied
    // to the stream below.
    if (movie.format->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (const int opened = avcodec_open2(encoder, codec, nullptr); opened < 0) {
        return failed(opened);
    }
    if (const int copied = avcodec_parameters_from_context(movie.stream->codecpar, encoder); copied < 0) {
        return failed(copied);
    }
    movie.stream->time_base = encoder->time_base;

    movie.frame->format = encoder->pix_fmt;
    movie.frame->width = movie.width;
    movie.frame->height = movie.height;
    if (const int buffers = av_frame_get_buffer(movie.frame, 0); buffers < 0) {
        return failed(buffers);
    }
    movie.scaler = sws_getContext(movie.width, movie.height, AV_PIX_FMT_0RGB32, movie.width, movie.height,
                                  AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!movie.scaler) {
        return failed(AVERROR(ENOMEM));
    }

    // QuickTime's own metadata keys, so that the creation date is kept as a text.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    const int written = avformat_write_header(movie.format, &options);
    // Holds the options the muxer did not take, so it is freed on success and failure alike.
    av_dict_free(&options);
    if (written < 0) {
        return failed(written);
    }
    movie.started = true;
    return true;
}

const std::string& MovieWriter::error() const {
    return movie_->error;
}

bool MovieWriter::add(const Bitmap& frame, std::int64_t index) {
    Movie& movie = *movie_;
    // The frame is null before start(), so started is tested first. The encoder may still refer to
    // the pixels of earlier frames; making the frame writable gives it new buffers then, instead
    // of overwriting a queued picture.
    if (!movie.started || frame.width() != movie.width || frame.height() != movie.height ||
        av_frame_make_writable(movie.frame) < 0) {
        return false;
    }
    const std::uint8_t* planes[] = {frame.data()};
    const int strides[] = {frame.stride()};
    sws_scale(movie.scaler, planes, strides, 0, movie.height, movie.frame->data, movie.frame->linesize);
    movie.frame->pts = index;
    return movie.encode(movie.frame);
}

std::optional<std::string> MovieWriter::finish() {
    Movie& movie = *movie_;
    if (!movie.started) {
        return std::nullopt;
    }
    // Cleared before anything can fail, so a second finish() or a late add() is turned down.
    movie.started = false;
    // The frames the encoder held back must reach the muxer before the trailer, which completes
    // the index of all samples.
    if (!movie.encode(nullptr) || av_write_trailer(movie.format) < 0) {
        return std::nullopt;
    }
    avio_flush(movie.io);
    return std::move(movie.output.bytes);
}

} // namespace orvanta::platform
