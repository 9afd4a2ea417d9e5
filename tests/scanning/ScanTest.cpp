/*
 * Runs the whole scan over folders built for each test and compares sources, notes and skipped
 * files with full expected lists. Helpers write PDFs and pictures, set modification times and take
 * a snapshot of a folder, by which one test shows that the scan leaves the materials as they were.
 * Chats are handled before loose files, so a picture or video that a chat refers to belongs to the
 * chat, and an equal loose file becomes the copy. Many expected values rest on that order.
 */
#include "scanning/Scanner.h"

#include "TestMedia.h"
#include "TestSupport.h"
#include "ZipBuilder.h"
#include "platform/Sha256.h"
#include "scanning/EmailItems.h"
#include "scanning/VideoInfo.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

// A one-page PDF with the given lines of text.
void writePdf(const fs::path& file, const std::vector<std::string>& lines) {
    // The size is in points; 595 by 842 is an A4 page.
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 595, 842);
    cairo_t* context = cairo_create(surface);
    cairo_select_font_face(context, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(context, 14);
    double y = 80;
    for (const std::string& line : lines) {
        // cairo_show_text does not break lines, so the position is set anew for each one, 24
        // points further down.
        cairo_move_to(context, 60, y);
        cairo_show_text(context, line.c_str());
        y += 24;
    }
    // The context holds a reference to the surface, so it is released first. Finishing the surface
    // then completes the PDF on disk before the last reference goes.
    cairo_destroy(context);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// Works in whole seconds: the cast drops a fraction of the date. The access time is set along with
// the modification time because utimensat takes the two as a pair.
void setModificationTime(const fs::path& file, Date date) {
    const timespec times[2] = {{static_cast<time_t>(unixFromDate(date)), 0},
                               {static_cast<time_t>(unixFromDate(date)), 0}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// Size and time are compared together with the bytes, so a file rewritten with the same content
// still shows as a change.
struct Snapshot {
    std::string bytes;
    std::int64_t size = 0;
    long long modified = 0;
    bool operator==(const Snapshot&) const = default;
};

// Everything below a folder: regular files with their bytes and times, links and folders by name.
std::map<std::string, Snapshot> snapshot(const fs::path& root) {
    std::map<std::string, Snapshot> tree;
    // By default this iterator does not enter folders through links, so a linked folder appears by
    // its name and its target is not walked.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        struct stat info {};
        // lstat describes a link itself; stat would give the size and time of its target.
        lstat(it->path().c_str(), &info);
        Snapshot entry;
        entry.size = info.st_size;
        // Seconds and nanoseconds go into one number, since seconds alone would hide a rewrite
        // within the same second.
        entry.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
        // is_regular_file() follows a link to its target, so the second condition is what keeps
        // linked files from being read.
        if (it->is_regular_file() && !it->is_symlink()) {
            entry.bytes = test::readFile(it->path());
        }
        tree[name] = entry;
    }
    return tree;
}

// writeImage needs a path, so the picture takes a detour through a file that is removed again. The
// bytes can then go into an archive or under several names.
std::string jpegBytes(const fs::path& scratch, const std::string& name, const test::Exif& exif) {
    const fs::path file = scratch / name;
    test::writeImage(file, 64, 48, exif);
    std::string bytes = test::readFile(file);
    fs::remove(file);
    return bytes;
}

// Returns the first match or null. Where two sources share a name, the later one cannot be reached
// this way. The pointer leads into scan and is good for as long as its sources stay in place.
const Source* sourceNamed(const ScanResult& scan, const std::string& name) {
    for (const Source& source : scan.sources) {
        if (source.name == name) {
            return &source;
        }
    }
    return nullptr;
}

} // namespace

// GoogleTest builds a new fixture for each test, so no test sees the files of another. The scratch
// folder is declared first because the other two paths are computed from it.
class ScanTest : public ::testing::Test {
protected:
    test::ScratchFolder work{"orvanta-scan"};
    fs::path materials = work / "Materials";
    fs::path other = work / "other";

    void SetUp() override {
        fs::create_directories(materials);
        fs::create_directories(other);
    }

    // Creates the folders on the way, so tests can name nested paths freely. The temporary stream
    // is closed before the path is returned, which means the content is complete when a caller
    // hashes the file.
    fs::path write(const std::string& relative, const std::string& bytes) const {
        const fs::path file = materials / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

// A folder that does not exist gives the same as an empty one: no sources, no skipped files and no
// exception.
TEST_F(ScanTest, EmptyAndMissingFolders) {
    const ScanResult empty = Scanner::scan(materials, DateOrder::automatic, "UTC", false);
    EXPECT_EQ(empty.folder, materials);
    EXPECT_TRUE(empty.sources.empty());
    EXPECT_TRUE(empty.skipped.empty());
    const ScanResult missing = Scanner::scan(materials / "nothing", DateOrder::automatic, "UTC", false);
    EXPECT_TRUE(missing.sources.empty());
    EXPECT_TRUE(missing.skipped.empty());
}

TEST_F(ScanTest, ALargeMailboxIsReadWhileItsFingerprintIsTaken) {
    // Large enough to be read on one worker while another takes its fingerprint.
    std::string mbox;
    int messages = 0;
    const std::string body(1000, 'x');
    // 65 shifted left by 20 is 65 MiB. The loop ends with the message that crosses this size, and
    // the counter then holds the number of emails to expect.
    while (mbox.size() < (std::size_t{65} << 20)) {
        mbox += "From a@example.com Mon Mar  4 10:00:00 2024\nFrom: Ana <a@example.com>\nSubject: Letter " +
                std::to_string(messages) + "\nDate: Mon, 4 Mar 2024 10:00:00 +0100\n\n" + body + " " +
                std::to_string(messages) + "\n\n";
        ++messages;
    }
    const fs::path file = write("Mail/all.mbox", mbox);
    const ScanResult result = Scanner::scan(materials, DateOrder::automatic, "UTC", false);
    ASSERT_EQ(result.sources.size(), 1u);
    const auto digest = platform::sha256File(file);
    ASSERT_TRUE(digest);
    const Source& mail = result.sources.front();
    ASSERT_EQ(mail.files.size(), 1u);
    EXPECT_EQ(mail.files.front().sha256, digest->sha256);
    ASSERT_EQ(mail.items.size(), static_cast<std::size_t>(messages));
    // As the same bytes read with the fingerprint known.
    EXPECT_EQ(mail.items, Scanner::emailItems(mbox, FileRecord{{}, digest->sha256, 0}));
}

// Covers a stop requested before the scan begins and one that arrives while it is running; both
// must surface as an exception and not as a shortened result.
TEST_F(ScanTest, StoppedScanThrowsStopped) {
    for (int i = 0; i < 20; ++i) {
        write("notes " + std::to_string(i) + ".txt", "Shopping list " + std::to_string(i));
    }
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(Scanner::scan(materials, DateOrder::automatic, "UTC", false, stopped.get_token()), Stopped);

    // Asked to stop while it reads a mailbox of many messages.
    std::string mailbox;
    // The number of messages is meant to keep the scan at work beyond the 20 milliseconds after
    // which the stop arrives.
    for (int i = 0; i < 400000; ++i) {
        mailbox += "From ann@example.com Tue Mar  5 10:00:00 2024\nFrom: Ann <ann@example.com>\n"
                   "Date: Tue, 5 Mar 2024 10:00:00 +0100\nSubject: Note " +
                   std::to_string(i) + "\n\nSee you at the station.\n\n";
    }
    write("Mail/All.mbox", mailbox);
    std::stop_source stop;
    // Declared after stop, so it is destroyed first. Its destructor joins the thread, and the
    // captured reference therefore stays valid while the thread runs.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    EXPECT_THROW(Scanner::scan(materials, DateOrder::automatic, "UTC", false, stop.get_token()), Stopped);
}

TEST_F(ScanTest, AVideoThatAChatClaimsGetsNoPreviewFrame) {
    write("Chats/Anna/WhatsApp Chat with Anna.txt", "05/03/2024, 14:03 - Anna: <attached: VID-0001.mp4>\n"
                                                    "05/03/2024, 14:05 - Ben: Lovely\n");
    // The two movies differ in length and so in their bytes. Equal movies would have the same hash
    // and share one frame path, and the test could not tell them apart.
    test::writeMovie(materials / "Chats/Anna/VID-0001.mp4",
                     {.width = 96, .seconds = 1.3, .framesPerSecond = 7});
    test::writeMovie(materials / "Loose.mp4", {.width = 96, .seconds = 1.7, .framesPerSecond = 7});
    // The frame path depends on the hash of the movie, so it can be worked out before the scan has
    // run.
    const auto frameOf = [&](const std::string& name) {
        return Scanner::framePath(platform::sha256File(materials / name)->sha256);
    };
    // A frame left by an earlier run would have the same path and make the checks below say
    // nothing about this scan.
    fs::remove(frameOf("Chats/Anna/VID-0001.mp4"));
    fs::remove(frameOf("Loose.mp4"));
    const ScanResult scan = Scanner::scan(materials, DateOrder::dayFirst, "UTC", false);
    EXPECT_TRUE(scan.skipped.empty());
    ASSERT_TRUE(sourceNamed(scan, "Videos"));
    EXPECT_EQ(sourceNamed(scan, "Videos")->items.size(), 1u);
    EXPECT_TRUE(fs::exists(frameOf("Loose.mp4")));
    EXPECT_FALSE(fs::exists(frameOf("Chats/Anna/VID-0001.mp4")));
    fs::remove(frameOf("Loose.mp4"));
}

// Puts chats, an export folder, mail, pictures, documents, a movie and files the scan turns down
// into one folder, then checks everything the scan reports about them. A file missing from both
// lists was either hidden, a link, or taken along by its chat or export folder.
TEST_F(ScanTest, EveryKindOfFileAndTheFolderStaysUntouched) {
    const test::ZoneScope zone("UTC");
    const std::string photo = jpegBytes(other, "p.jpg", {.dateTimeOriginal = "2024:03:05 14:03:22"});
    const std::string chat = "05/03/2024, 14:03 - Anna: Hello <attached: IMG-0001.jpg>\n"
                             "06/03/2024, 09:00 - Ben: Hi there\n"
                             "06/03/2024, 09:01 - Anna: <attached: VID-0001.mp4>\n";
    // The video is not a real movie, yet it is not listed as skipped: the chat refers to it, so it
    // is consumed before movies are read.
    write("WhatsApp Chat - Anna.zip",
          test::zipArchive(
              {{"_chat.txt", chat}, {"IMG-0001.jpg", photo, 0}, {"VID-0001.mp4", "not a movie", 0}}));
    // The loose copy of the archive's picture is a copy of an attachment: chats come first.
    write("Loose/copy of photo.jpg", photo);

    // 25 cannot be a month, so this chat writes the month first, while the one in the archive is
    // read as day first. The automatic order has to be settled for each chat from its own dates.
    write("Chats/WhatsApp Chat with Cleo.txt", "[12/25/2023, 10:00:00 PM] Cleo: Merry Christmas\n"
                                               "[12/26/2023, 8:00:00 AM] Dan: Thanks\n");
    write("Chats/table.csv", "Date,Sender,Text\n2024-01-02 10:00,Eve,Hi\n2024-01-03 11:00,Finn,Hey\n");
    write("Chats/bad.csv", "when,who,what\n1,2,3\n");
    // The two escaped bytes are not valid UTF-8 where they stand, so the file is turned down and
    // no encoding is guessed.
    write("Chats/latin.csv", "date,sender,text\n2024-01-02 10:00,J\xe9r\xf4me,Salut\n");

    // An export folder of the sibling exporter, and a copy of its table elsewhere.
    write("Quill Export/messages.csv", "date_local,direction,sender,text,attachments\n"
                                       "2024-02-01 10:00:00,in,Gus,Look,pic.jpg\n"
                                       "2024-02-01 10:01:00,out,Me,Nice,\n");
    write("Quill Export/verification.txt", "Quillery verification report\nall good\n");
    write("Quill Export/attachments/pic.jpg",
          jpegBytes(other, "q.jpg", {.dateTimeOriginal = "2024:02:01 10:00:00"}));
    // Shows up neither as a source nor as skipped, because the export folder is taken as a whole.
    write("Quill Export/notes.md", "kept with the export");
    // Has the same two file names as the export, but another text in verification.txt. The table
    // is therefore read as an ordinary one and named after its sender, and the text file is
    // skipped.
    write("Not an export/messages.csv", "date,sender,text\n2024-04-01 10:00,Hal,Plain table\n");
    write("Not an export/verification.txt", "Something else\n");

    write("Mail/one.eml", "From: Ivy <ivy@example.com>\nTo: Jo <jo@example.com>\nSubject: Plans\n"
                          "Date: Tue, 5 Mar 2024 14:03:22 +0100\n\nSee you soon.\n");
    write("Mail/undated.eml", "From: Ivy <ivy@example.com>\nSubject: No date\n\nBody\n");

    write("Photos/IMG_20240301_182205.jpg",
          jpegBytes(other, "a.jpg", {.dateTimeOriginal = "2024:03:01 18:22:05"}));
    fs::create_directories(materials / "Documents");
    const fs::path undated = materials / "Photos/holiday.jpg";
    test::writeImage(undated, 80, 60);
    // This picture has neither a camera date nor a date in its name, so the modification time is
    // what remains. It must be set after the image is written.
    setModificationTime(undated, test::utc(2023, 7, 14, 12));
    test::writeImage(materials / "Photos/Screenshot 2024-03-01 at 18.22.05.png", 100, 220);
    write("Photos/broken.jpg", "not a picture");
    writePdf(materials / "Documents/ticket.pdf", {"Boarding pass", "Flight on 12 March 2024"});
    write("Documents/broken.pdf", "%PDF-1.4 nothing");
    fs::create_directories(materials / "Videos");
    test::writeMovie(materials / "Videos/clip.mp4", {.creationTime = "2024-03-02T10:00:00.000000Z"});

    write("Web/telegram.html", "<html><title>Telegram</title></html>");
    // Has the same bytes as page.htm, yet the two get different reasons and neither is called a
    // copy: names decide here, before contents are compared.
    write("Web/message_1.html", "<html></html>");
    write("Web/page.htm", "<html></html>");
    write("notes.txt", "Just some notes\nnothing more\n");
    write("data.json", "{\"hello\": 1}");
    write("README", "no extension");
    write(".DS_Store", "hidden");
    write(".hidden/secret.txt", "hidden");
    // The link points to a file that is itself skipped; it must not add a second entry.
    fs::create_symlink(materials / "notes.txt", materials / "link.txt");

    // Taken after the last write and right before the scan, so a difference can be put down to the
    // scan.
    const auto before = snapshot(materials);
    const ScanResult scan = Scanner::scan(materials, DateOrder::automatic, "Europe/Berlin", false);
    EXPECT_EQ(snapshot(materials), before) << "the materials folder must not change";

    std::vector<std::pair<std::string, std::string>> sources;
    for (const Source& source : scan.sources) {
        sources.emplace_back(source.name, source.detail);
    }
    // Chats come first, in order of name, and the collected sources for photos, screenshots,
    // videos, documents and emails follow. The chat from the archive is named after its two
    // senders and not after the archive.
    EXPECT_EQ(sources, (std::vector<std::pair<std::string, std::string>>{
                           {"Anna & Ben", "WhatsApp · 3 messages · Mar 2024"},
                           {"Cleo", "WhatsApp · 2 messages · Dec 2023"},
                           {"Hal", "1 message · Apr 2024"},
                           {"Quill Export", "iMessage · 2 messages · Feb 2024"},
                           {"table", "2 messages · Jan 2024"},
                           {"Photos", "2 photos · Jul 2023 – Mar 2024"},
                           {"Screenshots", "1 screenshot · Mar 2024"},
                           {"Videos", "1 video · Mar 2024"},
                           {"Documents", "1 document · Mar 2024"},
                           {"Emails", "1 email · Mar 2024"},
                       }));

    const Source* anna = sourceNamed(scan, "Anna & Ben");
    ASSERT_TRUE(anna);
    // The archive and the picture are recorded; the video inside the archive was consumed but adds
    // no record.
    ASSERT_EQ(anna->files.size(), 2u);
    EXPECT_EQ(anna->files[0].path, "WhatsApp Chat - Anna.zip");
    EXPECT_EQ(anna->files[1].path, "WhatsApp Chat - Anna.zip › IMG-0001.jpg");
    // The loose copy has the same bytes, so its hash can stand in for that of the picture inside
    // the archive.
    EXPECT_EQ(anna->items[0].attachmentID,
              platform::sha256File(materials / "Loose/copy of photo.jpg")->sha256);

    const Source* photos = sourceNamed(scan, "Photos");
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->notes, (std::vector<std::string>{"1 photo has no camera date; marked as estimated."}));
    // In order of date, so the estimated one from July 2023 precedes the one taken in March 2024.
    ASSERT_EQ(photos->items.size(), 2u);
    EXPECT_EQ(photos->items[0].text, "holiday");
    EXPECT_TRUE(photos->items[0].dateIsEstimated);
    EXPECT_EQ(photos->items[0].date, test::utc(2023, 7, 14, 12));
    EXPECT_EQ(photos->items[1].date, test::utc(2024, 3, 1, 18, 22, 5));
    EXPECT_EQ(photos->items[1].imageURL, materials / "Photos/IMG_20240301_182205.jpg");

    const Source* documents = sourceNamed(scan, "Documents");
    ASSERT_TRUE(documents);
    // A document has no sender of its own; the field holds a category found from its text, here
    // that of a boarding pass.
    EXPECT_EQ(documents->items.at(0).sender, "Travel");
    // A printed date without a time of day reads as noon.
    EXPECT_EQ(documents->items.at(0).date, test::utc(2024, 3, 12, 12));
    // A date read from the printed text may not be the document's own, so it is marked like the
    // modification time of a photo.
    EXPECT_TRUE(documents->items.at(0).dateIsEstimated);

    const Source* videos = sourceNamed(scan, "Videos");
    ASSERT_TRUE(videos);
    // Follows the current zone, set to UTC at the top. In the Europe/Berlin passed to the scan,
    // the same instant would read 11:00.
    EXPECT_EQ(videos->items.at(0).date, test::utc(2024, 3, 2, 10));
    EXPECT_NEAR(*videos->items.at(0).duration, 2, 0.2);

    // Paths compare by code points: upper case first.
    EXPECT_EQ(scan.skipped,
              (std::vector<SkippedFile>{
                  {"Chats/bad.csv", "Spreadsheet without date, sender and text columns."},
                  {"Chats/latin.csv", "Text file in an unknown encoding."},
                  {"Documents/broken.pdf", "PDF could not be opened (it may be password protected)."},
                  {"Loose/copy of photo.jpg", "Same file as WhatsApp Chat - Anna.zip › IMG-0001.jpg."},
                  {"Mail/undated.eml", "No dated email found."},
                  {"Not an export/verification.txt", "Text file that is not a chat export."},
                  {"Photos/broken.jpg", "Image could not be opened."},
                  {"README", "Not a file type Orvanta reads."},
                  {"Web/message_1.html",
                   "Messenger/Instagram HTML download. Request it again and choose the JSON format."},
                  {"Web/page.htm", "Not a file type Orvanta reads."},
                  {"Web/telegram.html",
                   "Telegram HTML export. Export the chat again and choose “Machine-readable JSON”."},
                  {"data.json", "Data file that is not a Telegram, Messenger or Instagram export."},
                  {"notes.txt", "Text file that is not a chat export."},
              }));
}

// Puts the export formats side by side and checks that each is recognised by its own marks, that
// files of one conversation merge, and that an export folder found twice gives one source.
TEST_F(ScanTest, ChatExportsOfEveryApplication) {
    const test::ZoneScope zone("UTC");
    // A Telegram export with two chats and a photo beside it.
    write(
        "Telegram/result.json",
        R"({"about":"x","chats":{"list":[)"
        R"({"name":"Rosa","type":"personal_chat","id":1,"messages":[)"
        R"({"id":1,"type":"message","date":"2024-05-01T10:00:00","from":"Rosa","text":"Hi","photo":"photos/p1.jpg"}]},)"
        R"({"name":"Team","type":"private_group","id":2,"messages":[)"
        R"({"id":2,"type":"message","date":"2024-05-02T10:00:00","from":"Bo","text":"Yo"}]}]}})");
    fs::create_directories(materials / "Telegram/photos");
    test::writeImage(materials / "Telegram/photos/p1.jpg", 20, 20,
                     {.dateTimeOriginal = "2024:05:01 10:00:00"});
    // One Messenger conversation in two files, and an Instagram one.
    write("facebook/messages/inbox/rosa_1/message_1.json",
          R"({"participants":[{"name":"Rosa"},{"name":"Bo"}],"title":"Rosa",)"
          R"("messages":[{"sender_name":"Rosa","timestamp_ms":1714557600000,"content":"Later"}]})");
    // 1714471200000 milliseconds is 30 April 2024, 10:00 UTC, one day before the message in the
    // first file. The range therefore begins in April and this message moves to the front, while
    // the title of the first file stays.
    write("facebook/messages/inbox/rosa_1/message_2.json",
          R"({"participants":[{"name":"Rosa"},{"name":"Bo"}],"title":"Other title",)"
          R"("messages":[{"sender_name":"Bo","timestamp_ms":1714471200000,"content":"Earlier"}]})");
    // The JSON is laid out like the Messenger files above; the folder name beginning with
    // "instagram" makes the difference.
    write("instagram-bo/messages/inbox/cy_2/message_1.json",
          R"({"participants":[{"name":"Cy"}],"title":"Cy",)"
          R"("messages":[{"sender_name":"Cy","timestamp_ms":1714471200000,"content":"Insta"}]})");
    // LINE, recognised by its first line although it would not pass as WhatsApp anyway.
    write("[LINE] Chat with Dee.txt", "[LINE] Chat history with Dee\nSaved on: 2024/06/01 10:00\n\n"
                                      "2024/05/30(Thu)\n10:00\tDee\tHello\n10:05\tEd\tHi Dee\n");
    // A WhatsApp chat written as UTF-16 with its byte-order mark.
    const std::u16string chat16 = u"\uFEFF01/05/2024, 10:00 - Fay: Hallo\n01/05/2024, 10:01 - Gil: Hoi\n";
    // size() counts units of 16 bits, hence the factor of 2. The units are written in the
    // machine's own byte order, which the byte-order mark at the front makes known to the reader.
    write("Chats/Fay.txt", std::string(reinterpret_cast<const char*>(chat16.data()), chat16.size() * 2));
    // UTF-16 with a high surrogate that nothing follows is no text.
    write("Chats/Lone.txt", std::string("\xFF\xFE\x3D\xD8\x41\x00\x0A\x00", 8));
    // An export folder and a copy of it elsewhere.
    const std::string table = "date_local,direction,sender,text\n2024-02-01 10:00:00,in,Gus,Look\n";
    write("Quill/messages.csv", table);
    // Once the table beside it is refused as a copy, this folder no longer makes an export, and
    // the report is skipped as an ordinary text file.
    write("Quill/verification.txt", "Quillery verification report\n");
    // Written last but listed before "Quill", so this table gives the source and the other one is
    // refused as the copy.
    write("Backup/Quill/messages.csv", table);
    write("Backup/Quill/verification.txt", "Quillery verification report\n");

    // 01/05/2024 can be read both ways, so the order is given: day first makes it 1 May, as the
    // expected detail shows.
    const ScanResult scan = Scanner::scan(materials, DateOrder::dayFirst, "Europe/Berlin", false);
    std::vector<std::tuple<std::string, SourceKind, std::string>> sources;
    for (const Source& source : scan.sources) {
        sources.emplace_back(source.name, source.kind, source.detail);
    }
    // The kind is compared as well, because two of the sources are called Rosa.
    EXPECT_EQ(sources, (std::vector<std::tuple<std::string, SourceKind, std::string>>{
                           {"Cy", SourceKind::instagram, "Instagram · 1 message · Apr 2024"},
                           {"Dee", SourceKind::line, "LINE · 2 messages · May 2024"},
                           {"Fay", SourceKind::whatsapp, "WhatsApp · 2 messages · May 2024"},
                           {"Quill", SourceKind::quillery, "iMessage · 1 message · Feb 2024"},
                           {"Rosa", SourceKind::telegram, "Telegram · 1 message · May 2024"},
                           {"Rosa", SourceKind::messenger, "Messenger · 2 messages · Apr 2024 – May 2024"},
                           {"Team", SourceKind::telegram, "Telegram · 1 message · May 2024"},
                       }));
    // Finds the Telegram chat, the first of the two with this name.
    const Source* rosa = sourceNamed(scan, "Rosa");
    ASSERT_TRUE(rosa);
    EXPECT_EQ(rosa->id, rosa->files.at(0).sha256 + ":Rosa");
    ASSERT_EQ(rosa->files.size(), 2u);
    EXPECT_EQ(rosa->files[1].path, "Telegram/photos/p1.jpg");
    EXPECT_EQ(rosa->items.at(0).imageURL, materials / "Telegram/photos/p1.jpg");
    // Taken by its place in the list checked above, since sourceNamed would return the Telegram
    // chat of the same name.
    const Source& messenger = scan.sources.at(5);
    EXPECT_EQ(messenger.files.at(0).path, "facebook/messages/inbox/rosa_1/message_1.json");
    // Comes from message_2.json: merged files are sorted by date, whatever their order in the file
    // list.
    EXPECT_EQ(messenger.items.at(0).text, "Earlier");
    // 1 May 2024 10:00 UTC is noon in Berlin.
    EXPECT_EQ(messenger.items.at(1).date, test::utc(2024, 5, 1, 12));
    EXPECT_EQ(messenger.notes,
              (std::vector<std::string>{
                  "Times converted from UTC to Europe/Berlin. Change Time zone if that is wrong."}));
    // The photo is the Telegram chat's attachment, not a loose photo; the copied export is a copy.
    EXPECT_EQ(scan.skipped,
              (std::vector<SkippedFile>{{"Chats/Lone.txt", "Text file in an unknown encoding."},
                                        {"Quill/messages.csv", "Same file as Backup/Quill/messages.csv."},
                                        {"Quill/verification.txt", "Text file that is not a chat export."}}));
}
