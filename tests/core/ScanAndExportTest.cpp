// The scan and the export together, on folders that an ordinary one does not show.
#include "model/Text.h"
#include "pdf/ExportInput.h"
#include "pdf/PDFExporter.h"
#include "platform/PdfDocument.h"
#include "scanning/Scanner.h"
#include "scanning/ScreenshotText.h"

#include "TestMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

// Makes missing parent folders first. The stream is a temporary that closes at the end of its
// statement, so the bytes are in the file before the path is returned. Binary mode keeps them as
// given.
fs::path write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// The document's text, every page.
std::string documentText(const test::ScratchFolder& work, const std::string& pdf) {
    // The export goes beside the Materials folder and not into it, so it never becomes part of the
    // evidence.
    const fs::path file = write(work / "export.pdf", pdf);
    const auto document = platform::PdfDocument::open(file);
    EXPECT_TRUE(document);
    std::string text;
    // EXPECT_TRUE does not stop the function, so the loop checks the document again. One that
    // cannot be opened yields an empty text and a recorded failure instead of a crash.
    for (int page = 0; document && page < document->pageCount(); ++page) {
        text += document->pageText(page) + "\n";
    }
    return text;
}

// Runs this test program again with the given filter under `taskset -c 0` (one CPU from the start,
// before any worker thread is made); its exit status, or none when it has not ended within the time.
std::optional<int> runOnOneCpu(const std::string& filter, std::chrono::seconds within) {
    char self[4096] = {};
    // readlink() adds no terminating zero. The buffer starts zeroed and its last byte is held
    // back, so the path always ends properly.
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        return std::nullopt;
    }
    std::string filterArgument = "--gtest_filter=" + filter;
    std::string taskset = "taskset", cpu = "-c", zero = "0";
    // The argument list needs writable characters, so each argument is a named string that stays
    // alive until the program has been started. The null pointer ends the list.
    char* arguments[] = {taskset.data(), cpu.data(), zero.data(), self, filterArgument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "taskset", nullptr, nullptr, arguments, environ) != 0) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + within;
    int status = 0;
    // With WNOHANG the call returns 0 as long as the child runs. This allows the deadline to be
    // checked every 50 ms, where a blocking wait would hang together with the child.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The killed child still has to be waited for, or it would remain as a zombie process.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Follows the shell's convention: a normal end gives the exit status, an end by a signal gives
    // 128 plus its number, so signal 11 becomes 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// The next test runs this one again by its full name, so a renaming has to be repeated in the
// filter there.
TEST(ScanAndExport, AFolderOfEveryKindIsScannedReadAndExported) {
    const test::ZoneScope zone("UTC");
    const test::ScratchFolder work("orvanta-every-kind");
    const fs::path materials = work / "Materials";
    // Chats to read ahead, pictures to probe, screenshots to read, a document and a movie.
    for (int chat = 0; chat < 12; ++chat) {
        std::string text;
        for (int line = 0; line < 50; ++line) {
            // Both numbers are kept in the width the format needs: the day runs from 01 to 09, as
            // line % 9 is at most 8, and the minute from 10 to 59 over the 50 lines.
            text += "[0" + std::to_string(1 + line % 9) + "/03/2024, 10:" + std::to_string(10 + line) +
                    ":00] Anna: Message " + std::to_string(line) + " of chat " + std::to_string(chat) + "\n";
        }
        write(materials / ("Chats/WhatsApp Chat with Tom " + std::to_string(chat) + ".txt"), text);
    }
    write(materials / "Telegram/result.json",
          R"({"name":"Rosa","type": "personal_chat","id":1,"messages":[)"
          R"({"id":1,"type":"message","date":"2024-05-01T10:00:00","from":"Rosa","text":"Sunflower"}]})");
    fs::create_directories(materials / "Photos");
    for (int photo = 0; photo < 8; ++photo) {
        test::writeImage(materials / ("Photos/IMG_" + std::to_string(photo) + ".jpg"), 64, 48,
                         {.dateTimeOriginal = "2024:03:0" + std::to_string(1 + photo) + " 12:00:00"});
    }
    for (int shot = 0; shot < 3; ++shot) {
        test::writeTextPicture(materials / ("Screenshot 2024-03-0" + std::to_string(shot + 1) + ".png"), 500,
                               200, {{"Meet me at station " + std::to_string(shot), 20, 40}});
    }
    test::writePdf(materials / "Booking.pdf", {.pages = {"Hotel booking\n12 March 2024"}});
    test::writeMovie(materials / "clip.mp4", {});

    ScanResult scan = Scanner::scan(materials, DateOrder::dayFirst, "UTC", false);
    // Twelve chats, the Telegram export, and one source each for photos, screenshots, documents
    // and videos make 17.
    EXPECT_EQ(scan.sources.size(), 17u) << testing::PrintToString(scan.skipped);
    EXPECT_TRUE(scan.skipped.empty()) << testing::PrintToString(scan.skipped);
    std::int64_t read = 0;
    // Reading the screenshots is a separate step that works on the scan itself, so the scan is not
    // const and the step comes before the export. The callback keeps the last count reported,
    // which must reach all three pictures.
    Scanner::recognizeScreenshots(scan, [&](std::int64_t done, std::int64_t) { read = done; });
    EXPECT_EQ(read, 3);
    Settings settings;
    settings.photosPerMonth = 0;
    const PDFExporter::Output output = PDFExporter::make(exportInput(scan, settings));
    EXPECT_GT(output.pageCount, 1);
    // "Sunflower" stands only in the Telegram message, so finding it shows that this source came
    // through to the printed pages.
    EXPECT_NE(documentText(work, output.data).find("Sunflower"), std::string::npos);
}

