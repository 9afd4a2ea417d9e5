/*
 * Checks how photos, screenshots and document pages turn into pieces of the exported PDF: drawn
 * size and place, encoding, black masks over hidden text, and the result when a file cannot be
 * read. The helpers write input files into a scratch folder; the tests hand these to the pictures
 * of a test export or to a whole PDFExporter run, then inspect the PDF bytes that come out. qpdf
 * supplies the stored image streams, Poppler the positions, text and renderings, and libvips
 * decodes pixels. Tests that make pictures ahead of the layout call prepare, or plan and then
 * start, before asking for pieces.
 */
#include "pdf/PicturePieces.h"

#include "ExportFixtures.h"
#include "PdfReading.h"
#include "TestSupport.h"
#include "model/Text.h"
#include "pdf/HiddenBoxes.h"
#include "pdf/PDFExporter.h"
#include "platform/Vips.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>
#include <poppler.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <vips/vips8>

#include <algorithm>
#include <fstream>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// A white picture of the size, or one of the colour.
void writePicture(const fs::path& file, int width, int height, std::vector<double> colour = {255, 255, 255}) {
    // libvips has to be started before its first operation. Doing it here spares the tests that
    // only write pictures from starting it themselves.
    platform::startVips();
    // The black image only supplies the size. new_from_image fills that size with one constant
    // value per band, so a colour needs three numbers to give an RGB picture.
    vips::VImage picture = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                               .new_from_image(colour)
                               .cast(VIPS_FORMAT_UCHAR)
                               .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // The extension picks the format. PNG keeps the values exact, which the mask test needs when
    // it expects 255; a JPEG at quality 95 may come back slightly off.
    if (file.extension() == ".png") {
        picture.pngsave(file.c_str());
    } else {
        picture.jpegsave(file.c_str(), vips::VImage::option()->set("Q", 95));
    }
}

// Cairo's write callback: the closure is the std::string given when the surface was created, and
// each chunk is added at its end. The length is passed on because PDF data may hold zero bytes.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A one-page document with lines of text; `pageKeys` are added to the page dictionary.
fs::path writeDocument(const fs::path& file, double width, double height, const std::string& pageKeys = "",
                       const std::vector<std::string>& lines = {"Tenancy agreement"}) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, width, height);
    cairo_t* context = cairo_create(surface);
    cairo_select_font_face(context, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(context, 24);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Baselines lie 40 points apart, at 100, 140 and so on from the top, so each string
        // becomes a line of its own in the page's text.
        cairo_move_to(context, 60, 100 + 40 * static_cast<double>(i));
        cairo_show_text(context, lines[i].c_str());
    }
    // Destroying the surface finishes the PDF and sends its last chunks to append. Until then the
    // bytes are incomplete, so this has to come before qpdf opens them.
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    QPDF pdf;
    // qpdf reads from this buffer on demand instead of copying it, so the string has to outlive
    // the QPDF object. It is declared earlier and therefore destroyed later.
    pdf.processMemoryFile("document", bytes.data(), bytes.size());
    // The keys are written as a PDF dictionary, for example "<< /Rotate 90 >>". Each entry
    // replaces the page's own entry of that name or is added when there is none.
    if (!pageKeys.empty()) {
        QPDFObjectHandle page = pdf.getAllPages().at(0);
        for (auto item : QPDFObjectHandle::parse(pageKeys).ditems()) {
            page.replaceKey(item.first, item.second);
        }
    }
    QPDFWriter(pdf, file.c_str()).write();
    return file;
}

// One image stream with its size in pixels, not points. The filter is the name with its slash,
// such as "/DCTDecode", and stays empty when the stream has no filter or an array of them.
struct EmbeddedImage {
    std::string filter;
    long long width = 0;
    long long height = 0;
    std::string bytes; // as stored
};

// Every image of every page of the document, as qpdf reads it.
std::vector<EmbeddedImage> embeddedImages(const std::string& pdf) {
    QPDF document;
    document.processMemoryFile("rendered", pdf.data(), pdf.size());
    std::vector<EmbeddedImage> images;
    for (QPDFObjectHandle page : document.getAllPages()) {
        for (auto& [name, image] : QPDFPageObjectHelper(page).getImages()) {
            QPDFObjectHandle dict = image.getDict();
            // The raw data is the stream before any filter is undone. For a /DCTDecode image that
            // is a complete JPEG file, which is why tests can search it for JPEG markers or load
            // it with libvips.
            const std::shared_ptr<Buffer> raw = image.getRawStreamData();
            images.push_back({dict.getKey("/Filter").isName() ? dict.getKey("/Filter").getName() : "",
                              dict.getKey("/Width").getIntValue(), dict.getKey("/Height").getIntValue(),
                              std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize())});
        }
    }
    return images;
}

