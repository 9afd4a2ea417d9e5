/*
 * Opens a phone or camera movie through FFmpeg from a memory-mapped file and reads its duration,
 * its creation date and single frames as PNG. open builds a Movie that owns the mapping, the I/O
 * context and the format context, and the other methods work on it. FFmpeg gets its bytes through
 * readPacket and seekTo, which share the position in Reader. framePng turns seconds into stream
 * time, lets frameAt seek and decode, scales with swscale, then rotates and encodes with libvips.
 * Because frameAt moves the shared demuxer, framePng calls on one object must not overlap.
 */
#include "platform/VideoFile.h"

#include "platform/MappedFile.h"
#include "platform/StreamSeek.h"
#include "platform/Vips.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <vips/vips8>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace orvanta::platform {
namespace {

void startFFmpeg() {
    // Both settings below are process-wide, so they are made once, even when several threads open
    // their first movie together.
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        // No single block above 256 MiB (an 8K frame takes 130): a header that claims millions of
        // entries is refused at once instead of taking gigabytes before the file is found short.
        av_max_alloc(std::size_t{256} << 20);
    });
}

// The containers a phone or camera writes movies in.
constexpr const char* kContainers = "mov,mp4,m4a,3gp,3g2,mj2,avi";

// The demuxer reads the mapped file through these; nothing else can be opened.
struct Reader {
    MappedFile file;
    // Offset of the next byte to read: readPacket advances it, seekTo sets it.
    std::int64_t position = 0;
};

// Reads may be short: with 100 bytes left, a request for 65536 returns 100 and the next one
// reports the end. The minimum is taken in 64 bits before narrowing, so what remains of a file
// above 2 GiB can't overflow the int.
int readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* reader = static_cast<Reader*>(opaque);
    const auto remaining = static_cast<std::int64_t>(reader->file.size()) - reader->position;
    const int count = static_cast<int>(std::min<std::int64_t>(size, remaining));
    if (count <= 0) {
        return AVERROR_EOF;
    }
    std::memcpy(buffer, reader->file.bytes().data() + reader->position, static_cast<std::size_t>(count));
    reader->position += count;
    return count;
}

// With AVSEEK_SIZE FFmpeg asks for the file size and expects the position to stay where it is.
// AVSEEK_FORCE may be or-ed into whence, so it is masked off before the comparison. A negative
// target is returned as an error, also without moving.
std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto* reader = static_cast<Reader*>(opaque);
    const auto size = static_cast<std::int64_t>(reader->file.size());
    const std::int64_t target = seekTarget(reader->position, size, size, offset, whence);
    if (target >= 0 && (whence & ~AVSEEK_FORCE) != AVSEEK_SIZE) {
        reader->position = target;
    }
    return target;
}

