// Folders that hold more than plain files.
#include "scanning/RecordStep.h"
#include "scanning/Scanner.h"

#include "TestMedia.h"
#include "TestSupport.h"
#include "ZipBuilder.h"
#include "platform/Sha256.h"
#include "platform/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

// Gives each test a scratch folder of its own. Only Materials inside it is scanned, so a test can
// put files beside it that a scan reaches solely through a link.
class UnusualFilesTest : public ::testing::Test {
protected:
    test::ScratchFolder work{"orvanta-unusual"};
    // Built from work, so it has to stay declared after it: members are initialised in order of
    // declaration.
    fs::path materials = work / "Materials";

    void SetUp() override { fs::create_directories(materials); }

    fs::path write(const std::string& relative, const std::string& bytes) const {
        const fs::path file = materials / relative;
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    fs::path fifo(const std::string& relative) const {
        const fs::path file = materials / relative;
        fs::create_directories(file.parent_path());
        // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
        // here does, so a scanner that simply opened it would hang the test.
        EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
        return file;
    }
};

// Returns the first item whose text matches exactly, or null. The pointer leads into the scan and
// is good only while that scan lives unchanged.
const Evidence* itemWithText(const ScanResult& scan, const std::string& text) {
    for (const Source& source : scan.sources) {
        for (const Evidence& item : source.items) {
            if (item.text == text) {
                return &item;
            }
        }
    }
    return nullptr;
}

bool wasSkipped(const ScanResult& scan, const SkippedFile& skipped) {
    return std::find(scan.skipped.begin(), scan.skipped.end(), skipped) != scan.skipped.end();
}

} // namespace

TEST_F(UnusualFilesTest, FifosAndDevicesAreNeverWaitedFor) {
    // A FIFO as an export folder's report, and a FIFO and a device as a chat's pictures.
    write("Quill/messages.csv", "date,sender,text\n2024-02-01 10:00:00,Gus,Look\n");
    fifo("Quill/verification.txt");
    write("WhatsApp Chat with Tom.txt", "[05/03/2024, 10:00:00] Anna: <attached: IMG-1.jpg>\n"
                                        "[05/03/2024, 10:01:00] Tom: <attached: device.jpg>\n");
    fifo("IMG-1.jpg");
    // Creating a device node needs privileges the test may not have, so the outcome is kept and
    // the device's check below runs only if it worked.
    const bool device = mknod((materials / "device.jpg").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    const ScanResult scan = Scanner::scan(materials, DateOrder::dayFirst, "UTC", false);
    ASSERT_EQ(scan.sources.size(), 2u);
    EXPECT_EQ(scan.sources[0].kind, SourceKind::chatCSV) << "the report is not read, so no export folder";
    // The message itself must survive; only its picture is dropped and listed as skipped.
    const Evidence* picture = itemWithText(scan, "<attached: IMG-1.jpg>");
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->imageURL);
    EXPECT_TRUE(wasSkipped(scan, {"IMG-1.jpg", "Could not be read."}));
    if (device) {
        EXPECT_TRUE(wasSkipped(scan, {"device.jpg", "Could not be read."}));
    }

    // A file that becomes a FIFO after the listing, and a device reached directly.
    Scanner::Recorder recorder(materials);
    EXPECT_FALSE(recorder.record(fifo("swapped.txt")));
    // Reading this device to its end would never finish. It lies outside the scanned folder and is
    // listed by its bare file name.
    EXPECT_FALSE(recorder.record("/dev/zero"));
    EXPECT_EQ(recorder.skipped(), (std::vector<SkippedFile>{{"swapped.txt", "Could not be read."},
                                                            {"zero", "Could not be read."}}));
}

TEST_F(UnusualFilesTest, AttachmentsThatAreLinksAreNotFollowed) {
    const test::ZoneScope zone("UTC");
    const fs::path outside = work / "outside";
    fs::create_directories(outside);
    test::writeImage(outside / "secret.jpg", 20, 20, {.dateTimeOriginal = "2024:05:01 10:00:00"});
    test::writeImage(outside / "p1.jpg", 20, 20, {.dateTimeOriginal = "2024:05:02 10:00:00"});
    write("Tom/WhatsApp Chat with Tom.txt", "[05/03/2024, 10:00:00] Anna: <attached: IMG-2.jpg>\n");
    // Here the picture itself is the link. In the other two chats the picture is a plain file and
    // the folder above it is the link, so looking only at the last part of the path would not be
    // enough.
    fs::create_symlink(outside / "secret.jpg", materials / "Tom/IMG-2.jpg");
    write(
        "Telegram/result.json",
        R"({"name":"Rosa","type": "personal_chat","id":1,"messages":[)"
        R"({"id":1,"type":"message","date":"2024-05-01T10:00:00","from":"Rosa","text":"Hi","photo":"photos/p1.jpg"}]})");
    fs::create_directory_symlink(outside, materials / "Telegram/photos");
    write("Quill/messages.csv", "date,sender,text,attachments\n2024-02-01 10:00:00,Gus,Look,secret.jpg\n");
    write("Quill/verification.txt", "Quillery verification report\n");
    fs::create_directory_symlink(outside, materials / "Quill/attachments");

    const ScanResult scan = Scanner::scan(materials, DateOrder::dayFirst, "UTC", false);
    ASSERT_EQ(scan.sources.size(), 3u);
    for (const Source& source : scan.sources) {
        // The one file is the chat's own text; a followed link would add a second.
        EXPECT_EQ(source.files.size(), 1u) << source.name << ": no linked picture";
        for (const Evidence& item : source.items) {
            EXPECT_FALSE(item.imageURL) << source.name;
            EXPECT_FALSE(item.attachmentID) << source.name;
        }
    }
    // Links are passed over silently, unlike the FIFOs and devices that end up in the skipped
    // list.
    EXPECT_TRUE(scan.skipped.empty());
}

