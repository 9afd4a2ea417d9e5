/*
 * Follows a WhatsApp export from ZIP to evidence source: extractWhatsAppZip unpacks an archive
 * into a cache folder named after its fingerprint and returns the chat file, and whatsappSource
 * turns the chat's text into items, attachments and notes. The archive tests cover the choice of
 * the chat entry, reuse of an unpacked folder, stopping and parallel calls; the source tests pass
 * text directly. Scratch has to exist before an archive's folder is asked for, because it
 * redirects the cache through the environment.
 */
#include "scanning/WhatsAppArchive.h"
#include "scanning/WhatsAppSource.h"

#include "TestSupport.h"
#include "ZipBuilder.h"
#include "model/Importer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace orvanta;
using namespace orvanta::Scanner;
using test::zipArchive;
using test::ZipMember;
namespace fs = std::filesystem;

namespace {

// A materials folder, and a cache folder of its own for the program's temporary folder.
struct Scratch {
    // The order of these members matters: the paths are built from scratch, and cache uses top, so
    // each is declared after what it needs. Destruction runs backwards, so the environment scopes
    // end before the folder goes.
    test::ScratchFolder scratch{"orvanta-whatsapp"};
    fs::path top = scratch.path();
    fs::path materials = scratch / "materials";
    test::EnvironmentScope temporary{"TMPDIR", std::nullopt};
    test::EnvironmentScope cache{"XDG_CACHE_HOME", (top / "cache").string()};
    Scratch() { fs::create_directories(materials); }
    fs::path write(const std::string& relative, const std::string& bytes) const {
        return scratch.write(fs::path("materials") / relative, bytes);
    }
};

// IMG-0001.jpg is attached twice, once in each notation, and IMG-0404.jpg is in none of the
// archives built here. Each date can be read both ways, like 05/03, so this text cannot decide the
// order.
const std::string kChat = "[05/03/2024, 10:00:00] Anna: Hello\n"
                          "[05/03/2024, 10:01:00] Ben: IMG-0001.jpg (file attached)\n"
                          "[06/03/2024, 09:00:00] Anna: <attached: IMG-0001.jpg>\n"
                          "[06/03/2024, 09:05:00] Ben: <attached: VID-0001.mp4>\n"
                          "[07/03/2024, 11:00:00] Anna: <attached: IMG-0404.jpg>\n";

} // namespace

// Goes through the whole chain: record the archive, extract it, build the source. The source lists
// two files, the archive and the image, which is recorded once although two messages attach it;
// the video is consumed but gets no file record.
TEST(WhatsAppArchive, AnnaArchiveBecomesASource) {
    Scratch scratch;
    const fs::path archive = scratch.write(
        "WhatsApp Chat - Anna.zip",
        zipArchive({{"_chat.txt", kChat, 8}, {"IMG-0001.jpg", "jpeg", 0}, {"VID-0001.mp4", "video", 8}}));
    Recorder recorder(scratch.materials);
    const auto recorded = recorder.record(archive);
    ASSERT_TRUE(recorded);
    const auto chat = extractWhatsAppZip(archive, recorded->record.sha256);
    ASSERT_TRUE(chat);
    const fs::path folder = archiveFolder(recorded->record.sha256);
    EXPECT_EQ(folder, scratch.top / "cache" / "Orvanta" / recorded->record.sha256.substr(0, 16));
    EXPECT_EQ(*chat, folder / "_chat.txt");

    ConsumedSet consumed;
    // The name passed on is the chat file's stem, _chat, which names nobody, so the source is
    // called after its two senders.
    const auto result = whatsappSource(test::readFile(*chat), recorded->record, chat->stem().string(),
                                       DateOrder::automatic, chat->parent_path(), consumed,
                                       archiveMemberRecord(recorder.recordFunction(), recorded->record.path));
    ASSERT_TRUE(std::holds_alternative<Source>(result));
    const Source& source = std::get<Source>(result);
    EXPECT_EQ(source.id, recorded->record.sha256);
    EXPECT_EQ(source.name, "Anna & Ben");
    ASSERT_EQ(source.files.size(), 2u);
    EXPECT_EQ(source.files[0], recorded->record);
    EXPECT_EQ(source.files[1].path, "WhatsApp Chat - Anna.zip › IMG-0001.jpg");
    EXPECT_EQ(source.detail, "WhatsApp · 5 messages · Mar 2024");
    // The first number is above 12 nowhere: the order is undecided and day first is assumed.
    ASSERT_FALSE(source.notes.empty());
    EXPECT_EQ(source.notes[0],
              "The dates could be day/month or month/day; day first was assumed. Change Date "
              "order if they look wrong.");
    ASSERT_EQ(source.items.size(), 5u);
    EXPECT_EQ(source.items[1].attachmentName, "IMG-0001.jpg");
    EXPECT_EQ(source.items[1].imageURL, folder / "IMG-0001.jpg");
    EXPECT_EQ(source.items[2].attachmentID, source.files[1].sha256);
    EXPECT_EQ(source.items[3].attachmentName, "VID-0001.mp4");
    // A video keeps its name but has no image to show. The same holds for the missing
    // IMG-0404.jpg, which is also not reported as skipped.
    EXPECT_FALSE(source.items[3].imageURL);
    EXPECT_EQ(source.items[4].attachmentName, "IMG-0404.jpg");
    EXPECT_FALSE(source.items[4].imageURL);
    EXPECT_EQ(consumed,
              (ConsumedSet{(folder / "IMG-0001.jpg").string(), (folder / "VID-0001.mp4").string()}));
    EXPECT_TRUE(recorder.skipped().empty());
}

