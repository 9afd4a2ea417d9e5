// The first page of a PDF file, drawn as vectors into a cairo context (Poppler).
#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace orvanta::platform {

class PdfFirstPage {
public:
    // None when the file cannot be opened as a PDF (also with a user password) or has no pages.
    static std::optional<PdfFirstPage> open(const std::filesystem::path& file);

    // The crop box (the media box when the page has none) in points, as the page is shown: width and
    // height swapped when the page is rotated by 90 or 270 degrees.
    double width() const { return width_; }
    double height() const { return height_; }

    // Draws the page into the rectangle (user space, y downwards) turned by its rotation, scaled to fit
    // with its aspect kept and centred; nothing outside the rectangle is touched.
    void draw(cairo_t* context, double x, double y, double width, double height) const;

private:
    struct Document;
    std::shared_ptr<Document> document_;
    double width_ = 0;
    double height_ = 0;
};

} // namespace orvanta::platform
