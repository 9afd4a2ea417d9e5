/*
 * Draws through a cairo context onto a PDF surface that streams its output into a string. One
 * Canvas serves all pages: endPage() closes a page and finish() completes the stream and hands
 * over the bytes. finish() comes last and only once, as it destroys the context the other methods
 * use.
 */
#include "platform/PdfCanvas.h"

#include "platform/CairoCanvas.h"

#include <cairo-pdf.h>

#include <stdexcept>
#include <string>

namespace orvanta::platform {

struct PdfCanvas::Document {
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    Canvas canvas = canvasOver(nullptr);

    ~Document() {
        if (context) {
            cairo_destroy(context);
        }
        if (surface) {
            cairo_surface_destroy(surface);
        }
    }

    // An exception must not pass through cairo's C code, so running out of memory becomes a status
    // that finish() finds on the surface.
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        try {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        } catch (const std::bad_alloc&) {
            return CAIRO_STATUS_NO_MEMORY;
        }
        return CAIRO_STATUS_SUCCESS;
    }
};

PdfCanvas::PdfCanvas(double width, double height, std::string_view creator)
    : document_(std::make_unique<Document>()) {
    Document& document = *document_;
    document.surface = cairo_pdf_surface_create_for_stream(&Document::write, &document.bytes, width, height);
    // cairo returns an error object rather than null, so only the status tells a failure.
    if (cairo_surface_status(document.surface) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cairo could not make the PDF surface");
    }
    cairo_pdf_surface_set_metadata(document.surface, CAIRO_PDF_METADATA_CREATOR,
                                   std::string(creator).c_str());
    document.context = cairo_create(document.surface);
    if (cairo_status(document.context) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cairo could not make the PDF context");
    }
    document.canvas = canvasOver(document.context);
}

PdfCanvas::~PdfCanvas() = default;

Canvas& PdfCanvas::canvas() {
    return document_->canvas;
}

void PdfCanvas::endPage() {
    cairo_show_page(document_->context);
}

std::string PdfCanvas::finish() {
    Document& document = *document_;
    // Read before the context goes, as its error goes with it. The surface's status is read after
    // finishing, which still writes output. Both pointers are then cleared so that the destructor
    // does not free them again.
    const cairo_status_t drawing = cairo_status(document.context);
    cairo_destroy(document.context);
    document.context = nullptr;
    cairo_surface_finish(document.surface);
    const cairo_status_t writing = cairo_surface_status(document.surface);
    cairo_surface_destroy(document.surface);
    document.surface = nullptr;
    if (drawing != CAIRO_STATUS_SUCCESS || writing != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cairo could not write the PDF: ") +
                                 cairo_status_to_string(drawing != CAIRO_STATUS_SUCCESS ? drawing : writing));
    }
    return std::move(document.bytes);
}

} // namespace orvanta::platform
