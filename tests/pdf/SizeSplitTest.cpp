/*
 * Checks how PDFExporter::split cuts a finished PDF into parts of at most a given number of bytes,
 * without reordering, losing or repeating pages. makePdf builds documents whose pages have chosen
 * sizes and name themselves in their text, and pageTexts reads those names back from each part.
 * The cuts are also compared byte for byte with a plain greedy reference, and one test runs a real
 * export to follow its document information into the parts.
 */
#include "pdf/SizeSplit.h"

#include "ExportFixtures.h"
#include "PdfReading.h"
#include "SplitReference.h"
#include "TestSupport.h"
#include "model/Records.h"
#include "pdf/PDFExporter.h"
#include "platform/PdfPageRuns.h"

#include <gtest/gtest.h>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <random>

namespace orvanta {
namespace {

// A document whose page i says "Page i of N" and carries an image of imageBytes[i] random bytes (none
// for 0), so that pages differ in size; every page shares one font. Written uncompressed, every other
// image is blank instead: their sizes shrink much when the parts compress them.
std::string makePdf(const std::vector<std::size_t>& imageBytes, bool compressed = true) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    // The fixed seed gives the same pixels on each run, and with them the same file sizes, so the
    // limits in the tests keep cutting at the same places.
    std::mt19937 random(7);
    QPDFPageDocumentHelper pages(pdf);
    for (std::size_t i = 0; i < imageBytes.size(); ++i) {
        std::string content = "BT /F1 12 Tf 50 800 Td (Page " + std::to_string(i + 1) + " of " +
                              std::to_string(imageBytes.size()) + ") Tj ET";
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> /XObject << >> >>");
        resources.getKey("/Font").replaceKey("/F1", font);
        if (imageBytes[i] > 0) {
            std::string pixels(imageBytes[i], '\0');
            // Random bytes hardly compress, so such a page keeps about its given size in a part.
            // Blank images, used for every second page when uncompressed, shrink to almost
            // nothing.
            if (compressed || i % 2 == 0) {
                for (char& pixel : pixels) {
                    pixel = static_cast<char>(random());
                }
            }
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, pixels);
            image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            // The image is a single row of 8-bit gray, one byte per pixel, so its width equals the
            // number of bytes.
            image.getDict().replaceKey("/Width",
                                       QPDFObjectHandle::newInteger(static_cast<long long>(pixels.size())));
            image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1));
            image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
            image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            resources.getKey("/XObject").replaceKey("/Im0", image);
            content += " q 500 0 0 100 50 100 cm /Im0 Do Q";
        }
        QPDFObjectHandle page =
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        page.replaceKey("/Resources", resources);
        pages.addPage(QPDFPageObjectHelper(page), false);
    }
    std::string bytes;
    Pl_String output("test", nullptr, bytes);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&output);
    // A static ID replaces the one qpdf would otherwise vary from run to run, so equal input gives
    // equal bytes.
    writer.setStaticID(true);
    writer.setCompressStreams(compressed);
    writer.write();
    return bytes;
}

// The "Page i of N" texts of a document's pages, in order.
std::vector<std::string> pageTexts(const std::string& bytes) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("part", bytes.data(), bytes.size());
    std::vector<std::string> texts;
    for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        std::string content;
        Pl_String output("content", nullptr, content);
        page.pipeContents(&output);
        // pipeContents delivers the decoded content stream, where the text stands as a literal
        // string in parentheses. For "(Page 4 of 7) Tj" the result is "Page 4 of 7". A page
        // without such a string gives "?", which matches no expected text.
        const std::size_t open = content.find("(Page ");
        const std::size_t close = content.find(')', open);
        texts.push_back(open == std::string::npos || close == std::string::npos
                            ? "?"
                            : content.substr(open + 1, close - open - 1));
    }
    return texts;
}

std::vector<std::string> allPages(std::size_t count) {
    std::vector<std::string> texts;
    for (std::size_t i = 1; i <= count; ++i) {
        texts.push_back("Page " + std::to_string(i) + " of " + std::to_string(count));
    }
    return texts;
}

TEST(SizeSplit, DocumentWithinTheLimitComesBackAsItIs) {
    const std::string pdf = makePdf({100, 2000});
    // A limit equal to the document's size still counts as fitting, so the bound is inclusive.
    for (std::int64_t limit :
         {static_cast<std::int64_t>(pdf.size()), static_cast<std::int64_t>(pdf.size()) + 1000}) {
        const std::vector<std::string> parts = PDFExporter::split(pdf, limit);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0], pdf);
    }
    // Not reopened: even bytes that are no PDF come back when they fit.
    EXPECT_EQ(PDFExporter::split("not a pdf", 100), std::vector<std::string>{"not a pdf"});
}

TEST(SizeSplit, BytesThatAreNoPdfAreRefused) {
    // Both inputs exceed the limit of 100 bytes, so they have to be opened. The second starts with
    // a valid PDF header but has nothing behind it that could be read.
    for (const std::string& bytes :
         {std::string(5000, 'x'), std::string("%PDF-1.4\n") + std::string(3000, '\0')}) {
        try {
            PDFExporter::split(bytes, 100);
            ADD_FAILURE() << "no error";
        } catch (const EvidenceError& error) {
            EXPECT_STREQ(error.what(), "Could not reopen the PDF to split it.");
        }
    }
}

