/*
 * Turns hand-built chat messages into sources and checks names, detail lines, attachment links and
 * the grouping of export files. An attachment name passes through a resolver that yields a path,
 * the path goes into the consumed set, and the recorder supplies the record whose hash ends up on
 * the message. Resolvers and recorder work on the disk, so those tests write real files into a
 * scratch folder. One recorder serves a whole test, because what it has already seen decides which
 * later file counts as a copy.
 */
#include "scanning/Attachments.h"
#include "scanning/ChatSource.h"
#include "scanning/MetaConversations.h"
#include "scanning/TelegramSources.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::Scanner;
using test::utc;
namespace fs = std::filesystem;

namespace {

// Leaves the kind at the default of Evidence, which the detail lines below count as a message.
// File ID and position are fixed unless a caller cares, so two messages differ just in what is
// passed here.
Evidence message(std::string sender, Date date, std::string text = "hi",
                 std::optional<std::string> attachment = std::nullopt, std::int64_t position = 1) {
    Evidence item;
    item.sender = std::move(sender);
    item.date = date;
    item.text = std::move(text);
    item.fileID = "f";
    item.position = position;
    item.attachmentName = std::move(attachment);
    return item;
}

// Builds on message() and then changes the kind, the field by which the detail line tells calls
// from messages.
Evidence call(std::string sender, Date date) {
    Evidence item = message(std::move(sender), date, "Call");
    item.kind = ItemKind::call;
    return item;
}

// A materials folder inside a scratch folder.
struct Materials {
    // Must stay ahead of root: members are initialised in the order they are declared, and root is
    // computed from this folder.
    test::ScratchFolder scratch{"orvanta-chats"};
    std::filesystem::path root = scratch / "materials";
    Materials() { fs::create_directories(root); }
    // The path is joined to the materials folder without a check, so "../above.jpg" lands beside
    // that folder. A test below uses this to place a file just outside the root.
    fs::path write(const std::string& relative, const std::string& bytes) const {
        return scratch.write(fs::path("materials") / relative, bytes);
    }
};

// Plays the export file itself. The hash has 64 characters, the length of a SHA-256 in hex, and
// chatSource uses it as the source ID.
const FileRecord kMain{"chat.txt", std::string(64, 'a'), 10};

} // namespace

TEST(ChatSource, NamesDetailsAndFiles) {
    const Date march = utc(2024, 3, 5, 10);
    std::vector<Evidence> fromAnna(5, message("Anna", march));
    // A message without a sender stands for a system line. It stays among the items, which makes
    // 6, but the detail line leaves it out and counts 5.
    fromAnna.insert(fromAnna.begin(), message("", march, "Messages are end-to-end encrypted."));
    const Source whatsapp =
        chatSource(SourceKind::whatsapp, kMain, {{"p.jpg", "b", 1}}, fromAnna, "Anna", {"n"});
    EXPECT_EQ(whatsapp.id, kMain.sha256);
    EXPECT_EQ(whatsapp.name, "Anna");
    EXPECT_EQ(whatsapp.detail, "WhatsApp · 5 messages · Mar 2024");
    // The export file leads the list and the attachment's record follows it.
    EXPECT_EQ(whatsapp.files, (std::vector<FileRecord>{kMain, {"p.jpg", "b", 1}}));
    EXPECT_EQ(whatsapp.notes, std::vector<std::string>{"n"});
    EXPECT_EQ(whatsapp.items.size(), 6u);

    // name is the name proposed to chatSource; expectedName is what comes out once the senders
    // have been considered.
    struct Case {
        SourceKind kind;
        std::vector<Evidence> items;
        std::string name;
        std::string expectedName;
        std::string expectedDetail;
    };
    // "messages" and "_chat" give way to the people who wrote, while "Export" and "messages." stay
    // as they are. With three senders of one message apiece, the first two in the list are joined:
    // "Ann & Ben". Calls are counted but lend no name: Zed is left out, and two calls under
    // "Messages" leave the name empty. The months come from the earliest and latest date, not from
    // the order of the list, and a chat without items shows no month.
    const std::vector<Case> cases = {
        {SourceKind::telegram,
         {message("Bo", march), call("Cy", march)},
         "Bo",
         "Bo",
         "Telegram · 1 message · 1 call · Mar 2024"},
        {SourceKind::chatCSV,
         {message("Ann", utc(2024, 1, 2)), message("Ben", utc(2024, 3, 30)), message("Cy", utc(2024, 2, 1))},
         "messages",
         "Ann & Ben",
         "3 messages · Jan 2024 – Mar 2024"},
        {SourceKind::whatsapp,
         {message("Ann", march), call("Zed", march), message("Ann", march)},
         "_chat",
         "Ann",
         "WhatsApp · 2 messages · 1 call · Mar 2024"},
        {SourceKind::messenger,
         {call("Ann", march), call("Ann", march)},
         "Messages",
         "",
         "Messenger · 0 messages · 2 calls · Mar 2024"},
        {SourceKind::line, {}, "", "", "LINE · 0 messages"},
        {SourceKind::quillery,
         {message("Ann", utc(2023, 12, 31)), message("Ben", utc(2025, 6, 1))},
         "Export",
         "Export",
         "iMessage · 2 messages · Dec 2023 – Jun 2025"},
        {SourceKind::instagram,
         {message("Ann", march)},
         "messages.",
         "messages.",
         "Instagram · 1 message · Mar 2024"},
    };
    for (const auto& c : cases) {
        const Source source = chatSource(c.kind, kMain, {}, c.items, c.name, {});
        EXPECT_EQ(source.name, c.expectedName) << c.expectedDetail;
        EXPECT_EQ(source.detail, c.expectedDetail);
    }
}