// Where the images of the first page are drawn, in points from the top-left corner.
std::vector<PopplerRectangle> imageAreas(const std::string& pdf) {
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    std::vector<PopplerRectangle> areas;
    // A PDF that does not open gives an empty list rather than a crash; the callers then fail on
    // their check that exactly one area was found.
    if (document) {
        PopplerPage* page = poppler_document_get_page(document, 0);
        GList* mapping = poppler_page_get_image_mapping(page);
        for (GList* element = mapping; element; element = element->next) {
            // The rectangle is copied out by value, so it stays valid after the mapping is freed
            // below.
            areas.push_back(static_cast<PopplerImageMapping*>(element->data)->area);
        }
        poppler_page_free_image_mapping(mapping);
        g_object_unref(page);
        g_object_unref(document);
    }
    g_bytes_unref(bytes);
    return areas;
}

// Lays the piece out as the only content of a document and returns the PDF bytes, so any image
// found in them must come from that piece and it stands at the top of the column.
std::string renderedAlone(Layout& layout, const Piece& piece) {
    return layout.write(layout.pages({piece}).pages);
}

TEST(PicturePieces, DrawnSizeFollowsTheScaleRule) {
    const double column = 495; // A4
    struct Case {
        double width, height, maxWidth, maxHeight, drawnWidth, drawnHeight;
    };
    // The scale is the smallest of the width limit, the height limit and 1.5, and the results are
    // rounded down. For the photo, 346.5 / 1600 is smaller than 320 / 1200, giving 346.5 by 259.9
    // and so 346 by 259. The A4 page is bound by its height instead: 360 / 842 makes 595 wide
    // become 254. A zero width stays zero without upsetting the height.
    for (const Case& c : std::vector<Case>{
             {1600, 1200, 0.7 * column, 320, 346, 259}, // a photo
             {100, 50, 0.7 * column, 320, 150, 75},     // at most 1.5 points per pixel
             {595, 842, 0.62 * column, 360, 254, 360},  // an A4 document page
             {792, 612, 0.62 * column, 360, 306, 237},  // a US Letter page turned by 90 degrees
             {1, 1, 100, 50, 1, 1},
             {0, 40, 100, 50, 0, 50},
         }) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Pictures::DrawnSize drawn = Pictures::drawnSize(c.width, c.height, c.maxWidth, c.maxHeight);
        EXPECT_EQ(drawn.width, c.drawnWidth);
        EXPECT_EQ(drawn.height, c.drawnHeight);
    }
}

