/*
 * Reads PDF files through Poppler: page count, text, creation date, page sizes, and pages drawn
 * onto a canvas or made into a picture. open() maps the file and gives Poppler bytes that own the
 * mapping, so the data lives as long as the document refers to it. The calls into Poppler run
 * under one process-wide lock. It is recursive because the methods build on one another:
 * pagePicture() calls drawPage(), which calls pageSize(), which calls pageCount().
 */
#include "platform/PdfDocument.h"

#include "platform/CairoCanvas.h"
#include "platform/LibraryMessages.h"
#include "platform/MappedFile.h"

#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace orvanta::platform {

namespace {

// Poppler shares colour-management state between documents without a lock (seen as heap corruption
// when two threads extract text at once), so every call into it takes this one.
std::recursive_mutex& popplerLock() {
    static std::recursive_mutex lock;
    return lock;
}

// A one-page document with its cross-reference table.
std::string smallestDocument() {
    // The order matters: object numbers are index + 1, and the references between the objects and
    // the trailer's Root rely on them.
    const char* objects[] = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                             "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        // Where the object begins, taken before it is appended; the first is 9, the length of the
        // header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj" + objects[i] + "endobj\n";
    }
    const std::size_t table = pdf.size();
    // Entry 0 is the head of the free list, so three objects make a table of four.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        // The format wants entries of exactly 20 bytes, which is why a space stands before the
        // newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer<</Size " + std::to_string(offsets.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

// Poppler builds its global tables (character maps, font lists) when a document opens while no other
// is open, and frees them when the last one closes: that took most of the time of reading a small
// document. A small document of our own stays open so that they are built once. Called under the lock.
void keepLibraryTables() {
    static PopplerDocument* const held = [] {
        // Static because g_bytes_new_static does not copy: the text must outlive the document,
        // which is never released.
        static const std::string bytes = smallestDocument();
        GBytes* data = g_bytes_new_static(bytes.data(), bytes.size());
        PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, nullptr);
        g_bytes_unref(data);
        return document;
    }();
    (void)held;
}

} // namespace