// range() returns its text with the leading separator, so an empty source adds nothing to a detail
// line. The last second of 31 March still reads as March. Items added out of order give January
// 2024 to June 2025, the smallest and the largest date.
TEST(ChatSource, MonthRange) {
    Source source;
    EXPECT_EQ(range(source), "");
    source.items = {message("A", utc(2024, 3, 31, 23, 59, 59))};
    EXPECT_EQ(range(source), " · Mar 2024");
    source.items.push_back(message("A", utc(2024, 1, 1)));
    source.items.push_back(message("A", utc(2025, 6, 1)));
    EXPECT_EQ(range(source), " · Jan 2024 – Jun 2025");
}

// A picture found in the media folder gets a record, a URL and its hash as attachment ID. A video
// found there is consumed without a link. A name that leads nowhere, out of the folder or to an
// absolute path leaves its message unlinked and consumes nothing.
TEST(Attachments, PicturesLinkedOthersConsumed) {
    Materials materials;
    const fs::path media = materials.root / "Chat";
    materials.write("Chat/IMG-0001.jpg", "jpeg bytes");
    materials.write("Chat/VID-0001.mp4", "video bytes");
    // Has the bytes of loose.jpg under another name, so that recording it later meets a file
    // already seen.
    materials.write("Chat/COPY.JPG", "loose bytes");
    materials.write("loose.jpg", "loose bytes");
    materials.write("outside.jpg", "outside bytes");
    Recorder recorder(materials.root);
    // Has to happen before attach(): the recorder then knows these bytes, and COPY.JPG becomes the
    // one that is refused.
    ASSERT_TRUE(recorder.record(materials.root / "loose.jpg"));

    // Items 0 and 3 name the same picture. Item 5 points to a file that does exist, one level
    // above the media folder, so its refusal is due to the place and not to a failed lookup.
    std::vector<Evidence> items = {
        message("A", 1, "a", "IMG-0001.jpg"), message("B", 2, "b"),
        message("A", 3, "c", "VID-0001.mp4"), message("B", 4, "d", "IMG-0001.jpg"),
        message("A", 5, "e", "missing.jpg"),  message("A", 6, "f", "../outside.jpg"),
        message("A", 7, "g", "/etc/hosts"),   message("B", 8, "h", "COPY.JPG")};
    ConsumedSet consumed;
    std::vector<FileRecord> records;
    attach(items, folderResolver(media), consumed, recorder.recordFunction(), records);

    // Two messages share the picture but it is recorded once; the second mention takes the hash
    // and URL of the same file.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, "Chat/IMG-0001.jpg");
    for (int index : {0, 3}) {
        EXPECT_EQ(items[index].imageURL, media / "IMG-0001.jpg");
        EXPECT_EQ(items[index].attachmentID, records[0].sha256);
    }
    // Index 7 belongs here although its file exists in the media folder, because the recorder
    // refused it as a copy.
    for (int index : {1, 2, 4, 5, 6, 7}) {
        EXPECT_FALSE(items[index].imageURL) << index;
        EXPECT_FALSE(items[index].attachmentID) << index;
    }
    // The name survives a failed lookup, so the message still tells what was attached.
    EXPECT_EQ(items[4].attachmentName, "missing.jpg");
    // The video and the refused copy are consumed; nothing outside the media folder is touched.
    EXPECT_EQ(consumed, (ConsumedSet{(media / "COPY.JPG").string(), (media / "IMG-0001.jpg").string(),
                                     (media / "VID-0001.mp4").string()}));
    EXPECT_EQ(recorder.skipped(), (std::vector<SkippedFile>{{"Chat/COPY.JPG", "Same file as loose.jpg."}}));
}