// The pixel size of the stream and the drawn size are separate. The 4000 by 3000 file is reduced
// by 0.4 to 1600 by 1200 pixels, yet drawn as large as the 1600 by 1200 one; the 100 by 50 file
// keeps its pixels and is only drawn 1.5 times as large.
TEST(PicturePieces, PhotoIsOneJpegOfAtMost1600PixelsAtTheScaleRule) {
    test::ScratchFolder folder;
    test::Export exported{ExportInput{}};
    Layout& layout = exported.layout;
    const double column = layout.columnWidth();
    // Drawn 346 × 259 and 150 × 75 points by the scale rule; the piece is 10 points higher.
    for (auto [name, width, height, streamWidth, streamHeight, drawnWidth, drawnHeight] :
         {std::tuple{"photo.jpg", 1600, 1200, 1600, 1200, 346, 259},
          std::tuple{"large.jpg", 4000, 3000, 1600, 1200, 346, 259},
          std::tuple{"tiny.png", 100, 50, 100, 50, 150, 75}}) {
        SCOPED_TRACE(name);
        writePicture(folder / name, width, height, {30, 120, 200});
        const std::optional<Piece> piece =
            exported.pictures.imagePiece(folder / name, 0, 0.7 * column, 320, {});
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->height, drawnHeight + 10);
        EXPECT_FALSE(piece->keepWithNext);
        EXPECT_FALSE(piece->breakBefore);
        EXPECT_FALSE(piece->marker);

        const std::string pdf = renderedAlone(layout, *piece);
        const std::vector<EmbeddedImage> images = embeddedImages(pdf);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].filter, "/DCTDecode");
        EXPECT_EQ(images[0].width, streamWidth);
        EXPECT_EQ(images[0].height, streamHeight);
        // Encoded here at quality 0.8, not the file's own JPEG: the first luminance quantiser is 6.
        const std::size_t table = images[0].bytes.find("\xFF\xDB");
        // The marker FF DB is followed by two length bytes and one byte for precision and table
        // number, so the first quantiser is at offset 5. The standard table starts with 16;
        // quality 80 scales it by 40 percent to 6, whereas quality 95 would give 2.
        ASSERT_NE(table, std::string::npos);
        EXPECT_EQ(static_cast<unsigned char>(images[0].bytes[table + 5]), 6);

        const std::vector<PopplerRectangle> areas = imageAreas(pdf);
        ASSERT_EQ(areas.size(), 1u);
        // The left edge of the column is at 50 points, and a piece that opens the page has its
        // picture's top edge at 76.
        EXPECT_NEAR(areas[0].x1, 50, 0.01);
        EXPECT_NEAR(areas[0].y1, 76, 0.01);
        EXPECT_NEAR(areas[0].x2 - areas[0].x1, drawnWidth, 0.01);
        EXPECT_NEAR(areas[0].y2 - areas[0].y1, drawnHeight, 0.01);
    }
}

// The second argument of imagePiece places the picture: 0 sets it at the left edge of the column,
// 1 at the right. On A4 the right edge is 50 + 495 = 545 points. Letter paper is tried too, since
// both the page width and the column change.
TEST(PicturePieces, RightAlignedPictureIsFlushWithTheColumnsRightEdge) {
    test::ScratchFolder folder;
    writePicture(folder / "attached.jpg", 800, 600);
    for (PaperSize paper : {PaperSize::a4, PaperSize::letter}) {
        ExportInput input;
        input.settings.paper = paper;
        test::Export exported(input);
        Layout& layout = exported.layout;
        const double column = layout.columnWidth();
        const std::optional<Piece> piece =
            exported.pictures.imagePiece(folder / "attached.jpg", 1, 0.5 * column, 220, {});
        ASSERT_TRUE(piece);
        const std::vector<PopplerRectangle> areas = imageAreas(renderedAlone(layout, *piece));
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_NEAR(areas[0].x2, layout.width - 50, 0.01);
        EXPECT_NEAR(areas[0].x2 - areas[0].x1, Pictures::drawnSize(800, 600, 0.5 * column, 220).width, 0.01);
    }
}

