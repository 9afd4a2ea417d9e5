#include "platform/PdfDocument.h"

#include "platform/CairoCanvas.h"
#include "platform/LibraryMessages.h"
#include "platform/MappedFile.h"

#include <poppler.h>

#include <algorithm>
#include <mutex>

namespace orvanta::platform {

namespace {

// Poppler shares colour-management state between documents without a lock (seen as heap corruption
// when two threads extract text at once), so every call into it takes this one.
std::recursive_mutex& popplerLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

struct PdfDocument::Document {
    PopplerDocument* document = nullptr;
    ~Document() {
        const std::lock_guard hold(popplerLock());
        if (document) {
            g_object_unref(document);
        }
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Document> document) : document_(std::move(document)) {}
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
    const std::lock_guard hold(popplerLock());
    GError* failure = nullptr;
    auto document = std::make_unique<Document>();
    document->document = poppler_document_new_from_bytes(bytes, nullptr, &failure);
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
    const double scale = std::min(width / size->width, height / size->height);
    cairo_save(context);
    cairo_rectangle(context, x, y, width, height);
    cairo_clip(context);
    cairo_translate(context, x + (width - size->width * scale) / 2, y + (height - size->height * scale) / 2);
    cairo_scale(context, scale, scale);
    poppler_page_render_for_printing(page, context);
    cairo_restore(context);
    g_object_unref(page);
}

} // namespace orvanta::platform
