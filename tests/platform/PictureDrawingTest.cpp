/*
 * Draws pictures through a platform::Canvas laid over a cairo context and judges the result from
 * outside the canvas. One test writes a two-page PDF into a string, then reads it back with QPDF
 * for the embedded streams and with Poppler for the position. The other draws decoded pixels onto
 * an in-memory image and samples single pixels. In both, the surface must be finished or flushed
 * before its output is read.
 */
#include "platform/CairoCanvas.h"
#include "platform/Pictures.h"
#include "platform/Vips.h"

#include "TestSupport.h"
#include <cairo-pdf.h>

#include <gtest/gtest.h>
#include <poppler.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <vips/vips8>

#include <filesystem>

namespace orvanta {
namespace {

// cairo hands the PDF over in pieces; they are joined in the string behind closure in the order
// they come.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

TEST(PictureDrawing, BytesGoIntoThePdfAsTheyAreAtTheRectangle) {
    platform::startVips();
    // Band 0 of xyz is the x coordinate. The cast clips at 255, so column 300 holds 255 too.
    vips::VImage pixels = vips::VImage::xyz(320, 240)[0].cast(VIPS_FORMAT_UCHAR);
    pixels = vips::VImage::bandjoin({pixels, pixels, pixels});
    VipsBlob* blob = pixels.jpegsave_buffer(vips::VImage::option()->set("Q", 80));
    std::size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    auto jpeg = std::make_shared<const std::string>(static_cast<const char*>(data), length);
    // data points into the blob, so the copy above has to come before this release.
    vips_area_unref(VIPS_AREA(blob));

    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, 595, 842);
    cairo_t* context = cairo_create(surface);
    platform::Canvas canvas = platform::canvasOver(context);
    canvas.drawJpeg(jpeg, 50, 100, 160, 120);
    cairo_show_page(context);
    canvas.drawJpeg(jpeg, 300, 400, 32, 24);
    // The second page has no cairo_show_page: finishing the surface emits it together with the end
    // of the PDF. bytes is complete only once the context's reference and the surface's own are
    // both gone.
    cairo_destroy(context);
    cairo_surface_destroy(surface);

    // The image stream of each page is the JPEG itself.
    QPDF pdf;
    pdf.processMemoryFile("drawn", bytes.data(), bytes.size());
    const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    for (QPDFObjectHandle page : pages) {
        const std::map<std::string, QPDFObjectHandle> images = QPDFPageObjectHelper(page).getImages();
        ASSERT_EQ(images.size(), 1u);
        QPDFObjectHandle image = images.begin()->second;
        EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/DCTDecode");
        EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), 320);
        EXPECT_EQ(image.getDict().getKey("/Height").getIntValue(), 240);
        const std::shared_ptr<Buffer> raw = image.getRawStreamData();
        // Raw data is the stream before any filter is undone, so equality shows that nothing was
        // encoded again, not even for the small 32 x 24 rectangle on the second page.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()), *jpeg);
    }

    // Placed at the rectangle (Poppler measures from the top left, like the drawing).
    GBytes* held = g_bytes_new(bytes.data(), bytes.size());
    PopplerDocument* document = poppler_document_new_from_bytes(held, nullptr, nullptr);
    ASSERT_NE(document, nullptr);
    PopplerPage* first = poppler_document_get_page(document, 0);
    GList* mapping = poppler_page_get_image_mapping(first);
    ASSERT_NE(mapping, nullptr);
    const PopplerRectangle area = static_cast<PopplerImageMapping*>(mapping->data)->area;
    EXPECT_NEAR(area.x1, 50, 0.01);
    EXPECT_NEAR(area.y1, 100, 0.01);
    // The far edges are origin plus size: 50 + 160 = 210 and 100 + 120 = 220.
    EXPECT_NEAR(area.x2, 210, 0.01);
    EXPECT_NEAR(area.y2, 220, 0.01);
    poppler_page_free_image_mapping(mapping);
    g_object_unref(first);
    g_object_unref(document);
    g_bytes_unref(held);
}

TEST(PictureDrawing, PixelsAreDrawnIntoTheRectangle) {
    platform::startVips();
    // Red on the left half, blue on the right.
    const test::ScratchFolder folder("orvanta-halves");
    const std::filesystem::path file = folder / "halves.png";
    vips::VImage blue = vips::VImage::black(20, 10, vips::VImage::option()->set("bands", 3))
                            .new_from_image(std::vector<double>{0, 0, 255});
    blue.insert(blue.new_from_image(std::vector<double>{255, 0, 0}).crop(0, 0, 10, 10), 0, 0)
        .cast(VIPS_FORMAT_UCHAR)
        .pngsave(file.c_str());
    const std::optional<platform::Picture> picture = platform::thumbnail(file, 1600);
    ASSERT_TRUE(picture);

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
    cairo_t* context = cairo_create(image);
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_paint(context);
    platform::Canvas canvas = platform::canvasOver(context);
    // 20 x 10 pixels fill 40 x 20 units: red covers x 10 to 30, blue x 30 to 50, both from y 20 to
    // 40.
    canvas.drawPixels(*picture, 10, 20, 40, 20);
    cairo_destroy(context);
    cairo_surface_flush(image);
    // An RGB24 pixel is a native 32-bit word whose top byte is unused, hence the mask. The stride
    // counts bytes, so the row is found before the cast to words.
    auto at = [&](int x, int y) {
        const unsigned char* row =
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    };
    // The samples keep away from the seam at x = 30, where scaling may blend the colours.
    EXPECT_EQ(at(15, 30), 0xFF0000u);
    EXPECT_EQ(at(45, 30), 0x0000FFu);
    EXPECT_EQ(at(5, 30), 0xFFFFFFu);
    EXPECT_EQ(at(15, 45), 0xFFFFFFu);
    cairo_surface_destroy(image);
}

} // namespace
} // namespace orvanta