TEST(PicturePieces, MaskCoversTheGrownBoxesFromTheLowerLeft) {
    test::ScratchFolder folder;
    writePicture(folder / "white.png", 1000, 2000);
    // The limit of 2000 equals the picture's longer side, so nothing is scaled and the pixel
    // positions below follow directly from the box's fractions.
    const std::optional<platform::Picture> picture = Pictures::thumbnail(folder / "white.png", 2000);
    ASSERT_TRUE(picture);
    // Without boxes the picture stays as it was, white in the corner that the next mask covers.
    EXPECT_EQ(Pictures::masked(*picture, {}).pixel(0, 0)[0], 255);
    // The left half of the top tenth: x -4 to 504 and y 1797 to 2003 from the bottom, clipped; from the
    // top, columns 0 to 503 and rows 0 to 202.
    const platform::Picture masked = Pictures::masked(*picture, {TextBox{"secret", 0, 0.9, 0.5, 0.1}});
    // The points sit on both sides of the mask's edge: (503, 202) is its last black pixel, while
    // one column further or one row lower is white. An error of a single pixel in growing or
    // flipping the box fails here.
    for (auto [x, y, black] : std::vector<std::tuple<int, int, bool>>{
             {0, 0, true}, {503, 202, true}, {504, 202, false}, {503, 203, false}, {700, 1000, false}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(masked.pixel(x, y)[0] == 0, black);
    }
}

TEST(PicturePieces, MaskedScreenshotIsBlackInsideTheGrownBoxInThePdf) {
    test::ScratchFolder folder;
    writePicture(folder / "screen.png", 800, 1600);
    test::Export exported{ExportInput{}};
    Layout& layout = exported.layout;
    const std::optional<Piece> piece = exported.pictures.imagePiece(
        folder / "screen.png", 0, 0.4 * layout.columnWidth(), 320, {TextBox{"call Robin", 0, 0.9, 0.5, 0.1}});
    ASSERT_TRUE(piece);
    const std::vector<EmbeddedImage> images = embeddedImages(renderedAlone(layout, *piece));
    ASSERT_EQ(images.size(), 1u);
    // The stored stream is decoded itself, so the test sees what the PDF really holds. With 800 by
    // 1600 pixels the picture is within the size limit, and its columns and rows match those of
    // the file.
    vips::VImage drawn = vips::VImage::new_from_buffer(images[0].bytes.data(), images[0].bytes.size(), "");
    ASSERT_EQ(drawn.width(), 800);
    // Grown box: columns 0 to 403, rows 0 to 162 from the top.
    auto gray = [&](int x, int y) { return drawn.getpoint(x, y)[0]; };
    // JPEG blurs the sharp edge a little, so the points keep a few pixels' distance and the limits
    // are 40 and 215 instead of 0 and 255. Column 400 is inside the box that ends at 403, column
    // 408 outside.
    EXPECT_LT(gray(2, 2), 40);
    EXPECT_LT(gray(400, 159), 40);
    EXPECT_GT(gray(408, 80), 215);
    EXPECT_GT(gray(200, 167), 215);
}

// The hidden text holds one phrase per line. Case does not matter, but spaces within a phrase do:
// "Rob in" is not a match for "Robin".
TEST(PicturePieces, HiddenBoxesAreTheLinesHoldingAPhrase) {
    Evidence shot;
    shot.kind = ItemKind::screenshot;
    shot.textBoxes = {
        {"call ROBIN later", 0, 0.5, 1, 0.1}, {"Rob in", 0, 0.3, 1, 0.1}, {"robin robin", 0, 0.1, 1, 0.1}};
    // Blank lines in the setting are no phrases. If they counted, a phrase of nothing would match
    // each box and cover the whole screenshot.
    EXPECT_EQ(hiddenBoxes(shot, "\n   \nRobin"),
              (std::vector<TextBox>{shot.textBoxes[0], shot.textBoxes[2]}));
    // The first box holds both phrases but is listed once, and the boxes keep their order.
    EXPECT_EQ(hiddenBoxes(shot, "Robin\nlater"),
              (std::vector<TextBox>{shot.textBoxes[0], shot.textBoxes[2]}));
    EXPECT_TRUE(hiddenBoxes(shot, " \n\t").empty());
}

// The turned page is stored as 612 by 792 with /Rotate 90, so its drawn size has to follow the
// displayed 792 by 612, giving 306 by 237. Finding its text while the PDF holds no image shows
// that it was not turned into pixels.
TEST(PicturePieces, DocumentPageIsDrawnAsVectorsCentredInTheColumn) {
    test::ScratchFolder folder;
    test::Export exported{ExportInput{}};
    Layout& layout = exported.layout;
    for (auto [name, width, height, keys, drawnWidth, drawnHeight] :
         {std::tuple{"a4.pdf", 595.0, 842.0, "", 254.0, 360.0},
          std::tuple{"turned.pdf", 612.0, 792.0, "<< /Rotate 90 >>", 306.0, 237.0}}) {
        SCOPED_TRACE(name);
        const std::optional<Piece> piece =
            exported.pictures.documentPiece(writeDocument(folder / name, width, height, keys));
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->height, drawnHeight + 10);
        const std::string pdf = renderedAlone(layout, *piece);
        test::PdfReading reading(pdf);
        EXPECT_NE(reading.pageText(0).find("Tenancy agreement"), std::string::npos);
        EXPECT_TRUE(embeddedImages(pdf).empty());

        // White inside the square border; the border in the rule's grey at the rectangle's edges.
        cairo_surface_t* image = reading.image(0, 2);
        // Half of the free column width lies on each side: for the A4 page 50 + (495 - 254) / 2 =
        // 170.5 points. At 2 pixels per point the left border is then looked for at column 341.
        const double left = 50 + (495 - drawnWidth) / 2;
        EXPECT_EQ(test::grayAt(image, static_cast<int>((left + 3) * 2),
                               static_cast<int>((76 + drawnHeight - 3) * 2)),
                  255);
        EXPECT_LT(
            test::grayAt(image, static_cast<int>(left * 2), static_cast<int>((76 + drawnHeight / 2) * 2)),
            245);
        EXPECT_LT(
            test::grayAt(image, static_cast<int>((left + drawnWidth) * 2), static_cast<int>((76 + 20) * 2)),
            245);
        // The caller owns the surface that image() returns, so it is released in each round.
        cairo_surface_destroy(image);
    }
}

