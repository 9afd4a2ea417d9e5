/*
 * Generates small pictures, movies and PDF documents with known content, and reads back the number
 * drawn in a movie frame. Pictures come from libvips with EXIF data encoded by Exiv2, movies go
 * frame by frame through FFmpeg's encoder and muxer, and PDF pages are drawn by Cairo in memory
 * before qpdf finishes them. writeMovie and shownNumber share one pattern of eight blocks, so a
 * change to its layout or brightness in one must be matched in the other.
 */
#include "TestMedia.h"

#include "platform/Vips.h"

#include <cairo-pdf.h>
#include <exiv2/exiv2.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <vips/vips8>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace orvanta::test {

namespace {

// Sets a key only for a field that is present, so absent fields leave no empty tags. The
// "charset=Ascii " prefix is Exiv2's notation for the comment's encoding and is not part of the
// stored text.
Exiv2::ExifData exifData(const Exif& exif) {
    Exiv2::ExifData data;
    if (exif.dateTimeOriginal) {
        data["Exif.Photo.DateTimeOriginal"] = *exif.dateTimeOriginal;
    }
    if (exif.dateTime) {
        data["Exif.Image.DateTime"] = *exif.dateTime;
    }
    if (exif.make) {
        data["Exif.Image.Make"] = *exif.make;
    }
    if (exif.userComment) {
        data["Exif.Photo.UserComment"] = "charset=Ascii " + *exif.userComment;
    }
    return data;
}

// Must test the same fields as exifData; one missing here would be dropped whenever it is the only
// field set.
bool empty(const Exif& exif) {
    return !exif.dateTimeOriginal && !exif.dateTime && !exif.make && !exif.userComment;
}

} // namespace

void writeImage(const std::filesystem::path& file, int width, int height, const Exif& exif) {
    platform::startVips();
    // Black times 1 plus 128 gives mid-grey in three bands. The arithmetic yields floating point,
    // so the cast returns it to 8 bits.
    vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                             .linear(1.0, 128.0)
                             .cast(VIPS_FORMAT_UCHAR);
    const std::string extension = file.extension().string();
    const bool heif = extension == ".heic" || extension == ".heif";
    std::string block; // the image refers to it until written
    if (heif && !empty(exif)) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exifData(exif));
        // The explicit length of 6 keeps the two NUL bytes, at which a plain C string would end.
        block = std::string("Exif\0\0", 6) + std::string(blob.begin(), blob.end());
        // libvips images may be shared, so metadata is set on a copy of its own.
        image = image.copy();
        image.set(VIPS_META_EXIF_NAME, nullptr, block.data(), block.size());
    }
    image.write_to_file(file.c_str());
    // Exiv2 edits an existing file, so this has to follow write_to_file.
    if (!heif && !empty(exif)) {
        auto written = Exiv2::ImageFactory::open(file.string());
        written->readMetadata();
        written->setExifData(exifData(exif));
        written->writeMetadata();
    }
}

void writeMovie(const std::filesystem::path& file, const Movie& movie) {
    av_log_set_level(AV_LOG_QUIET);
    // FFmpeg reports failure as a negative number; zero and positive results pass.
    const auto check = [](int result, const char* what) {
        if (result < 0) {
            throw std::runtime_error(std::string("writeMovie: ") + what);
        }
    };
    AVFormatContext* output = nullptr;
    check(avformat_alloc_output_context2(&output, nullptr, nullptr, file.c_str()), "container");
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = movie.width;
    encoder->height = movie.height;
    // One tick lasts one frame, so the frame number can serve directly as its timestamp.
    encoder->time_base = AVRational{1, movie.framesPerSecond};
    encoder->framerate = AVRational{movie.framesPerSecond, 1};
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->gop_size = 10;
    // Without B-frames, packets leave the encoder in the order in which the frames are shown.
    encoder->max_b_frames = 0;
    // Must be set before the encoder is opened, because it decides whether the codec headers go
    // into the container or into the stream.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    av_opt_set(encoder->priv_data, "preset", "ultrafast", 0);
    check(avcodec_open2(encoder, codec, nullptr), "encoder");
    check(avcodec_parameters_from_context(stream->codecpar, encoder), "parameters");
    stream->time_base = encoder->time_base;
    if (movie.quarterTurns % 4 != 0) {
        // A track matrix (a b u / c d v / x y w) in 16.16 fixed point, turning the picture clockwise:
        // a phone's upright portrait movie stores 0 1 / -1 0.
        static constexpr int kCos[] = {1, 0, -1, 0};
        static constexpr int kSin[] = {0, 1, 0, -1};
        // Brings negative turns into 0 to 3: -1 becomes 3, three quarter turns clockwise.
        const int turn = ((movie.quarterTurns % 4) + 4) % 4;
        // The stream takes over this memory when the side data is added, so it must come from
        // FFmpeg's allocator and is not freed here. Zeroing covers the entries not set below.
        auto* matrix = static_cast<std::int32_t*>(av_mallocz(9 * sizeof(std::int32_t)));
        matrix[0] = kCos[turn] * 65536;
        matrix[1] = kSin[turn] * 65536;
        matrix[3] = -kSin[turn] * 65536;
        matrix[4] = kCos[turn] * 65536;
        // The last column is in 2.30 fixed point, unlike the others, so 1 is written as 1 << 30.
        matrix[8] = 1 << 30;
        check(av_stream_add_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX,
                                      reinterpret_cast<std::uint8_t*>(matrix), 9 * sizeof(std::int32_t)),
              "matrix");
    }
    if (movie.creationTime) {
        av_dict_set(&output->metadata, "creation_time", movie.creationTime->c_str(), 0);
    }
    if (movie.quickTimeCreationDate) {
        av_dict_set(&output->metadata, "com.apple.quicktime.creationdate",
                    movie.quickTimeCreationDate->c_str(), 0);
    }
    check(avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE), "file");
    AVDictionary* options = nullptr;
    // Without this flag the MOV and MP4 muxer leaves out keys it does not know, such as the
    // QuickTime creation date. The metadata has to be set before the header is written.
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    check(avformat_write_header(output, &options), "header");
    av_dict_free(&options);

    AVFrame* frame = av_frame_alloc();
    frame->format = encoder->pix_fmt;
    frame->width = movie.width;
    frame->height = movie.height;
    check(av_frame_get_buffer(frame, 0), "frame");
    AVPacket* packet = av_packet_alloc();
    // One frame may yield no packet or several, so packets are taken until the encoder has none
    // ready. A null frame tells it to release what it still holds.
    const auto drain = [&](AVFrame* input) {
        check(avcodec_send_frame(encoder, input), "encode");
        while (avcodec_receive_packet(encoder, packet) == 0) {
            // The muxer may choose another time base when it writes the header, so the encoder's
            // ticks are converted.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->duration = av_rescale_q(1, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(output, packet), "write");
        }
    };
    const int frames = static_cast<int>(std::lround(movie.seconds * movie.framesPerSecond));
    // The width must be at least 8, or the block width would be 0 and the division below would
    // fail.
    const int blockWidth = movie.width / 8;
    for (int n = 0; n < frames; ++n) {
        // The encoder may still refer to the last frame's buffer; this provides a fresh one if so.
        check(av_frame_make_writable(frame), "writable");
        for (int y = 0; y < movie.height; ++y) {
            for (int x = 0; x < movie.width; ++x) {
                // Leftover columns join the last block: at width 130 the blocks are 16 wide, and x
                // = 128 would otherwise give block 8.
                const int bit = std::min(x / blockWidth, 7);
                // 235 and 16 are white and black in video range. Frame 5 is binary 101, so blocks
                // 0 and 2 are white.
                frame->data[0][y * frame->linesize[0] + x] = (n >> bit) & 1 ? 235 : 16;
            }
        }
        // The colour planes have half the width and height in YUV 4:2:0; 128 in both means no
        // colour.
        for (int y = 0; y < movie.height / 2; ++y) {
            for (int x = 0; x < movie.width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = 128;
                frame->data[2][y * frame->linesize[2] + x] = 128;
            }
        }
        frame->pts = n;
        drain(frame);
    }
    // Flushes the encoder before the trailer, or the frames it still holds would be lacking.
    drain(nullptr);
    check(av_write_trailer(output), "trailer");
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avio_closep(&output->pb);
    avformat_free_context(output);
}

