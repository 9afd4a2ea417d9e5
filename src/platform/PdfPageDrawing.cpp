/*
 * Opens a PDF by its path, keeps its first page loaded and draws that page scaled into a given
 * rectangle. open() measures the page once and draw() reuses width_ and height_. Copies of a
 * PdfFirstPage share one Document through the shared pointer, and its Poppler references are
 * released with the last copy.
 */
#include "platform/PdfPageDrawing.h"

#include <poppler.h>

#include <algorithm>

namespace orvanta::platform {

struct PdfFirstPage::Document {
    PopplerDocument* document = nullptr;
    PopplerPage* page = nullptr;
    ~Document() {
        if (page) {
            g_object_unref(page);
        }
        if (document) {
            g_object_unref(document);
        }
    }
};

std::optional<PdfFirstPage> PdfFirstPage::open(const std::filesystem::path& file) {
    std::error_code error;
    // g_filename_to_uri() accepts only absolute paths.
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) {
        return std::nullopt;
    }
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    if (!uri) {
        return std::nullopt;
    }
    auto document = std::make_shared<Document>();
    GError* failure = nullptr;
    document->document = poppler_document_new_from_file(uri, nullptr, &failure);
    g_free(uri);
    if (failure) {
        g_error_free(failure);
    }
    // From here on an early return frees what was loaded through Document's destructor.
    if (!document->document || poppler_document_get_n_pages(document->document) < 1) {
        return std::nullopt;
    }
    document->page = poppler_document_get_page(document->document, 0);
    if (!document->page) {
        return std::nullopt;
    }
    PdfFirstPage first;
    // Poppler gives the crop box's size already turned by the page's rotation.
    poppler_page_get_size(document->page, &first.width_, &first.height_);
    // draw() divides by both values; the negated test also refuses NaN.
    if (!(first.width_ > 0) || !(first.height_ > 0)) {
        return std::nullopt;
    }
    first.document_ = std::move(document);
    return first;
}

void PdfFirstPage::draw(cairo_t* context, double x, double y, double width, double height) const {
    // A 400 × 200 page in a 200 × 200 square gets min(0.5, 1) = 0.5, is drawn 200 × 100 and starts
    // 50 below y.
    const double scale = std::min(width / width_, height / height_);
    cairo_save(context);
    cairo_rectangle(context, x, y, width, height);
    cairo_clip(context);
    cairo_translate(context, x + (width - width_ * scale) / 2, y + (height - height_ * scale) / 2);
    cairo_scale(context, scale, scale);
    poppler_page_render_for_printing(document_->page, context);
    cairo_restore(context);
}

} // namespace orvanta::platform