// One document is free of the phrase, one holds it in capitals on one line, and one has it split
// between two lines. The last two must be drawn as pictures, since text kept as vectors could
// still be searched and copied.
TEST(PicturePieces, DocumentPageWithAHiddenPhraseIsAPictureWithoutText) {
    test::ScratchFolder folder;
    const std::vector<std::pair<std::string, std::vector<std::string>>> documents = {
        {"lease.pdf", {"Tenancy agreement"}},
        {"letter.pdf", {"Dear Ms ROSA VIDAL,", "your keys are ready."}},
        // The phrase broken over two lines of the page.
        {"note.pdf", {"Signed by Rosa", "Vidal on arrival"}},
    };
    ExportInput input;
    input.settings.hiddenText = "rosa vidal";
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const std::string id = "d" + std::to_string(i);
        Evidence document;
        document.kind = ItemKind::document;
        document.date = test::utc(2024, 3, 5 + static_cast<int>(i));
        document.sender = "Home";
        // The item's text is the bare file stem, such as "letter", so the searched words could
        // only reach the output through the drawn pages.
        document.text = fs::path(documents[i].first).stem();
        document.fileID = id;
        document.position = 1;
        document.imageURL = writeDocument(folder / documents[i].first, 595, 842, "", documents[i].second);
        input.items.push_back(document);
        input.files[id] = FileRecord{documents[i].first, id, 1};
    }
    const PDFExporter::Output output = PDFExporter::make(input);
    test::PdfReading pdf(output.data);
    // Lowercasing lets the search for "vidal" also catch "VIDAL" from the letter.
    const std::string text = lowercased(pdf.text());
    EXPECT_TRUE(test::contains(text, "tenancy agreement"));
    // "keys are ready" is not part of the phrase. Its absence shows that the whole page lost its
    // text, not just the matching line.
    for (const char* word : {"vidal", "keys are ready", "arrival"}) {
        EXPECT_FALSE(test::contains(text, word)) << word;
    }
    // The lease stays vectors; the other two pages are JPEG pictures sharp enough to print, on pages 2
    // to 4.
    EXPECT_TRUE(pdf.imageResolutions(1).empty());
    // An A4 page made 1600 pixels high and drawn 360 points high has about 4.4 pixels per point,
    // so 4.0 leaves a little room for rounding.
    for (int page : {2, 3}) {
        const std::vector<double> resolutions = pdf.imageResolutions(page);
        ASSERT_EQ(resolutions.size(), 1u) << page;
        EXPECT_GE(resolutions[0], 4.0);
    }
    std::size_t jpegs = 0;
    for (const EmbeddedImage& image : embeddedImages(output.data)) {
        jpegs += image.filter == "/DCTDecode" && std::max(image.width, image.height) == 1600 ? 1 : 0;
    }
    EXPECT_EQ(jpegs, 2u);

    // A piece asked for outside an export checks its page the same way.
    test::Export exported(input);
    // Nothing was prepared in this export, so the check for the hidden phrase has to take place
    // while the piece itself is made.
    const std::optional<Piece> piece = exported.pictures.documentPiece(folder / "letter.pdf");
    ASSERT_TRUE(piece);
    const std::string alone = renderedAlone(exported.layout, *piece);
    EXPECT_FALSE(test::contains(lowercased(test::PdfReading(alone).text()), "vidal"));
    EXPECT_EQ(embeddedImages(alone).size(), 1u);
}

