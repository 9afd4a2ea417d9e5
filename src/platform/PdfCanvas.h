// A PDF document drawn page by page and written into memory.
#pragma once

#include "platform/Canvas.h"

#include <memory>
#include <string>
#include <string_view>

namespace orvanta::platform {

class PdfCanvas {
public:
    // Pages of width × height points; the document's Creator entry is `creator`. Throws
    // std::runtime_error when the document cannot be begun.
    PdfCanvas(double width, double height, std::string_view creator);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // The current page, in points with the origin at its top-left corner and y growing downwards.
    Canvas& canvas();

    // Ends the current page; drawing after it goes onto the next page.
    void endPage();

    // Writes out the document and returns its bytes. Throws std::runtime_error when drawing failed.
    std::string finish();

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

} // namespace orvanta::platform