TEST(WhatsAppArchive, ChatEntryChoice) {
    Scratch scratch;
    const std::string notes = "shopping list\nmilk\n";
    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        std::optional<std::string> chat; // relative to the archive's folder
    };
    // The choice goes by name: a .txt entry with WhatsApp in its name, otherwise the first .txt.
    // When the chosen notes.txt turns out to be no chat, other.txt is not tried although it holds
    // one.
    const std::vector<Case> cases = {
        {"names WhatsApp",
         {{"notes.txt", notes, 8}, {"chat/WhatsApp Chat with Ben.txt", kChat, 8}},
         "chat/WhatsApp Chat with Ben.txt"},
        {"first text entry",
         {{"media/a.jpg", "x", 0}, {"export.txt", kChat, 8}, {"b.txt", kChat, 0}},
         "export.txt"},
        {"only resource forks", {{"__MACOSX/._chat.txt", kChat, 0}}, std::nullopt},
        {"chosen text is no chat", {{"notes.txt", notes, 8}, {"other.txt", kChat, 0}}, std::nullopt},
        {"chat not UTF-8", {{"_chat.txt", kChat + "\xff\xfe", 0}}, std::nullopt},
        {"no text entry", {{"IMG.jpg", "x", 0}}, std::nullopt},
        {"upper-case extension", {{"_chat.TXT", kChat, 0}}, std::nullopt},
        {"chat entry climbs out", {{"../_chat.txt", kChat, 0}}, std::nullopt},
        {"chat cannot be unpacked", {{"_chat.txt", kChat, 12}}, std::nullopt},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Only the first 16 characters name the folder, so the letter that varies has to be the
        // sixteenth. In a shared folder, the chat file left by one case would be returned for the
        // next without unpacking.
        const std::string fingerprint = std::string(15, 'a') + char('a' + index++) + std::string(48, '0');
        const fs::path archive = scratch.write("case.zip", zipArchive(c.members));
        const auto chat = extractWhatsAppZip(archive, fingerprint);
        if (c.chat) {
            EXPECT_EQ(chat, archiveFolder(fingerprint) / *c.chat) << c.what;
        } else {
            EXPECT_EQ(chat, std::nullopt) << c.what;
        }
    }
    // A file placed beside the temporary folders is never taken for the chat.
    std::ofstream(scratch.top / "tmp" / "Orvanta" / "_chat.txt") << kChat;
    EXPECT_EQ(extractWhatsAppZip(scratch.write("up.zip", zipArchive({{"../_chat.txt", kChat, 0}})),
                                 std::string(64, 'e')),
              std::nullopt);
    // Bytes that are no archive and a path that does not exist give an empty result, not an
    // exception.
    EXPECT_EQ(extractWhatsAppZip(scratch.write("broken.zip", "PK not really"), std::string(64, 'f')),
              std::nullopt);
    EXPECT_EQ(extractWhatsAppZip(scratch.materials / "missing.zip", std::string(64, 'f')), std::nullopt);
}

