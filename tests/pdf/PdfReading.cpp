/*
 * Opens a finished PDF from memory with poppler and answers questions about it in plain C++
 * values: text, positions, document information, image resolution and rendered pixels. The
 * constructor loads the document once, and each page query then fetches its page through a
 * short-lived PageRef. Apart from opened, pageCount and text, the methods hand the document to
 * poppler unchecked, so callers confirm opened() first. What poppler allocates is copied and freed
 * within the method; only the surface from image() passes to the caller.
 */
#include "PdfReading.h"

#include <gtest/gtest.h>
#include <poppler.h>

namespace orvanta::test {

// Owns the one reference to the poppler document and drops it on destruction. The pointer stays
// null when loading failed.
struct PdfReading::Document {
    PopplerDocument* document = nullptr;
    ~Document() {
        if (document) {
            g_object_unref(document);
        }
    }
};

PdfReading::PdfReading(const std::string& bytes) : document_(std::make_unique<Document>()) {
    // g_bytes_new copies the bytes, so the caller's string need not outlive this object.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    document_->document = poppler_document_new_from_bytes(data, nullptr, &error);
    g_bytes_unref(data);
    if (error) {
        // Marks the test as failed without ending it, so the object exists with a null document
        // and opened() returns false.
        ADD_FAILURE() << "the PDF does not open: " << error->message;
        g_error_free(error);
    }
}

// Defaulted here and not in the class, because the unique_ptr needs the complete Document type to
// delete it.
PdfReading::~PdfReading() = default;

bool PdfReading::opened() const {
    return document_->document != nullptr;
}

int PdfReading::pageCount() const {
    return opened() ? poppler_document_get_n_pages(document_->document) : 0;
}

namespace {

// Holds the page reference that poppler hands over and releases it at the end of the scope, on
// every return path. Use it only as a local and do not copy it: two copies would release the same
// page twice.
struct PageRef {
    PopplerPage* page;
    PageRef(PopplerDocument* document, int index) : page(poppler_document_get_page(document, index)) {}
    ~PageRef() {
        if (page) {
            g_object_unref(page);
        }
    }
};

} // namespace

double PdfReading::pageWidth(int index) const {
    PageRef ref(document_->document, index);
    double width = 0;
    double height = 0;
    poppler_page_get_size(ref.page, &width, &height);
    return width;
}

double PdfReading::pageHeight(int index) const {
    PageRef ref(document_->document, index);
    double width = 0;
    double height = 0;
    poppler_page_get_size(ref.page, &width, &height);
    return height;
}

std::string PdfReading::pageText(int index) const {
    PageRef ref(document_->document, index);
    char* text = poppler_page_get_text(ref.page);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::string PdfReading::text() const {
    std::string all;
    for (int i = 0; i < pageCount(); ++i) {
        all += pageText(i);
        // The form feed keeps the last word of a page apart from the first of the next: pages "a"
        // and "b" give "a\fb\f". A phrase that runs over a page break is therefore not found in
        // the result.
        all += '\f';
    }
    return all;
}

std::string PdfReading::creator() const {
    gchar* creator = poppler_document_get_creator(document_->document);
    std::string result = creator ? creator : "";
    g_free(creator);
    return result;
}

PdfReading::Information PdfReading::information() const {
    // Copies a string that poppler allocated and frees it; a missing entry becomes an empty
    // string.
    auto take = [](gchar* text) {
        std::string result = text ? text : "";
        g_free(text);
        return result;
    };
    Information information;
    information.creator = take(poppler_document_get_creator(document_->document));
    information.producer = take(poppler_document_get_producer(document_->document));
    information.title = take(poppler_document_get_title(document_->document));
    // Without a creation date in the PDF, created keeps its initial value; otherwise it is in
    // seconds since 1970.
    if (GDateTime* created = poppler_document_get_creation_date_time(document_->document)) {
        information.created = g_date_time_to_unix(created);
        g_date_time_unref(created);
    }
    return information;
}

std::vector<PdfReading::Found> PdfReading::find(int index, const std::string& text) const {
    PageRef ref(document_->document, index);
    double width = 0;
    double height = 0;
    poppler_page_get_size(ref.page, &width, &height);
    GList* matches = poppler_page_find_text(ref.page, text.c_str());
    std::vector<Found> found;
    for (GList* element = matches; element; element = element->next) {
        auto* rect = static_cast<PopplerRectangle*>(element->data);
        // Poppler counts y from the bottom.
        found.push_back({rect->x1, height - rect->y2, rect->x2, height - rect->y1});
        poppler_rectangle_free(rect);
    }
    g_list_free(matches);
    return found;
}

std::vector<PdfReading::Character> PdfReading::characters(int index) const {
    PageRef ref(document_->document, index);
    char* text = poppler_page_get_text(ref.page);
    PopplerRectangle* boxes = nullptr;
    guint count = 0;
    std::vector<Character> result;
    if (text && poppler_page_get_text_layout(ref.page, &boxes, &count)) {
        const char* at = text;
        // Poppler gives one box for each character, not each byte, so the text advances by whole
        // UTF-8 characters; a two-byte "·" uses one box. The loop ends with the shorter of the
        // two.
        for (guint i = 0; i < count && *at; ++i) {
            const char* next = g_utf8_next_char(at);
            // These boxes count y from the top.
            result.push_back({std::string(at, next), {boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2}});
            at = next;
        }
    }
    g_free(boxes);
    g_free(text);
    return result;
}

std::vector<double> PdfReading::imageResolutions(int index) const {
    PageRef ref(document_->document, index);
    GList* mapping = poppler_page_get_image_mapping(ref.page);
    std::vector<double> resolutions;
    for (GList* element = mapping; element; element = element->next) {
        auto* image = static_cast<PopplerImageMapping*>(element->data);
        cairo_surface_t* pixels = poppler_page_get_image(ref.page, image->image_id);
        if (pixels) {
            // Pixels per point across the width: 600 pixels shown 144 points wide give about 4.17,
            // which is 300 per inch. Images that poppler cannot supply are skipped, so the list
            // may be shorter than the page's images.
            resolutions.push_back(cairo_image_surface_get_width(pixels) / (image->area.x2 - image->area.x1));
            cairo_surface_destroy(pixels);
        }
    }
    poppler_page_free_image_mapping(mapping);
    return resolutions;
}

cairo_surface_t* PdfReading::image(int index, double scale) const {
    PageRef ref(document_->document, index);
    double width = 0;
    double height = 0;
    poppler_page_get_size(ref.page, &width, &height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width * scale),
                                                          static_cast<int>(height * scale));
    cairo_t* context = cairo_create(surface);
    // A new surface is all black and rendering adds no paper colour, so without this white ground
    // black text could not be seen.
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_paint(context);
    cairo_scale(context, scale, scale);
    poppler_page_render(ref.page, context);
    cairo_destroy(context);
    cairo_surface_flush(surface);
    return surface;
}

// Lets GoogleTest print readable values when a comparison of Information fails.
std::ostream& operator<<(std::ostream& out, const PdfReading::Information& information) {
    return out << "Creator \"" << information.creator << "\", Producer \"" << information.producer
               << "\", Title \"" << information.title << "\", created " << information.created;
}

// Averages the three colour channels of one pixel, from 0 for black to 255 for white; pure red
// gives 85. The image must have 32-bit pixels, as image() makes them, and x and y must lie inside
// it, since neither is checked.
int grayAt(cairo_surface_t* image, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    const auto pixel = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
    const int red = (pixel >> 16) & 0xFF;
    const int green = (pixel >> 8) & 0xFF;
    const int blue = pixel & 0xFF;
    return (red + green + blue) / 3;
}

} // namespace orvanta::test