TEST(PicturePieces, UnreadableFilesGiveNoPiece) {
    test::ScratchFolder folder;
    test::Export exported{ExportInput{}};
    const fs::path broken = folder.write("broken.jpg", "not a picture");
    EXPECT_FALSE(exported.pictures.imagePiece(broken, 0, 300, 300, {}));
    EXPECT_FALSE(exported.pictures.imagePiece(folder / "missing.png", 0, 300, 300, {}));
    EXPECT_FALSE(exported.pictures.documentPiece(folder.write("damaged.pdf", "%PDF-1.4\ngarbage")));
    // This file is a valid PDF with no pages. It opens without an error, yet there is no first
    // page to draw, so it gives no piece either.
    QPDF empty;
    empty.emptyPDF();
    QPDFWriter((empty), (folder / "empty.pdf").c_str()).write();
    EXPECT_FALSE(exported.pictures.documentPiece(folder / "empty.pdf"));
    EXPECT_FALSE(exported.pictures.documentPiece(broken));
}

// The picture has 200,020,000 pixels, just past the limit. Only the picture is dropped: the item
// keeps its line with kind, time and source.
TEST(PicturePieces, PictureOfMoreThan200MegapixelsIsLeftOut) {
    // 20,000 × 10,001 pixels of one bit, a few kilobytes of PNG.
    test::ScratchFolder folder;
    platform::startVips();
    const fs::path huge = folder / "huge.png";
    vips::VImage::black(20000, 10001)
        .cast(VIPS_FORMAT_UCHAR)
        .pngsave(huge.c_str(), vips::VImage::option()->set("bitdepth", 1));
    Evidence photo;
    photo.kind = ItemKind::photo;
    photo.date = test::utc(2024, 3, 5, 15, 7);
    photo.fileID = "f1";
    photo.position = 1;
    photo.imageURL = huge;
    ExportInput input;
    input.items = {photo};
    input.files["f1"] = FileRecord{"huge.png", "f1", 1};
    const PDFExporter::Output output = PDFExporter::make(input);
    EXPECT_TRUE(embeddedImages(output.data).empty());
    EXPECT_TRUE(test::contains(test::PdfReading(output.data).text(), "Photo · 3:07 PM · Source 1"));
}

TEST(PicturePieces, UnreadablePictureLeavesTheMetaLineAlone) {
    test::ScratchFolder folder;
    writePicture(folder / "good.jpg", 640, 480);
    writePicture(folder / "screen.png", 300, 600);
    folder.write("broken.jpg", "not a picture");
    ExportInput input;
    input.settings.hiddenText = "Robin";
    input.files["f1"] = FileRecord{"good.jpg", "f1", 1};
    Evidence photo;
    photo.kind = ItemKind::photo;
    photo.date = test::utc(2024, 3, 5, 15, 7);
    photo.fileID = "f1";
    photo.position = 1;
    photo.imageURL = folder / "good.jpg";
    Evidence broken = photo;
    broken.imageURL = folder / "broken.jpg";
    // The screenshot copies the broken photo, including its file, so its picture cannot be read
    // either. Its line still says "1 line covered", because that count comes from the text boxes
    // and not from the picture.
    Evidence shot = broken;
    shot.kind = ItemKind::screenshot;
    shot.textBoxes = {{"call Robin", 0, 0.5, 0.5, 0.1}};
    input.items = {photo, broken, shot};

    test::Export exported(input);

    Layout& layout = exported.layout;
    exported.pictures.prepare();
    const std::vector<Piece> drawn = exported.items.pieces(photo);
    // A readable photo gives two pieces, its line and the picture. This is the measure for the
    // single piece expected of the unreadable ones.
    ASSERT_EQ(drawn.size(), 2u);
    for (const Evidence& item : {broken, shot}) {
        const std::vector<Piece> alone = exported.items.pieces(item);
        ASSERT_EQ(alone.size(), 1u);
        const std::string meta = item.kind == ItemKind::photo
                                     ? "Photo · 3:07 PM · Source 1"
                                     : "Screenshot · 3:07 PM · Source 1 · 1 line covered";
        // The expected height is that of the line set at 8.5 points in the 495-point column, plus
        // 3 and 8 points of space. No room is kept for the picture that is not there.
        EXPECT_EQ(alone[0].height, test::ruleHeight(meta, 8.5, 495) + 3 + 8);
        const std::string pdf = layout.write(layout.pages(alone).pages);
        EXPECT_TRUE(embeddedImages(pdf).empty());
        const std::string text = test::PdfReading(pdf).pageText(0);
        EXPECT_NE(text.find(meta), std::string::npos) << text;
    }
}