TEST(WhatsAppArchive, StoppedExtractionLeavesNoFolder) {
    Scratch scratch;
    const fs::path archive = scratch.write("chat.zip", zipArchive({{"_chat.txt", kChat, 8}}));
    const std::string fingerprint(64, 'c');
    std::stop_source stop;
    // Requested before the call, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(extractWhatsAppZip(archive, fingerprint, stop.get_token()), Stopped);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(archiveFolder(fingerprint).parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    // The lock file stays, but neither the final folder nor a partly filled one does.
    EXPECT_EQ(names, std::vector<std::string>{fingerprint.substr(0, 16) + ".lock"});
}

// The chat file marks a folder as unpacked. While it is there, the other files are not compared
// with the archive, so the changed image is kept. Once it is gone, the folder is replaced as a
// whole, which restores the image and drops stray.txt.
TEST(WhatsAppArchive, ExtractsAgainOnlyWithoutTheChatFile) {
    Scratch scratch;
    const fs::path archive =
        scratch.write("chat.zip", zipArchive({{"_chat.txt", kChat, 8}, {"IMG-0001.jpg", "jpeg", 0}}));
    const std::string fingerprint(64, 'b');
    const fs::path folder = archiveFolder(fingerprint);
    ASSERT_TRUE(extractWhatsAppZip(archive, fingerprint));
    std::ofstream(folder / "IMG-0001.jpg") << "changed";
    std::ofstream(folder / "stray.txt") << "stray";
    ASSERT_TRUE(extractWhatsAppZip(archive, fingerprint));
    EXPECT_EQ(test::readFile(folder / "IMG-0001.jpg"), "changed");

    fs::remove(folder / "_chat.txt");
    ASSERT_EQ(extractWhatsAppZip(archive, fingerprint), folder / "_chat.txt");
    EXPECT_EQ(test::readFile(folder / "IMG-0001.jpg"), "jpeg");
    EXPECT_FALSE(fs::exists(folder / "stray.txt"));
    // Only the folder and its lock file remain beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{fingerprint.substr(0, 16), fingerprint.substr(0, 16) + ".lock"}));
}

TEST(WhatsAppArchive, ConcurrentScansOfOneArchive) {
    Scratch scratch;
    std::vector<ZipMember> members{{"_chat.txt", kChat, 8}};
    for (int i = 0; i < 40; ++i) {
        // Each image has a length of its own, 200000 to 200039 bytes, so a truncated or mixed-up
        // file shows in the size check below.
        members.emplace_back("IMG-" + std::to_string(i) + ".jpg", std::string(200000 + i, char('a' + i % 26)),
                             8);
    }
    const fs::path archive = scratch.write("chat.zip", zipArchive(members));
    const std::string fingerprint(64, 'c');
    const fs::path folder = archiveFolder(fingerprint);
    for (int round = 0; round < 5; ++round) {
        // Each round starts without the folder, so that six calls compete to create it. The lock
        // file lies beside the folder and is not removed with it.
        fs::remove_all(folder);
        // Sized before the threads start and not resized, since each thread writes its own element
        // through a reference. The elements are read only after all joins.
        std::vector<std::optional<fs::path>> results(6);
        std::vector<std::thread> scans;
        for (auto& result : results) {
            scans.emplace_back(
                [&result, &archive, &fingerprint] { result = extractWhatsAppZip(archive, fingerprint); });
        }
        for (auto& scan : scans) {
            scan.join();
        }
        for (const auto& result : results) {
            EXPECT_EQ(result, folder / "_chat.txt");
        }
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(fs::file_size(folder / ("IMG-" + std::to_string(i) + ".jpg")), 200000u + i);
        }
    }
}