int shownNumber(const std::filesystem::path& picture, int quarterTurnsBack) {
    platform::startVips();
    vips::VImage image = vips::VImage::new_from_file(picture.c_str()).colourspace(VIPS_INTERPRETATION_B_W);
    static constexpr VipsAngle kAngles[] = {VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180, VIPS_ANGLE_D270};
    image = image.rot(kAngles[((quarterTurnsBack % 4) + 4) % 4]);
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Samples the middle of each block: at width 128 these are x = 8, 24, 40 and so on to 120,
        // away from edges blurred by compression. The threshold of 128 lies between the two
        // brightnesses written.
        const int x = image.width() * (2 * bit + 1) / 16;
        if (image.getpoint(x, image.height() / 2)[0] > 128) {
            number |= 1 << bit;
        }
    }
    return number;
}

// Cairo draws the text, then qpdf sets the creation date and encrypts. The bytes must outlive the
// QPDF document, which reads from them without copying.
void writePdf(const std::filesystem::path& file, const Pdf& pdf) {
    std::string bytes;
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, 595, 842);
    cairo_t* context = cairo_create(surface);
    cairo_select_font_face(context, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(context, 12);
    for (const std::string& page : pdf.pages) {
        std::istringstream lines(page);
        std::string line;
        // Baselines start at 60 and go down by 16, so the third line sits at 92. Lines are neither
        // wrapped nor carried over to another page.
        for (double y = 60; std::getline(lines, line); y += 16) {
            cairo_move_to(context, 50, y);
            cairo_show_text(context, line.c_str());
        }
        cairo_show_page(context);
    }
    cairo_destroy(context);
    // Finishing writes the rest of the PDF into bytes, so it must come before qpdf reads them.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);

    QPDF document;
    if (pdf.pages.empty()) {
        document.emptyPDF();
    } else {
        document.processMemoryFile("generated", bytes.data(), bytes.size());
    }
    QPDFObjectHandle trailer = document.getTrailer();
    if (!trailer.hasKey("/Info")) {
        trailer.replaceKey("/Info", document.makeIndirectObject(QPDFObjectHandle::newDictionary()));
    }
    QPDFObjectHandle info = trailer.getKey("/Info");
    // Removes the date Cairo writes by itself, so that a document without a requested date has
    // none.
    info.removeKey("/CreationDate");
    if (pdf.creationDate) {
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(*pdf.creationDate));
    }
    QPDFWriter writer(document, file.c_str());
    // Replaces the varying file ID with a fixed one, which keeps it from differing between runs.
    writer.setStaticID(true);
    // One password is enough to encrypt. With only an owner password, the user password is empty
    // and the document opens without asking.
    if (!pdf.userPassword.empty() || !pdf.ownerPassword.empty()) {
        writer.setR6EncryptionParameters(pdf.userPassword.c_str(), pdf.ownerPassword.c_str(), true, true,
                                         true, true, true, true, qpdf_r3p_full, true);
    }
    writer.write();
}

} // namespace orvanta::test