struct PdfDocument::Document {
    PopplerDocument* document = nullptr;
    ~Document() {
        // Closing a document is a call into Poppler too, and may happen on any thread.
        const std::lock_guard hold(popplerLock());
        if (document) {
            g_object_unref(document);
        }
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Document> document) : document_(std::move(document)) {}
// A moved-from object holds no Document; it may only be assigned to or destroyed.
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

std::optional<PdfDocument> PdfDocument::open(const std::filesystem::path& file) {
    silenceLibraryMessages();
    auto mapped = MappedFile::open(file);
    if (!mapped || mapped->size() == 0) {
        return std::nullopt;
    }
    // The document reads the mapped bytes; the mapping lives as long as they are referenced.
    auto* owner = new MappedFile(std::move(*mapped));
    GBytes* bytes = g_bytes_new_with_free_func(
        owner->bytes().data(), owner->size(), [](gpointer data) { delete static_cast<MappedFile*>(data); },
        owner);
    // Taken after the file was mapped or read, so that slow file access does not hold up other
    // threads.
    const std::lock_guard hold(popplerLock());
    keepLibraryTables();
    GError* failure = nullptr;
    auto document = std::make_unique<Document>();
    document->document = poppler_document_new_from_bytes(bytes, nullptr, &failure);
    // Drops this function's own reference. Once the last one is gone, the free function above
    // deletes the MappedFile.
    g_bytes_unref(bytes);
    if (failure) {
        g_error_free(failure);
    }
    if (!document->document) {
        return std::nullopt;
    }
    return PdfDocument(std::move(document));
}

int PdfDocument::pageCount() const {
    const std::lock_guard hold(popplerLock());
    return poppler_document_get_n_pages(document_->document);
}

std::string PdfDocument::pageText(int index) const {
    const std::lock_guard hold(popplerLock());
    // Pages count from 0; any other index gives an empty text, as does a page that cannot be
    // loaded.
    if (index < 0 || index >= pageCount()) {
        return {};
    }
    PopplerPage* page = poppler_document_get_page(document_->document, index);
    if (!page) {
        return {};
    }
    std::string text;
    if (gchar* raw = poppler_page_get_text(page)) {
        text = raw;
        g_free(raw);
    }
    g_object_unref(page);
    return text;
}

std::optional<double> PdfDocument::creationDate() const {
    const std::lock_guard hold(popplerLock());
    GDateTime* created = poppler_document_get_creation_date_time(document_->document);
    if (!created) {
        return std::nullopt;
    }
    // Seconds since the Unix epoch with their fraction: 250000 microseconds add 0.25.
    const double seconds =
        static_cast<double>(g_date_time_to_unix(created)) + g_date_time_get_microsecond(created) / 1e6;
    g_date_time_unref(created);
    return seconds;
}

std::optional<PdfDocument::PageSize> PdfDocument::pageSize(int index) const {
    const std::lock_guard hold(popplerLock());
    if (index < 0 || index >= pageCount()) {
        return std::nullopt;
    }
    PopplerPage* page = poppler_document_get_page(document_->document, index);
    if (!page) {
        return std::nullopt;
    }
    // Poppler gives the crop box's size already turned by the page's rotation.
    PageSize size;
    poppler_page_get_size(page, &size.width, &size.height);
    g_object_unref(page);
    // Written as a negation so that NaN is refused as well; drawPage() and pagePicture() divide by
    // these sizes.
    if (!(size.width > 0) || !(size.height > 0)) {
        return std::nullopt;
    }
    return size;
}

void PdfDocument::drawPage(int index, Canvas& canvas, double x, double y, double width, double height) const {
    cairo_t* context = cairoOf(canvas);
    const std::lock_guard hold(popplerLock());
    const std::optional<PageSize> size = pageSize(index);
    if (!size) {
        return;
    }
    PopplerPage* page = poppler_document_get_page(document_->document, index);
    // The smaller ratio keeps the whole page inside the box, and the translation centres it. A 200
    // × 400 page in a 300 × 300 box gets 0.75, becomes 150 × 300 and moves 75 to the right.
    const double scale = std::min(width / size->width, height / size->height);
    // Saving and restoring keeps the clip and the transformation from affecting what is drawn on
    // the canvas afterwards. The clip is set before scaling, while the units are still the
    // canvas's.
    cairo_save(context);
    cairo_rectangle(context, x, y, width, height);
    cairo_clip(context);
    cairo_translate(context, x + (width - size->width * scale) / 2, y + (height - size->height * scale) / 2);
    cairo_scale(context, scale, scale);
    poppler_page_render_for_printing(page, context);
    cairo_restore(context);
    g_object_unref(page);
}

std::optional<Picture> PdfDocument::pagePicture(int index, int longerSide) const {
    const std::lock_guard hold(popplerLock());
    const std::optional<PageSize> size = pageSize(index);
    if (!size || longerSide < 1) {
        return std::nullopt;
    }
    // The longer side gets the wanted length: 612 × 792 at 1000 becomes 773 × 1000. A very narrow
    // page still gets one pixel across.
    const double scale = longerSide / std::max(size->width, size->height);
    const int width = std::max(1, static_cast<int>(std::lround(size->width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(size->height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* context = cairo_create(surface);
    // A PDF page paints no background of its own; without this the empty parts would come out
    // black.
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_paint(context);
    Canvas canvas = canvasOver(context);
    drawPage(index, canvas, 0, 0, width, height);
    // Asked before the context is destroyed; after a drawing error the result stays empty.
    const bool drawn = cairo_status(context) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(context);
    // Pending drawing must reach the pixels before they are read directly.
    cairo_surface_flush(surface);
    std::optional<Picture> picture;
    if (drawn) {
        // Pixels of 32 bits in native order, the top byte unused.
        std::string rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, '\0');
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are found by the stride, which cairo chooses and which may exceed the pixels' own
        // bytes.
        const int stride = cairo_image_surface_get_stride(surface);
        std::size_t at = 0;
        for (int y = 0; y < height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                // Shifting the whole value works in either byte order: 0x00FF8000 gives FF, 80,
                // 00.
                rgb[at++] = static_cast<char>((row[x] >> 16) & 0xFF);
                rgb[at++] = static_cast<char>((row[x] >> 8) & 0xFF);
                rgb[at++] = static_cast<char>(row[x] & 0xFF);
            }
        }
        picture = pictureOf(width, height, rgb);
    }
    cairo_surface_destroy(surface);
    return picture;
}

} // namespace orvanta::platform