// A program that starts with one CPU may have no worker thread to spare. Should a thread then wait
// for work it ought to do itself, the child never ends, is killed after five minutes and gives no
// status. Running it as a process of its own keeps such a hang from blocking the whole test
// program.
TEST(ScanAndExport, OnOneCpuNothingWaitsForWorkThatNobodyDoes) {
    const auto status =
        runOnOneCpu("ScanAndExport.AFolderOfEveryKindIsScannedReadAndExported", std::chrono::minutes(5));
    ASSERT_TRUE(status) << "the scan or the export did not end on one CPU";
    EXPECT_EQ(*status, 0);
}

TEST(ScanAndExport, NamesThatAreNotUtf8AreShownRepairedAndTheirFilesStillRead) {
    const test::ZoneScope zone("UTC");
    const test::ScratchFolder work("orvanta-names");
    const fs::path materials = work / "Materials";
    // The bytes fb, fc, fd and ff occur nowhere in valid UTF-8, so each is shown as one U+FFFD. A
    // hex escape swallows all hex digits that follow it, so the character after one must not be a
    // digit or a letter from a to f; here it is a slash or a full stop.
    write(materials / "Chats \xfb/chat\xff.txt", "[05/03/2024, 10:00:00] Anna: Hello\n"
                                                 "[05/03/2024, 10:01:00] Tom: <attached: IMG-1.jpg>\n");
    fs::create_directories(materials / "Trip \xfd");
    // The chat's second message names this picture, so it belongs to the chat. Only the beach
    // picture is left for the photos source, which makes two sources in all.
    test::writeImage(materials / "Chats \xfb/IMG-1.jpg", 40, 30, {.dateTimeOriginal = "2024:03:05 10:01:00"});
    test::writeImage(materials / "Trip \xfd/beach\xfc.jpg", 40, 30,
                     {.dateTimeOriginal = "2024:03:06 12:00:00"});

    const ScanResult scan = Scanner::scan(materials, DateOrder::dayFirst, "UTC", false);
    ASSERT_EQ(scan.sources.size(), 2u) << testing::PrintToString(scan.skipped);
    EXPECT_EQ(scan.sources[0].name, "chat\uFFFD");
    const Source& photos = scan.sources[1];
    ASSERT_EQ(photos.items.size(), 1u);
    EXPECT_EQ(photos.items[0].text, "beach\uFFFD");
    // The repaired name is for display only. The path keeps the original bytes, since no file
    // exists under the name with U+FFFD.
    EXPECT_EQ(photos.items[0].imageURL, materials / "Trip \xfd/beach\xfc.jpg") << "found by its real bytes";
    std::vector<std::string> paths;
    for (const Source& source : scan.sources) {
        for (const FileRecord& file : source.files) {
            paths.push_back(file.path);
        }
    }
    // The records carry repaired paths, as they are meant to be printed. The attachment is listed
    // with its chat and not with the photos.
    EXPECT_EQ(paths, (std::vector<std::string>{"Chats \uFFFD/chat\uFFFD.txt", "Chats \uFFFD/IMG-1.jpg",
                                               "Trip \uFFFD/beach\uFFFD.jpg"}));
    ASSERT_TRUE(scan.sources[0].items[1].attachmentID) << "the chat's folder is found by its real bytes";

    Settings settings;
    settings.photosPerMonth = 0;
    const PDFExporter::Output output = PDFExporter::make(exportInput(scan, settings));
    const std::string text = documentText(work, output.data);
    EXPECT_NE(text.find("Trip \uFFFD/beach\uFFFD.jpg"), std::string::npos) << text;
    EXPECT_NE(text.find("Chats \uFFFD/chat\uFFFD.txt"), std::string::npos);
    // A single raw byte carried over from a file name would make the exported text invalid.
    EXPECT_TRUE(isValidUtf8(text));
}
