// A PDF document drawn page by page through cairo and written into memory.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

namespace orvanta::platform {

class PdfCanvas {
public:
    // Pages of width × height points; the document's Creator entry is `creator`. Throws
    // std::runtime_error when the surface or its context cannot be made.
    PdfCanvas(double width, double height, std::string_view creator);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // User space in points with the origin at the page's top-left corner and y growing downwards.
    cairo_t* context() { return context_; }

    // Ends the current page; drawing after it goes onto the next page.
    void endPage();

    // Writes out the document and returns its bytes. Throws std::runtime_error when drawing failed.
    std::string finish();

private:
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);

    std::string bytes_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* context_ = nullptr;
};

} // namespace orvanta::platform