TEST(PicturePieces, PicturesAreMadeOnceForBothPasses) {
    test::ScratchFolder folder;
    writePicture(folder / "photo.jpg", 640, 480);
    writePicture(folder / "screen.png", 300, 600);
    writeDocument(folder / "letter.pdf", 612, 792);
    ExportInput input;
    input.settings.hiddenText = "Robin";
    Evidence photo;
    photo.kind = ItemKind::photo;
    photo.imageURL = folder / "photo.jpg";
    Evidence shot;
    shot.kind = ItemKind::screenshot;
    shot.imageURL = folder / "screen.png";
    shot.textBoxes = {{"call Robin", 0, 0.5, 0.5, 0.1}};
    Evidence document;
    document.kind = ItemKind::document;
    document.imageURL = folder / "letter.pdf";
    input.items = {photo, shot, document};

    test::Export exported(input);

    Layout& layout = exported.layout;
    exported.pictures.prepare();
    // This call has to come before the files are removed: it returns once all pictures are made,
    // so none of them is still being read from the folder.
    EXPECT_TRUE(exported.pictures.asPlanned()); // waits for every picture
    // The files are gone: both passes still find the pictures, nothing is decoded again.
    fs::remove_all(folder.path());
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(exported.pictures.imagePiece(*photo.imageURL, 0, 300, 300, {}));
        // The boxes must be the same as those worked out while preparing, because a picture is
        // kept together with its mask. The unmasked request further down finds nothing, and its
        // file is gone.
        EXPECT_TRUE(exported.pictures.imagePiece(*shot.imageURL, 0, 300, 300,
                                                 hiddenBoxes(shot, input.settings.hiddenText)));
        EXPECT_TRUE(exported.pictures.documentPiece(*document.imageURL));
    }
    const std::optional<Piece> masked = exported.pictures.imagePiece(
        *shot.imageURL, 0, 300, 300, hiddenBoxes(shot, input.settings.hiddenText));
    ASSERT_TRUE(masked);
    // Only the mask that was asked for was made.
    EXPECT_FALSE(exported.pictures.imagePiece(*shot.imageURL, 0, 300, 300, {}));
    const std::vector<EmbeddedImage> images = embeddedImages(renderedAlone(layout, *masked));
    ASSERT_EQ(images.size(), 1u);
    vips::VImage drawn = vips::VImage::new_from_buffer(images[0].bytes.data(), images[0].bytes.size(), "");
    // The box spans 300 to 360 pixels from the bottom of the 600-pixel picture, which is rows 240
    // to 300 from the top before it grows. Row 290, column 20 therefore lies well inside the
    // black.
    EXPECT_LT(drawn.getpoint(20, 300 - 10)[0], 40);
}

TEST(PicturePieces, PictureThatComesOutOtherThanPlannedIsLaidOutAgain) {
    test::ScratchFolder folder;
    ExportInput input;
    input.files["f1"] = FileRecord{"photo.jpg", "f1", 1};
    Evidence photo;
    photo.kind = ItemKind::photo;
    photo.fileID = "f1";
    photo.position = 1;
    photo.imageURL = folder / "photo.jpg";
    input.items = {photo};
    // One round is two passes: the first is laid out without markers only to learn them, the
    // second uses them and is the one written.
    auto imagesOfARound = [](test::Export& exported) {
        Layout& layout = exported.layout;
        const Layout::Pagination first = layout.pages(exported.composition.document({}));
        return embeddedImages(layout.write(layout.pages(exported.composition.document(first.markers)).pages));
    };
    // Replaced by a picture of another size, then by a file that is no picture, between the plan and
    // the making.
    for (bool picture : {true, false}) {
        SCOPED_TRACE(picture);
        writePicture(folder / "photo.jpg", 640, 480);
        test::Export exported(input);
        // plan takes note of the 640 by 480 picture, and the file is replaced before start makes
        // it. Calling prepare instead would leave no gap in which to change the file.
        exported.pictures.plan();
        if (picture) {
            writePicture(folder / "photo.jpg", 300, 600);
        } else {
            folder.write("photo.jpg", "not a picture any more");
        }
        exported.pictures.start();
        // The first round leaves the changed picture out, as the room planned for it no longer
        // fits. asPlanned then answers false, which tells the caller to lay out once more; the
        // second round uses the real size, or no picture at all.
        EXPECT_TRUE(imagesOfARound(exported).empty());
        EXPECT_FALSE(exported.pictures.asPlanned());
        const std::vector<EmbeddedImage> images = imagesOfARound(exported);
        EXPECT_TRUE(exported.pictures.asPlanned());
        ASSERT_EQ(images.size(), picture ? 1u : 0u);
        if (picture) {
            EXPECT_EQ(images[0].width, 300);
            EXPECT_EQ(images[0].height, 600);
        }
    }
}