// The same picture is reached by two names: one counted from the root of the download, several
// levels above the JSON, and one counted from the JSON's own folder. The resolver tries more than
// one starting folder but does not go above the materials folder.
TEST(Attachments, MessengerNamesFromTheDownloadRoot) {
    Materials materials;
    const fs::path json = materials.write("download/messages/inbox/anna_1/message_1.json", "{}");
    materials.write("download/messages/inbox/anna_1/photos/p.jpg", "p");
    materials.write("shared.jpg", "s");
    // Lies one level above the materials folder, where a search that climbed too far would find
    // it.
    materials.write("../above.jpg", "above the materials folder");
    const auto resolve = metaResolver(json, materials.root);
    EXPECT_EQ(resolve("messages/inbox/anna_1/photos/p.jpg"),
              materials.root / "download/messages/inbox/anna_1/photos/p.jpg");
    EXPECT_EQ(resolve("photos/p.jpg"), materials.root / "download/messages/inbox/anna_1/photos/p.jpg");
    EXPECT_EQ(resolve("shared.jpg"), materials.root / "shared.jpg"); // the materials folder is tried last
    EXPECT_EQ(resolve("above.jpg"), std::nullopt);
    EXPECT_EQ(resolve("missing.jpg"), std::nullopt);

    // Nothing is written below "export", so the path returned for photo_1.jpg does not prove that
    // the file exists. The name is joined to the folder of result.json, and "../../above.jpg" is
    // refused although it leads to a real file, since it leaves that folder.
    const auto telegram = telegramResolver(materials.root / "export/result.json");
    EXPECT_EQ(telegram("photos/photo_1.jpg"), materials.root / "export/photos/photo_1.jpg");
    EXPECT_EQ(telegram("../../above.jpg"), std::nullopt);
}

// One result.json can hold several chats, so its hash alone would give them equal IDs; the chat's
// name is appended after a colon. Both sources list the shared export file, but the photo appears
// just with the chat that refers to it.
TEST(ChatSources, TelegramChatsShareTheExportFile) {
    Materials materials;
    const fs::path json = materials.write("Telegram/result.json", "{}");
    materials.write("Telegram/photos/photo_1.jpg", "photo");
    // The hash is invented and does not belong to the "{}" written above, which shows that the IDs
    // come from the record passed in.
    const FileRecord file{"Telegram/result.json", std::string(64, 'c'), 2};
    Recorder recorder(materials.root);
    ConsumedSet consumed;
    const auto sources =
        telegramSources({{"Anna", {message("Anna", utc(2024, 3, 1), "", "photos/photo_1.jpg")}},
                         {"Ben", {message("Ben", utc(2024, 4, 1)), call("Ben", utc(2024, 4, 2))}}},
                        file, json, consumed, recorder.recordFunction());
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].id, file.sha256 + ":Anna");
    EXPECT_EQ(sources[1].id, file.sha256 + ":Ben");
    EXPECT_EQ(sources[0].files.size(), 2u);
    EXPECT_EQ(sources[0].files[0], file);
    EXPECT_EQ(sources[0].files[1].path, "Telegram/photos/photo_1.jpg");
    EXPECT_EQ(sources[1].files, std::vector<FileRecord>{file});
    EXPECT_EQ(sources[1].detail, "Telegram · 1 message · 1 call · Apr 2024");
    EXPECT_EQ(sources[0].items[0].imageURL, materials.root / "Telegram/photos/photo_1.jpg");
}

