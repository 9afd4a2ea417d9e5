#include "platform/TextRecognition.h"

#include "platform/MappedFile.h"
#include "platform/PngChunks.h"
#include "platform/Vips.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <vips/vips8>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>

namespace orvanta::platform {

namespace {

// The engine parallelises inside one picture with OpenMP. Its runtime reads OMP_THREAD_LIMIT only
// when it is loaded, which is before our code runs, so each recognising thread instead allows no
// active parallel region for itself (a per-thread setting). Absent when the engine has no OpenMP.
void runEngineOnThisThreadOnly() {
    using SetLevels = void (*)(int);
    static const SetLevels setMaxActiveLevels =
        reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    thread_local bool done = false;
    if (setMaxActiveLevels && !done) {
        setMaxActiveLevels(0);
        done = true;
    }
}

struct GreyPicture {
    std::unique_ptr<unsigned char, decltype(&g_free)> pixels{nullptr, &g_free};
    int width = 0;
    int height = 0;
};

// The engine keeps coordinates in 16 bits, and its memory grows with the pixels: larger pictures are
// made smaller first, and pictures beyond any real screenshot are not read at all.
constexpr double kMaxSide = 32000;
constexpr double kMaxPixels = 40e6;
constexpr double kAbsurdPixels = 200e6;

} // namespace

std::optional<double> recognitionScale(int width, int height) {
    const double pixels = static_cast<double>(width) * height;
    if (width < 1 || height < 1 || pixels > kAbsurdPixels) {
        return std::nullopt;
    }
    return std::min({1.0, kMaxSide / width, kMaxSide / height, std::sqrt(kMaxPixels / pixels)});
}

namespace {

// The picture upright, flattened onto white, as one 8-bit grey band (luma of the gamma-encoded
// colours: far cheaper than a colorimetric conversion, and the engine only thresholds it), within
// the size that recognition takes.
std::optional<GreyPicture> loadGrey(const std::filesystem::path& path) {
    // Read through a mapping of our own: never waiting on a FIFO, and no cache by file name that
    // would hand back the old pixels of a file that was replaced since.
    const auto file = MappedFile::open(path);
    if (!file || file->size() == 0 || !pngChunksFit(file->bytes())) {
        return std::nullopt;
    }
    try {
        startVips();
        const vips::VSource source = vips::VSource::new_from_memory(file->bytes().data(), file->size());
        vips::VImage image = vips::VImage::new_from_source(source, "");
        // The stored size decides, before any pixel is decoded (a turn keeps the pixel count).
        const auto scale = recognitionScale(image.width(), image.height());
        if (!scale) {
            return std::nullopt;
        }
        if (*scale < 1) {
            const int width = std::max(1, static_cast<int>(image.width() * *scale));
            const int height = std::max(1, static_cast<int>(image.height() * *scale));
            const bool turned =
                image.get_typeof(VIPS_META_ORIENTATION) != 0 && image.get_int(VIPS_META_ORIENTATION) >= 5;
            image = vips::VImage::thumbnail_source(
                source, turned ? height : width,
                vips::VImage::option()->set("height", turned ? width : height)->set("size", VIPS_SIZE_DOWN));
        } else {
            image = image.autorot();
        }
        // Deeper samples and CMYK become 8-bit sRGB first.
        if (image.format() != VIPS_FORMAT_UCHAR || image.interpretation() == VIPS_INTERPRETATION_CMYK ||
            image.bands() > 4) {
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        }
        if (image.has_alpha()) {
            image = image.flatten(vips::VImage::option()->set("background", 255.0));
        }
        if (image.bands() >= 3) {
            image = image.extract_band(0, vips::VImage::option()->set("n", 3))
                        .recomb(vips::VImage::new_matrixv(3, 1, 0.299, 0.587, 0.114));
        } else if (image.bands() == 2) {
            image = image.extract_band(0);
        }
        if (image.format() != VIPS_FORMAT_UCHAR) {
            image = image.cast(VIPS_FORMAT_UCHAR);
        }
        GreyPicture picture;
        picture.width = image.width();
        picture.height = image.height();
        std::size_t size = 0;
        picture.pixels.reset(static_cast<unsigned char*>(image.write_to_memory(&size)));
        if (!picture.pixels || size != static_cast<std::size_t>(picture.width) * picture.height ||
            file->changed()) {
            return std::nullopt;
        }
        return picture;
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

// Trailing line and paragraph ends that the engine appends to each line.
std::string withoutTrailingSpace(const char* text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

} // namespace

struct TextRecognizer::Engine {
    tesseract::TessBaseAPI api;
};

TextRecognizer::TextRecognizer() : engine_(std::make_unique<Engine>()) {
    // The engine's messages go to a process-wide file setting; silence it once, before any engine
    // recognises.
    static std::once_flag quiet;
    std::call_once(quiet, [this] { engine_->api.SetVariable("debug_file", "/dev/null"); });
    if (engine_->api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        throw std::runtime_error("Text recognition could not be started.");
    }
    engine_->api.SetPageSegMode(tesseract::PSM_AUTO);
}

TextRecognizer::~TextRecognizer() = default;
TextRecognizer::TextRecognizer(TextRecognizer&&) noexcept = default;
TextRecognizer& TextRecognizer::operator=(TextRecognizer&&) noexcept = default;

std::optional<std::vector<RecognisedLine>> TextRecognizer::recognize(const std::filesystem::path& image) {
    const auto picture = loadGrey(image);
    if (!picture) {
        return std::nullopt;
    }
    return recognize(picture->pixels.get(), picture->width, picture->height, picture->width);
}

std::optional<std::vector<RecognisedLine>> TextRecognizer::recognize(const unsigned char* pixels, int width,
                                                              int height, int stride) {
    if (!engine_ || !pixels || width <= 0 || height <= 0 || stride < width) {
        return std::nullopt;
    }
    runEngineOnThisThreadOnly();
    auto& api = engine_->api;
    api.SetImage(pixels, width, height, 1, stride);
    api.SetSourceResolution(300);
    const bool recognised = api.Recognize(nullptr) == 0;
    std::vector<RecognisedLine> boxes;
    if (recognised) {
        std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
        const auto level = tesseract::RIL_TEXTLINE;
        if (line && !line->Empty(level)) {
            do {
                std::unique_ptr<char[]> utf8(line->GetUTF8Text(level));
                std::string text = withoutTrailingSpace(utf8.get());
                int left = 0, top = 0, right = 0, bottom = 0;
                if (text.empty() || !line->BoundingBox(level, &left, &top, &right, &bottom)) {
                    continue;
                }
                const double w = width;
                const double h = height;
                boxes.push_back(RecognisedLine{std::move(text), left / w, (h - bottom) / h, (right - left) / w,
                                        (bottom - top) / h});
            } while (line->Next(level));
        }
    }
    // Drop the engine's copy of the picture and its page results.
    api.Clear();
    if (!recognised) {
        return std::nullopt;
    }
    return boxes;
}

} // namespace orvanta::platform
