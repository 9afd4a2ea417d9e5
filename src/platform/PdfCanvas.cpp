/*
 * Collects the PDF that cairo generates in bytes_, which the surface fills through the write()
 * callback. Pages are drawn on context_ and closed with endPage(); finish() then tears down both
 * cairo objects and hands the bytes out, so it has to be the last call.
 */
#include "platform/PdfCanvas.h"

#include <cairo-pdf.h>

#include <stdexcept>
#include <string>

namespace orvanta::platform {

// An exception must not travel through cairo's C code, so running out of memory becomes a status
// for cairo to record.
cairo_status_t PdfCanvas::write(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

PdfCanvas::PdfCanvas(double width, double height, std::string_view creator) {
    // The surface keeps the address of bytes_, which stays valid because the class cannot be
    // copied or moved.
    surface_ = cairo_pdf_surface_create_for_stream(&PdfCanvas::write, &bytes_, width, height);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        throw std::runtime_error("cairo could not make the PDF surface");
    }
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, std::string(creator).c_str());
    context_ = cairo_create(surface_);
    if (cairo_status(context_) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context_);
        cairo_surface_destroy(surface_);
        throw std::runtime_error("cairo could not make the PDF context");
    }
}

PdfCanvas::~PdfCanvas() {
    if (context_) {
        cairo_destroy(context_);
    }
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
}

void PdfCanvas::endPage() {
    cairo_show_page(context_);
}

std::string PdfCanvas::finish() {
    // The context's status must be read before it is destroyed, the surface's only after
    // finishing, which writes the remaining output.
    const cairo_status_t drawing = cairo_status(context_);
    cairo_destroy(context_);
    context_ = nullptr;
    cairo_surface_finish(surface_);
    const cairo_status_t writing = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (drawing != CAIRO_STATUS_SUCCESS || writing != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cairo could not write the PDF: ") +
                                 cairo_status_to_string(drawing != CAIRO_STATUS_SUCCESS ? drawing : writing));
    }
    return std::move(bytes_);
}

} // namespace orvanta::platform