// Installed as io_open, which a demuxer calls when a container refers to another file or URL. The
// refusal limits a movie to its own mapped bytes.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// "2024-03-01T18:22:05+0100", "2025-07-05T16:20:00.000000Z", "2024-03-01T18:22+01:00": the instant,
// when the text names its offset and a real date and time (no 30 February, no 25:61).
std::optional<double> isoInstant(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // The separator and %n don't count as conversions, hence 5. consumed marks where the optional
    // seconds begin: 16 for "2024-03-01T18:22:05+0100".
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%*1[T ]%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &consumed) != 5) {
        return std::nullopt;
    }
    std::size_t at = static_cast<std::size_t>(consumed);
    if (at < text.size() && text[at] == ':') {
        int used = 0;
        if (std::sscanf(text.c_str() + at + 1, "%2d%n", &second, &used) != 1) {
            return std::nullopt;
        }
        at += 1 + static_cast<std::size_t>(used);
    }
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        std::size_t digits = at + 1;
        double scale = 0.1;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
            fraction += (text[digits] - '0') * scale;
            scale /= 10;
            ++digits;
        }
        at = digits;
    }
    int offsetSeconds = 0;
    // The zone must be all that is left of the text. An empty one is refused below, because a
    // local time without an offset names no instant.
    const std::string zone = text.substr(at);
    if (zone == "Z") {
        offsetSeconds = 0;
    } else if (zone.size() >= 3 && (zone[0] == '+' || zone[0] == '-')) {
        int hours = 0, minutes = 0, used = 0;
        const std::string rest = zone.substr(1);
        // The forms are tried from the most specific down: "01:00" matches the first, "0100" stops
        // at the missing colon and matches the second, "01" is left for the third.
        if (std::sscanf(rest.c_str(), "%2d:%2d%n", &hours, &minutes, &used) == 2 ||
            std::sscanf(rest.c_str(), "%2d%2d%n", &hours, &minutes, &used) == 2) {
        } else if (std::sscanf(rest.c_str(), "%2d%n", &hours, &used) == 1) {
            minutes = 0;
        } else {
            return std::nullopt;
        }
        // used must reach the end of the text, so "+01:00x" is refused. %2d also accepts a sign,
        // hence the lower bounds.
        if (static_cast<std::size_t>(used) != rest.size() || rest.size() < 2 || hours < 0 || hours > 23 ||
            minutes < 0 || minutes > 59) {
            return std::nullopt;
        }
        // The sign covers hours and minutes together: "-0330" gives -12600.
        offsetSeconds = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day civil{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                               std::chrono::day(static_cast<unsigned>(day))};
    // ok() knows month lengths and leap years. Month and day are also tested as ints because a
    // negative value would wrap in the cast to unsigned.
    if (!civil.ok() || month < 1 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    // Seconds since 1970-01-01 UTC. For "2024-03-01T18:22:05+0100": 19783 days * 86400 + 66125 -
    // 3600 = 1709313725.
    const double days = static_cast<double>(sys_days(civil).time_since_epoch().count());
    return days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds + fraction;
}

// Quarter turns clockwise that show the stream upright.
int quarterTurns(const AVStream* stream) {
    std::size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(std::int32_t)) {
        return 0;
    }
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (!std::isfinite(counterClockwise)) {
        return 0;
    }
    // Rounds to the nearest quarter and changes the sense of rotation: -90 gives 1, 90 gives -1
    // and then 3. Adding 4 is needed because % keeps the sign, and framePng uses the result as an
    // array index.
    const long turns = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

} // namespace

