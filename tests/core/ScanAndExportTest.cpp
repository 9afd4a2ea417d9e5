// The scan and the export together, on folders that an ordinary one does not show.
#include "model/Text.h"
#include "pdf/ExportInput.h"
#include "pdf/PDFExporter.h"
#include "platform/PdfDocument.h"
#include "scanning/Scanner.h"

#include "TestMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

fs::path write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// The document's text, every page.
std::string documentText(const test::ScratchFolder& work, const std::string& pdf) {
    const fs::path file = write(work / "export.pdf", pdf);
    const auto document = platform::PdfDocument::open(file);
    EXPECT_TRUE(document);
    std::string text;
    for (int page = 0; document && page < document->pageCount(); ++page) {
        text += document->pageText(page) + "\n";
    }
    return text;
}

} // namespace

TEST(ScanAndExport, NamesThatAreNotUtf8AreShownRepairedAndTheirFilesStillRead) {
    const test::ZoneScope zone("UTC");
    const test::ScratchFolder work("orvanta-names");
    const fs::path materials = work / "Materials";
    write(materials / "Chats \xfb/chat\xff.txt", "[05/03/2024, 10:00:00] Anna: Hello\n"
                                                 "[05/03/2024, 10:01:00] Tom: <attached: IMG-1.jpg>\n");
    fs::create_directories(materials / "Trip \xfd");
    test::writeImage(materials / "Chats \xfb/IMG-1.jpg", 40, 30, {.dateTimeOriginal = "2024:03:05 10:01:00"});
    test::writeImage(materials / "Trip \xfd/beach\xfc.jpg", 40, 30,
                     {.dateTimeOriginal = "2024:03:06 12:00:00"});

    const ScanResult scan = Scanner::scan(materials, DateOrder::dayFirst, "UTC", false);
    ASSERT_EQ(scan.sources.size(), 2u) << testing::PrintToString(scan.skipped);
    EXPECT_EQ(scan.sources[0].name, "chat\uFFFD");
    const Source& photos = scan.sources[1];
    ASSERT_EQ(photos.items.size(), 1u);
    EXPECT_EQ(photos.items[0].text, "beach\uFFFD");
    EXPECT_EQ(photos.items[0].imageURL, materials / "Trip \xfd/beach\xfc.jpg") << "found by its real bytes";
    std::vector<std::string> paths;
    for (const Source& source : scan.sources) {
        for (const FileRecord& file : source.files) {
            paths.push_back(file.path);
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"Chats \uFFFD/chat\uFFFD.txt", "Chats \uFFFD/IMG-1.jpg",
                                               "Trip \uFFFD/beach\uFFFD.jpg"}));
    ASSERT_TRUE(scan.sources[0].items[1].attachmentID) << "the chat's folder is found by its real bytes";

    Settings settings;
    settings.photosPerMonth = 0;
    const PDFExporter::Output output = PDFExporter::make(exportInput(scan, settings));
    const std::string text = documentText(work, output.data);
    EXPECT_NE(text.find("Trip \uFFFD/beach\uFFFD.jpg"), std::string::npos) << text;
    EXPECT_NE(text.find("Chats \uFFFD/chat\uFFFD.txt"), std::string::npos);
    EXPECT_TRUE(isValidUtf8(text));
}