// Even a document without pages is larger than 10 bytes, so it is opened and cut rather than
// returned whole, and the result is an empty list.
TEST(SizeSplit, DocumentWithoutPagesGivesNoPart) {
    EXPECT_TRUE(PDFExporter::split(makePdf({}), 10).empty());
}

// A page cannot be divided, so the 50,000 random bytes exceed the limit of 1,000 in a part of
// their own instead of causing an error or being dropped.
TEST(SizeSplit, SinglePageLargerThanTheLimitStandsAlone) {
    const std::string pdf = makePdf({50000});
    const std::vector<std::string> parts = PDFExporter::split(pdf, 1000);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(pageTexts(parts[0]), allPages(1));
}

// Pages of very different sizes, one far larger than the middle limits, and runs of small pages.
const std::vector<std::size_t> kMixedPages = {
    0, 3000, 0,     12000, 500,  40000, 0,    0, 2500,  7000, 9000, 100,  200000, 0,    0,
    0, 1500, 30000, 4000,  4000, 4000,  4000, 0, 60000, 800,  0,    2000, 2000,   2000, 11000};

TEST(SizeSplit, PartsAreThoseOfThePlainGreedyCut) {
    const std::string pdf = makePdf(kMixedPages);
    // With a limit of 1 no two pages can share a part. The images alone add up to 399,400 bytes,
    // and the 30 pages around them push the file past 400,000, so even the largest limit still
    // needs a cut.
    for (std::int64_t limit : {1, 2000, 9000, 20000, 45000, 70000, 120000, 250000, 400000}) {
        SCOPED_TRACE(limit);
        const std::vector<std::string> parts = PDFExporter::split(pdf, limit);
        EXPECT_EQ(parts, test::plainGreedySplit(pdf, limit));
        std::vector<std::string> texts;
        for (const std::string& part : parts) {
            const std::vector<std::string> partTexts = pageTexts(part);
            // Only a part with several pages is bound by the limit; a single page may be larger,
            // as page 13 with its 200,000-byte image is for the limits up to 120,000.
            if (partTexts.size() > 1) {
                EXPECT_LE(static_cast<std::int64_t>(part.size()), limit);
            }
            texts.insert(texts.end(), partTexts.begin(), partTexts.end());
        }
        // Every page once, in order, still numbered within the whole document.
        EXPECT_EQ(texts, allPages(kMixedPages.size()));
    }
}

// Here a page's size in the whole document says little about its size in a part. The 60,000-byte
// image is blank and almost vanishes once compressed, while the 200,000 random bytes stay as large
// as they were.
TEST(SizeSplit, SizesFarFromTheEstimatesGiveTheSameParts) {
    const std::string pdf = makePdf(kMixedPages, false);
    for (std::int64_t limit : {3000, 20000, 70000, 150000}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(PDFExporter::split(pdf, limit), test::plainGreedySplit(pdf, limit));
    }
}

// Three pages of 5,000 bytes fit into 20,000 with their overhead, a fourth would not. The large
// page closes the run before it, and the pages after it start a new part instead of joining it.
TEST(SizeSplit, LargePageStandsAloneBetweenPackedRuns) {
    const std::string pdf = makePdf({5000, 5000, 5000, 100000, 5000, 5000, 5000});
    const std::vector<std::string> parts = PDFExporter::split(pdf, 20000);
    ASSERT_EQ(parts.size(), 3u);
    const std::vector<std::string> pages = allPages(7);
    EXPECT_EQ(pageTexts(parts[0]), std::vector<std::string>(pages.begin(), pages.begin() + 3));
    EXPECT_EQ(pageTexts(parts[1]), std::vector<std::string>{"Page 4 of 7"});
    EXPECT_EQ(pageTexts(parts[2]), std::vector<std::string>(pages.begin() + 4, pages.end()));
    EXPECT_EQ(parts, test::plainGreedySplit(pdf, 20000));
}

TEST(SizeSplit, PartsCarryTheDocumentInformationOfTheWhole) {
    std::vector<Evidence> items;
    for (int i = 1; i <= 120; ++i) {
        items.push_back(test::item(ItemKind::message, test::utc(2024, 3, 5), "Ann",
                                   "Message " + std::to_string(i), "chat", i));
    }
    const std::string whole = PDFExporter::make(test::inputOf(items)).data;
    const test::PdfReading::Information information = test::PdfReading(whole).information();
    EXPECT_EQ(information.creator, "Orvanta");
    // A missing creation date reads as 0. Ruling that out first makes the comparison below prove
    // that the date was carried over, not that it is absent everywhere.
    EXPECT_GT(information.created, 0);
    const std::vector<std::string> parts = PDFExporter::split(whole, 20000);
    // If the export fitted into one part it would come back unchanged and the loop would prove
    // nothing, so the test stops here unless there was a real cut.
    ASSERT_GT(parts.size(), 1u);
    for (const std::string& part : parts) {
        EXPECT_EQ(test::PdfReading(part).information(), information);
    }
}

} // namespace
} // namespace orvanta