// Files in one folder are parts of one conversation. The first one added gives the name and the
// ID, later ones add their file and their items, and the attachments stand right after the file
// that named them.
TEST(ChatSources, MessengerFilesMergePerFolder) {
    Materials materials;
    Recorder recorder(materials.root);
    ConsumedSet consumed;
    ConversationGroups groups;
    EXPECT_TRUE(groups.empty());
    // ASSERT_TRUE needs a function that returns nothing, as this lambda does. A failure leaves the
    // lambda but not the test around it.
    const auto add = [&](const std::string& relative, const std::string& title, std::vector<Evidence> items) {
        // The relative path doubles as the content, so the files differ in their bytes and the
        // recorder refuses none of them as a copy.
        const fs::path json = materials.write(relative, relative);
        const auto recorded = recorder.record(json);
        ASSERT_TRUE(recorded);
        groups.add(json, recorded->record, {title, {}, std::move(items)}, materials.root, consumed,
                   recorder.recordFunction());
    };
    // Written before the message that names it is added, because add() is given the consumed set
    // and the recorder that linking needs.
    materials.write("inbox/anna/photos/1.jpg", "one");
    add("inbox/anna/message_1.json", "Anna",
        {message("Anna", utc(2024, 5, 2), "newer", "inbox/anna/photos/1.jpg", 1),
         message("Me", utc(2024, 5, 3))});
    add("Instagram/inbox/ben/message_1.json", "Ben", {});
    // Joins the first group although another conversation was added in between, and brings a title
    // that must not replace "Anna".
    add("inbox/anna/message_2.json", "Other title", {message("Me", utc(2024, 1, 1), "older")});

    // std::move hands the groups over to sources(); nothing below uses them again.
    const auto sources = std::move(groups).sources("America/New_York");
    ASSERT_EQ(sources.size(), 2u);
    const Source& anna = sources[0];
    EXPECT_EQ(anna.kind, SourceKind::messenger);
    EXPECT_EQ(anna.name, "Anna");
    EXPECT_EQ(anna.id, anna.files[0].sha256);
    std::vector<std::string> paths;
    for (const auto& file : anna.files) {
        paths.push_back(file.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"inbox/anna/message_1.json", "inbox/anna/photos/1.jpg",
                                               "inbox/anna/message_2.json"}));
    ASSERT_EQ(anna.items.size(), 3u);
    // Comes from the file added last: the items are put in order of date across the files of a
    // group.
    EXPECT_EQ(anna.items[0].text, "older");
    EXPECT_EQ(anna.items[1].text, "newer");
    EXPECT_EQ(anna.notes,
              std::vector<std::string>{
                  "Times converted from UTC to America/New York. Change Time zone if that is wrong."});
    // The zone handed to sources() words the note but shifts no item here. Midnight UTC on 1
    // January would be 31 December 2023 in New York, and the range would then begin with Dec 2023.
    EXPECT_EQ(anna.detail, "Messenger · 3 messages · Jan 2024 – May 2024");

    // A group without items still becomes a source; a folder below "Instagram" is Instagram.
    EXPECT_EQ(sources[1].kind, SourceKind::instagram);
    EXPECT_EQ(sources[1].name, "Ben");
    EXPECT_EQ(sources[1].detail, "Instagram · 0 messages");
}

// Joins the importer and telegramSources, where the tests above begin with finished chats. The
// importer parses the bytes that the recorder hands out, and the hash of that same record forms
// the source ID.
TEST(ChatSources, TelegramExportThroughTheReader) {
    Materials materials;
    // A single exported chat is one object at the top level, without a list of chats around it,
    // and becomes one source.
    const std::string json = R"({"name": "Anna", "type": "personal_chat", "id": 1, "messages": [
        {"id": 1, "type": "message", "date": "2024-03-05T10:00:00", "from": "Anna", "text": "look",
         "photo": "photos/photo_1.jpg"},
        {"id": 2, "type": "message", "date": "2024-03-05T10:01:00", "from": "Ben", "text": "nice"}]})";
    const fs::path file = materials.write("Telegram/result.json", json);
    materials.write("Telegram/photos/photo_1.jpg", "photo");
    Recorder recorder(materials.root);
    const auto recorded = recorder.record(file);
    ASSERT_TRUE(recorded);
    ASSERT_TRUE(Importer::isTelegram(recorded->bytes()));
    ConsumedSet consumed;
    const auto sources = telegramSources(Importer::telegram(recorded->bytes(), recorded->record.sha256),
                                         recorded->record, file, consumed, recorder.recordFunction());
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].id, recorded->record.sha256 + ":Anna");
    EXPECT_EQ(sources[0].detail, "Telegram · 2 messages · Mar 2024");
    EXPECT_EQ(sources[0].items[0].imageURL, materials.root / "Telegram/photos/photo_1.jpg");
    // Holds the linked photo but not result.json itself.
    EXPECT_EQ(consumed, ConsumedSet{(materials.root / "Telegram/photos/photo_1.jpg").string()});
}