// Owns everything FFmpeg needs for one open movie. The destructor body runs before the members are
// destroyed, so reader is still there while the contexts that point to it are closed.
struct VideoFile::Movie {
    std::unique_ptr<Reader> reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    // The format context goes first because it still uses io. With custom I/O, closing it leaves
    // io alone, so io is freed here. The buffer is taken from io->buffer since FFmpeg may have
    // replaced the one allocated in open.
    ~Movie() {
        if (format) {
            avformat_close_input(&format);
        }
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // The first real video stream, or -1. Attached pictures are cover art that FFmpeg also reports
    // as video streams.
    int videoStream() const {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* stream = format->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The frame shown at the stream time `target`: the last one that starts at or before it (the
    // first frame when the target lies before it).
    Frame frameAt(int index, std::int64_t target) {
        AVStream* stream = format->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder) {
            return nullptr;
        }
        // A new decoder for each call, so no frames from an earlier position are left in it after
        // the seek.
        std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(decoder));
        if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
            avcodec_open2(codec.get(), decoder, nullptr) < 0) {
            return nullptr;
        }
        // Decoding can only start at a key frame, so this goes back to one at or before the
        // target; the frames between are decoded and dropped.
        av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD);
        Frame chosen(av_frame_alloc());
        Frame decoded(av_frame_alloc());
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        if (!chosen || !decoded || !packet) {
            return nullptr;
        }
        bool have = false;
        bool done = false;
        // Takes the frames that are ready, keeping the latest in chosen. With frames at 0, 40 and
        // 80 and a target of 50, the frame at 80 ends the search and 40 stays. A target of 40
        // stops at 40 itself, and one of -5 stops at 0, because the first frame is kept wherever
        // it starts.
        const auto receive = [&] {
            while (!done && avcodec_receive_frame(codec.get(), decoded.get()) == 0) {
                std::int64_t start = decoded->best_effort_timestamp;
                if (start == AV_NOPTS_VALUE) {
                    start = decoded->pts;
                }
                if (have && start != AV_NOPTS_VALUE && start > target) {
                    done = true;
                    av_frame_unref(decoded.get());
                    break;
                }
                // av_frame_move_ref doesn't release what its destination holds, so the earlier
                // frame must be dropped first.
                av_frame_unref(chosen.get());
                av_frame_move_ref(chosen.get(), decoded.get());
                have = true;
                done = start != AV_NOPTS_VALUE && start >= target;
            }
        };
        while (!done && av_read_frame(format, packet.get()) >= 0) {
            if (packet->stream_index == index) {
                avcodec_send_packet(codec.get(), packet.get());
                receive();
            }
            // Packets of other streams come through here too, and each holds a reference that must
            // be released before the next read.
            av_packet_unref(packet.get());
        }
        // The file ended first. A null packet makes the decoder hand out the frames it was holding
        // back for reordering, without which the last frames of a movie could be missed.
        if (!done) {
            avcodec_send_packet(codec.get(), nullptr);
            receive();
        }
        return have ? std::move(chosen) : nullptr;
    }
};

VideoFile::VideoFile(std::unique_ptr<Movie> movie) : movie_(std::move(movie)) {}
VideoFile::VideoFile(VideoFile&&) noexcept = default;
VideoFile& VideoFile::operator=(VideoFile&&) noexcept = default;
// The special members are defined here because Movie must be a complete type where its unique_ptr
// destroys it.
VideoFile::~VideoFile() = default;

std::optional<VideoFile> VideoFile::open(const std::filesystem::path& file) {
    startFFmpeg();
    auto mapped = MappedFile::open(file);
    if (!mapped || mapped->size() == 0) {
        return std::nullopt;
    }
    auto movie = std::make_unique<Movie>();
    // avio keeps the raw address of the Reader, so it lives on the heap, where moving the
    // VideoFile doesn't change it.
    movie->reader = std::make_unique<Reader>(Reader{std::move(*mapped), 0});
    constexpr int kBufferSize = 1 << 16;
    // Must come from av_malloc, as FFmpeg may free or replace it. Until avio_alloc_context
    // succeeds it belongs to this function, afterwards to Movie.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) {
        return std::nullopt;
    }
    movie->io = avio_alloc_context(buffer, kBufferSize, 0, movie->reader.get(), readPacket, nullptr, seekTo);
    if (!movie->io) {
        av_free(buffer);
        return std::nullopt;
    }
    // Kept in a local until opening succeeds: a failed avformat_open_input frees the context, and
    // Movie would otherwise close it a second time.
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        return std::nullopt;
    }
    format->pb = movie->io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuseOpen;
    // Duplicated because the context frees this string along with itself.
    format->format_whitelist = av_strdup(kContainers);
    // On failure the context is freed and set to null.
    if (avformat_open_input(&format, "", nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    movie->format = format;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        return std::nullopt;
    }
    return VideoFile(std::move(movie));
}