TEST(PicturePieces, ExportHoldsEveryPictureOnceAsJpegOfAtMost1600Pixels) {
    test::ScratchFolder folder;
    platform::startVips();
    // A photo stored landscape with EXIF orientation 6, a screenshot with a hidden line, a document.
    vips::VImage stored = vips::VImage::black(4000, 3000, vips::VImage::option()->set("bands", 3))
                              .new_from_image(std::vector<double>{90, 160, 40})
                              .cast(VIPS_FORMAT_UCHAR)
                              .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // Orientation 6 means the picture is shown turned by 90 degrees, so the stored 4000 by 3000
    // pixels stand for an upright 3000 by 4000. Reduced to 1600 high, that is 1200 wide.
    stored.set("orientation", 6);
    stored.jpegsave((folder / "photo.jpg").c_str());
    writePicture(folder / "screen.png", 1170, 2532);
    writeDocument(folder / "lease.pdf", 595, 842);
    ExportInput input;
    input.settings.hiddenText = "Robin";
    // Besides building the item, this enters its file record into the input, so it has to be
    // called before the input goes to the exporter.
    auto item = [&](ItemKind kind, const std::string& name, int minute) {
        Evidence evidence;
        evidence.kind = kind;
        evidence.date = test::utc(2024, 3, 5, 10, minute);
        evidence.fileID = name;
        evidence.position = 1;
        evidence.imageURL = folder / name;
        evidence.text = name;
        input.files[name] = FileRecord{name, name, 1};
        return evidence;
    };
    Evidence shot = item(ItemKind::screenshot, "screen.png", 2);
    shot.textBoxes = {{"call Robin", 0.1, 0.5, 0.6, 0.02}};
    input.items = {item(ItemKind::photo, "photo.jpg", 1), shot, item(ItemKind::document, "lease.pdf", 3)};

    const PDFExporter::Output output = PDFExporter::make(input);
    // The same as a layout that makes each picture only when a piece asks for it.
    test::Export unprepared(input);
    Layout& layout = unprepared.layout;
    const std::string sequential = layout.write(
        layout
            .pages(unprepared.composition.document(layout.pages(unprepared.composition.document({})).markers))
            .pages);
    EXPECT_EQ(test::PdfReading(output.data).text(), test::PdfReading(sequential).text());
    const std::vector<EmbeddedImage> made = embeddedImages(sequential);
    std::vector<EmbeddedImage> images = embeddedImages(output.data);
    ASSERT_EQ(images.size(), made.size());
    // Equal bytes show that making pictures ahead changes nothing in the result. Both lists must
    // still be in document order here, so the comparison comes before one of them is sorted.
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].bytes, made[i].bytes);
    }
    ASSERT_EQ(images.size(), 2u);
    // Sorting by width gives the two images fixed places, whatever their order in the document:
    // the screenshot with 739 first, the photo with 1200 second.
    std::sort(images.begin(), images.end(),
              [](const EmbeddedImage& a, const EmbeddedImage& b) { return a.width < b.width; });
    for (const EmbeddedImage& image : images) {
        EXPECT_EQ(image.filter, "/DCTDecode");
        EXPECT_LE(std::max(image.width, image.height), 1600);
    }
    EXPECT_EQ(images[0].width, 739);  // the screenshot, 1170 x 2532 scaled to 1600 high
    EXPECT_EQ(images[1].width, 1200); // the photo, upright
    EXPECT_EQ(images[1].height, 1600);
    const std::string text = test::PdfReading(output.data).text();
    EXPECT_NE(text.find("Tenancy agreement"), std::string::npos);
    EXPECT_NE(text.find("1 line covered"), std::string::npos);
}

} // namespace
} // namespace orvanta
