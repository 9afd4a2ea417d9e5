// Reads a produced PDF back through Poppler for the tests.
#pragma once

#include <cairo.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace orvanta::test {

class PdfReading {
public:
    // Fails the calling test (ADD_FAILURE) when the bytes do not open.
    explicit PdfReading(const std::string& bytes);
    ~PdfReading();

    bool opened() const;
    int pageCount() const;
    // Points.
    double pageWidth(int index) const;
    double pageHeight(int index) const;
    std::string pageText(int index) const;
    // Every page's text, pages joined by a form feed.
    std::string text() const;
    std::string creator() const;
    // The document information dictionary's entries.
    struct Information {
        std::string creator;
        std::string producer;
        std::string title;
        long long created = 0; // seconds since 1970, or 0
        bool operator==(const Information&) const = default;
    };
    Information information() const;
    // Where the text stands on the page, in points from the top-left corner.
    struct Found {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
    };
    std::vector<Found> find(int index, const std::string& text) const;
    // Every character of the page's text with the box of what was drawn for it.
    struct Character {
        std::string text;
        Found box;
    };
    std::vector<Character> characters(int index) const;
    // Pixels per point of every image drawn on the page, across its width.
    std::vector<double> imageResolutions(int index) const;
    // The page rendered at `scale` pixels per point on white; owned by the caller.
    cairo_surface_t* image(int index, double scale) const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

std::ostream& operator<<(std::ostream& out, const PdfReading::Information& information);

// Gray level 0..255 of the pixel at (x, y) of an RGB24 or ARGB32 image.
int grayAt(cairo_surface_t* image, int x, int y);

} // namespace orvanta::test
