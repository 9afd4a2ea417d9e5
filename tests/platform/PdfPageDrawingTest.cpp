#include "platform/PdfDocument.h"

#include "TestSupport.h"
#include "platform/CairoCanvas.h"

#include <cairo-pdf.h>

#include <gtest/gtest.h>
#include <poppler.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <string>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

class PdfPageDrawingTest : public ::testing::Test {
protected:
    // A one-page document of the size: a black square of 100 points in the lower-left corner of the
    // page (as PDF coordinates count) and a line of text, with the extra page keys.
    fs::path document(const std::string& name, double width, double height,
                      const std::string& pageKeys = "") {
        std::string bytes;
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, width, height);
        cairo_t* context = cairo_create(surface);
        cairo_rectangle(context, 0, height - 100, 100, 100);
        cairo_fill(context);
        cairo_select_font_face(context, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(context, 20);
        cairo_move_to(context, 150, height / 2);
        cairo_show_text(context, "Quarterly statement");
        cairo_destroy(context);
        cairo_surface_destroy(surface);

        QPDF pdf;
        pdf.processMemoryFile(name.c_str(), bytes.data(), bytes.size());
        QPDFObjectHandle page = pdf.getAllPages().at(0);
        if (!pageKeys.empty()) {
            for (auto item : QPDFObjectHandle::parse(pageKeys).ditems()) {
                page.replaceKey(item.first, item.second);
            }
        }
        const fs::path file = folder / name;
        QPDFWriter writer(pdf, file.c_str());
        writer.write();
        return file;
    }

    // Draws the page into a white 200 x 200 image at (20, 30) with the size given.
    static cairo_surface_t* drawn(const platform::PdfDocument& document, double width, double height) {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
        cairo_t* context = cairo_create(image);
        cairo_set_source_rgb(context, 1, 1, 1);
        cairo_paint(context);
        platform::Canvas canvas = platform::canvasOver(context);
        document.drawPage(0, canvas, 20, 30, width, height);
        cairo_destroy(context);
        cairo_surface_flush(image);
        return image;
    }

    static bool black(cairo_surface_t* image, int x, int y) {
        const unsigned char* row =
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
        return (pixel & 0xFFFFFF) < 0x404040;
    }

    test::ScratchFolder folder{"orvanta-pdfpage"};
};

TEST_F(PdfPageDrawingTest, RotatedPageIsMeasuredAndDrawnAsShown) {
    // Turned by 90 degrees clockwise the page is landscape and its lower-left corner comes to the top left.
    const auto page = platform::PdfDocument::open(document("turned.pdf", 612, 792, "<< /Rotate 90 >>"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->pageSize(0));
    EXPECT_DOUBLE_EQ(page->pageSize(0)->width, 792);
    EXPECT_DOUBLE_EQ(page->pageSize(0)->height, 612);
    EXPECT_FALSE(page->pageSize(1));
    // 792 x 612 into 158.4 x 122.4: scale 0.2, the square 20 x 20 at the rectangle's top left.
    cairo_surface_t* image = drawn(*page, 158.4, 122.4);
    EXPECT_TRUE(black(image, 25, 35));
    EXPECT_TRUE(black(image, 38, 48));
    EXPECT_FALSE(black(image, 25, 140)); // the bottom left of the rectangle
    EXPECT_FALSE(black(image, 170, 35)); // the top right
    EXPECT_FALSE(black(image, 15, 35));  // outside the rectangle
    cairo_surface_destroy(image);
}

TEST_F(PdfPageDrawingTest, CropBoxIsThePageAndAspectIsKept) {
    // Only the crop box from (0, 0) to (300, 400) counts; drawn into a square it is centred across.
    const auto page =
        platform::PdfDocument::open(document("cropped.pdf", 595, 842, "<< /CropBox [0 0 300 400] >>"));
    ASSERT_TRUE(page);
    EXPECT_DOUBLE_EQ(page->pageSize(0)->width, 300);
    EXPECT_DOUBLE_EQ(page->pageSize(0)->height, 400);
    // Scale 0.4: 120 x 160 centred in 160 x 160, from x 40; the square (lower left) 40 x 40 at the bottom.
    cairo_surface_t* image = drawn(*page, 160, 160);
    EXPECT_TRUE(black(image, 20 + 20 + 5, 30 + 160 - 5));
    EXPECT_FALSE(black(image, 20 + 20 - 5, 30 + 160 - 5)); // left of the centred page
    EXPECT_FALSE(black(image, 20 + 20 + 5, 30 + 5));       // its top left
    cairo_surface_destroy(image);
}

TEST_F(PdfPageDrawingTest, PageIsDrawnAsVectors) {
    const auto page = platform::PdfDocument::open(document("statement.pdf", 595, 842));
    ASSERT_TRUE(page);
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, 595, 842);
    cairo_t* context = cairo_create(surface);
    platform::Canvas canvas = platform::canvasOver(context);
    page->drawPage(0, canvas, 100, 100, 254, 360);
    cairo_destroy(context);
    cairo_surface_destroy(surface);

    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    PopplerDocument* written = poppler_document_new_from_bytes(data, nullptr, nullptr);
    ASSERT_NE(written, nullptr);
    PopplerPage* first = poppler_document_get_page(written, 0);
    gchar* text = poppler_page_get_text(first);
    EXPECT_NE(std::string(text).find("Quarterly statement"), std::string::npos);
    GList* images = poppler_page_get_image_mapping(first);
    EXPECT_EQ(images, nullptr);
    poppler_page_free_image_mapping(images);
    g_free(text);
    g_object_unref(first);
    g_object_unref(written);
    g_bytes_unref(data);
}

} // namespace
} // namespace orvanta