// FFmpeg counts the duration in microseconds, so 2500000 gives 2.5. An unknown duration is NaN.
double VideoFile::duration() const {
    const std::int64_t duration = movie_->format->duration;
    if (duration == AV_NOPTS_VALUE || duration < 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(duration) / AV_TIME_BASE;
}

bool VideoFile::hasVideo() const {
    return movie_->videoStream() >= 0;
}

// The QuickTime key is preferred, and its text is passed on even when isoInstant can't read it.
// creation_time gives an instant only. The result is empty only when neither key is present.
std::optional<VideoCreationDate> VideoFile::creationDate() const {
    const AVDictionary* metadata = movie_->format->metadata;
    if (const AVDictionaryEntry* entry =
            av_dict_get(metadata, "com.apple.quicktime.creationdate", nullptr, AV_DICT_MATCH_CASE)) {
        return VideoCreationDate{std::string(entry->value), isoInstant(entry->value)};
    }
    if (const AVDictionaryEntry* entry =
            av_dict_get(metadata, "creation_time", nullptr, AV_DICT_MATCH_CASE)) {
        return VideoCreationDate{std::nullopt, isoInstant(entry->value)};
    }
    return std::nullopt;
}

std::optional<std::string> VideoFile::framePng(double seconds, int maxSide) {
    const int index = movie_->videoStream();
    // NaN and infinity are refused here because llround has no defined result for them.
    if (index < 0 || !std::isfinite(seconds) || maxSide < 1) {
        return std::nullopt;
    }
    AVStream* stream = movie_->format->streams[index];
    // Times are counted in 1/600 s, as movie editors do.
    std::int64_t target = av_rescale_q(std::llround(seconds * 600), AVRational{1, 600}, stream->time_base);
    // A stream's timestamps need not begin at 0. With a time base of 1/90000, 1.5 s is 135000, and
    // a start time of 3000 makes it 138000.
    if (stream->start_time != AV_NOPTS_VALUE) {
        target += stream->start_time;
    }
    const Frame frame = movie_->frameAt(index, target);
    if (!frame || frame->width < 1 || frame->height < 1) {
        return std::nullopt;
    }

    // The shown size: square pixels, then the stream's turn; fit it into the box.
    double width = frame->width;
    const double height = frame->height;
    const AVRational aspect =
        frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio : stream->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0) {
        width *= av_q2d(aspect);
    }
    const int turns = quarterTurns(stream);
    const double shownWidth = turns % 2 ? height : width;
    const double shownHeight = turns % 2 ? width : height;
    // The 1.0 prevents enlarging. A 1440x1080 frame with 4:3 pixels is 1920x1080, shown as
    // 1080x1920 after one turn; a maxSide of 480 gives 0.25. The output below is still unturned,
    // 480x270, and becomes 270x480 after the rotation.
    const double scale = std::min({1.0, maxSide / shownWidth, maxSide / shownHeight});
    // At least 1, since the short side of a very narrow frame can round to 0.
    const int outWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int outHeight = std::max(1, static_cast<int>(std::lround(height * scale)));

    std::unique_ptr<SwsContext, ScalerDeleter> scaler(
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), outWidth,
                       outHeight, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler) {
        return std::nullopt;
    }
    // Rows are packed without padding, the layout new_from_memory expects.
    const int stride = outWidth * 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * outHeight);
    std::uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) !=
        outHeight) {
        return std::nullopt;
    }

    try {
        startVips();
        // libvips reads these pixels in place and computes only when writing, so the vector must
        // outlive the image.
        vips::VImage image = vips::VImage::new_from_memory(pixels.data(), pixels.size(), outWidth, outHeight,
                                                           3, VIPS_FORMAT_UCHAR);
        static constexpr VipsAngle kAngles[] = {VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180,
                                                VIPS_ANGLE_D270};
        if (turns != 0) {
            image = image.rot(kAngles[turns]);
        }
        void* buffer = nullptr;
        std::size_t size = 0;
        // Deflated fast: at the default level it took most of a frame's time, for a few percent of size.
        image.write_to_buffer(".png", &buffer, &size, vips::VImage::option()->set("compression", 1));
        // The buffer was allocated by GLib, so it is copied out and released with g_free.
        std::string png(static_cast<const char*>(buffer), size);
        g_free(buffer);
        return png;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace orvanta::platform
