// A PDF document read from a file: whether it opens, its pages' text, its creation date, and its pages
// drawn as vectors onto a canvas.
#pragma once

#include "platform/Canvas.h"
#include "platform/Pictures.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvanta::platform {

class PdfDocument {
public:
    // None when the file does not open as a PDF: damaged, not a PDF, or locked by a user password
    // (a document with only an owner password opens). The file is only read.
    static std::optional<PdfDocument> open(const std::filesystem::path& file);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    int pageCount() const;
    // The plain text of a page, counted from 0; empty when the page or its text is missing.
    std::string pageText(int index) const;
    // The creation-date attribute, in seconds since 1970-01-01 UTC; none when missing or unreadable.
    std::optional<double> creationDate() const;

    // A page's size in points as it is shown: its crop box (the media box when it has none), width and
    // height swapped when the page is turned by 90 or 270 degrees. None when the page is missing.
    struct PageSize {
        double width = 0;
        double height = 0;
    };
    std::optional<PageSize> pageSize(int index) const;
    // Draws the page into the rectangle (user space, y downwards) turned by its rotation, scaled to fit
    // with its aspect kept and centred; nothing outside the rectangle is touched.
    void drawPage(int index, Canvas& canvas, double x, double y, double width, double height) const;
    // The page as a picture of `longerSide` pixels on its longer side, on white, turned by its rotation;
    // none when the page is missing or cannot be drawn.
    std::optional<Picture> pagePicture(int index, int longerSide) const;

private:
    struct Document;
    explicit PdfDocument(std::unique_ptr<Document> document);
    std::unique_ptr<Document> document_;
};

} // namespace orvanta::platform