TEST(WhatsAppSource, PatternsNamesAndNotes) {
    Scratch scratch;
    // A bare file name inside a sentence is no attachment; it takes one of the two notations. In
    // the last message both occur, and the one in angle brackets wins although it stands second.
    const std::string chat =
        "[25/03/2024, 10:00:00] Anna: IMG-0001.jpg (file attached)\n"
        "[25/03/2024, 10:00:05] Anna: <attached: 00000012-PHOTO-2024-01-05-10-11-12.jpg>\n"
        "[25/03/2024, 10:01:00] Ben: look at IMG-0001.jpg later\n"
        "[25/03/2024, 10:02:00] Ben: IMG-0001.jpg (file attached) and <attached: b.jpg>\n";
    const FileRecord file{"Chats/WhatsApp Chat with Anna.txt", std::string(64, 'd'), 10};
    Recorder recorder(scratch.materials);
    ConsumedSet consumed;
    // The Chats folder is not created in this test, so the attachment names checked below come
    // from the text alone.
    const auto read = [&](std::string_view name, DateOrder order) {
        return whatsappSource(chat, file, name, order, scratch.materials / "Chats", consumed,
                              recorder.recordFunction());
    };
    const auto result = read("WhatsApp Chat with Anna", DateOrder::automatic);
    ASSERT_TRUE(std::holds_alternative<Source>(result));
    const Source& source = std::get<Source>(result);
    EXPECT_EQ(source.name, "Anna");
    // 25 as the first number decides day first: no note.
    EXPECT_EQ(source.notes, Importer::whatsapp(chat, file.sha256, DateOrder::dayFirst).notes);
    ASSERT_EQ(source.items.size(), 4u);
    EXPECT_EQ(source.items[0].attachmentName, "IMG-0001.jpg");
    EXPECT_EQ(source.items[1].attachmentName, "00000012-PHOTO-2024-01-05-10-11-12.jpg");
    EXPECT_EQ(source.items[2].attachmentName, std::nullopt);
    EXPECT_EQ(source.items[3].attachmentName, "b.jpg"); // the first pattern is tried first

    struct Case {
        const char* given;
        const char* name;
    };
    // The contact is read from names in the style of an export, in several languages, but only
    // from the first character on, so "My WhatsApp Chat with Anna" is kept whole. A plain
    // "messages", in either case, names nobody, and the senders are used.
    for (const Case& c :
         {Case{"WhatsApp-Chat mit Jonas", "Jonas"}, Case{"WhatsApp Chat - Anna", "Anna"},
          Case{"Chat de WhatsApp con Lía", "Lía"}, Case{"messages", "Anna & Ben"},
          Case{"Messages", "Anna & Ben"}, Case{"My WhatsApp Chat with Anna", "My WhatsApp Chat with Anna"}}) {
        EXPECT_EQ(std::get<Source>(read(c.given, DateOrder::dayFirst)).name, c.name) << c.given;
    }
}

TEST(WhatsAppSource, RejectedTextIsSkippedUnderTheMainFile) {
    Scratch scratch;
    const FileRecord file{"chat.zip", std::string(64, 'e'), 10};
    Recorder recorder(scratch.materials);
    ConsumedSet consumed;
    const std::string text = "[05/03/2024, 10:00:00] Anna: Hello\n[99/99/2024, 10:01:00] Ben: bad date\n";
    std::string message;
    // The importer's own message is fetched first, so the test does not depend on its wording. It
    // must not be empty: day and month 99 have to be rejected.
    try {
        Importer::whatsapp(text, file.sha256, DateOrder::dayFirst);
    } catch (const EvidenceError& error) {
        message = error.what();
    }
    ASSERT_FALSE(message.empty());
    const auto result = whatsappSource(text, file, "chat", DateOrder::dayFirst, scratch.materials, consumed,
                                       recorder.recordFunction());
    ASSERT_TRUE(std::holds_alternative<SkippedFile>(result));
    // One bad line turns down the whole text, although the first message is fine, and the path
    // reported is that of the file record.
    EXPECT_EQ(std::get<SkippedFile>(result),
              (SkippedFile{"chat.zip", "Looks like a WhatsApp chat, but: " + message}));
}