TEST_F(UnusualFilesTest, NothingIsWrittenThroughFoldersOrLinksThatOthersPlanted) {
    const fs::path victim = work / "victim";
    fs::create_directories(victim);
    std::ofstream(victim / "keep.txt") << "kept";
    test::writeTextPicture(work / "picture.png", 40, 40, {});
    const std::string archive =
        test::zipArchive({{"_chat.txt", "[05/03/2024, 10:00:00] Anna: <attached: IMG-0001.jpg>\n", 8},
                          {"IMG-0001.jpg", test::readFile(work / "picture.png"), 0}});
    write("WhatsApp Chat - Anna.zip", archive);
    test::writeMovie(materials / "clip.mp4", {});
    // Has to equal the folder name the scanner derives from the archive, here the first 16
    // characters of its hash, or the links planted below would stand where nothing is written.
    const std::string folderName =
        platform::sha256File(materials / "WhatsApp Chat - Anna.zip")->sha256.substr(0, 16);

    // "Orvanta" in the cache folder as another user would leave it (or, not run as root, open to all),
    // and as the user's own folder with links in it: links where the archive's folder, its lock and
    // the frames go.
    for (const bool othersFolder : {true, false}) {
        // Each round has its own cache folder, so the second can't pick up what the first
        // unpacked.
        const fs::path cache = work / (othersFolder ? "cache-shared" : "cache-own");
        const test::EnvironmentScope temporary("TMPDIR", std::nullopt);
        const test::EnvironmentScope cacheHome("XDG_CACHE_HOME", cache.string());
        const fs::path planted = cache / "Orvanta";
        fs::create_directories(planted);
        // Set explicitly because the mode of a newly created folder is narrowed by the umask.
        chmod(planted.c_str(), othersFolder ? 0777 : 0700);
        if (othersFolder && geteuid() == 0) {
            ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
        }
        fs::create_directory_symlink(victim, planted / folderName);
        fs::create_symlink(victim / "keep.txt", planted / (folderName + ".lock"));
        fs::create_directory_symlink(victim, planted / "frames");

        const ScanResult scan = Scanner::scan(materials, DateOrder::dayFirst, "UTC", false);
        ASSERT_EQ(scan.sources.size(), 2u) << testing::PrintToString(scan.skipped);
        const Source& chat = scan.sources[0];
        ASSERT_EQ(chat.items.size(), 1u);
        ASSERT_TRUE(chat.items[0].imageURL);
        // The picture lies in the archive's folder, which lies in the cache folder in use, so two
        // steps up from the file give the folder that was chosen.
        const fs::path used = chat.items[0].imageURL->parent_path().parent_path();
        const Evidence& video = scan.sources[1].items.at(0);
        if (othersFolder) {
            EXPECT_NE(used, planted) << "a fresh folder of the user's own";
            EXPECT_TRUE(platform::isPrivateFolder(used, geteuid()));
            ASSERT_TRUE(video.imageURL);
            EXPECT_EQ(fs::status(*video.imageURL).permissions(), fs::perms(0600));
            // The frames follow the archive into the replacement folder; nothing is split between
            // the two.
            EXPECT_EQ(video.imageURL->parent_path(), used / "frames");
        } else {
            EXPECT_EQ(used, planted);
            EXPECT_FALSE(video.imageURL) << "no frame through the link";
            // Looks at the entry itself without following it, so a real folder must now stand
            // under that name.
            EXPECT_FALSE(fs::is_symlink(planted / folderName)) << "the link itself was replaced";
        }
        EXPECT_EQ(test::readFile(victim / "keep.txt"), "kept");
        // Unchanged contents rule out a write through the lock link; a single entry rules out
        // files unpacked or frames saved beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(victim), fs::directory_iterator()), 1);
    }
}
