/*
 * Drives the Telegram reader with small hand-written exports and checks the chats, items,
 * positions and error texts it returns. Two helpers carry most of the work: one wraps a date and
 * some members into a message element, the other turns a thrown exception into a text that can be
 * compared. Further tests cover where the bytes lie (in a string or a mapped file), deep nesting
 * on a small stack, the quick test whether data looks like a Telegram export, and the flattening
 * of formatted text.
 */
#include "model/Importer.h"
#include "platform/MappedFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <simdjson.h>

using namespace orvanta;
using test::utc;

namespace {

// The "json: " prefix tells a parser error from the reader's own EvidenceError, so a case also
// fixes which of the two stages refused the input. Other exceptions pass through and fail the
// test.
std::string telegramError(std::string_view json) {
    try {
        Importer::telegram(json, "f");
    } catch (const EvidenceError& error) {
        return error.what();
    } catch (const simdjson::simdjson_error& error) {
        return std::string("json: ") + error.what();
    }
    return "(no error)";
}

// Both arguments go in unescaped. rest must hold at least one complete member, because a comma is
// always written before it.
std::string message(std::string_view date, std::string_view rest) {
    return R"({"type":"message","date":")" + std::string(date) + "\"," + std::string(rest) + "}";
}

} // namespace

TEST(Telegram, OneChatElements) {
    const std::string json =
        R"({"name":"Rosa","type":"personal_chat","id":1,"messages":[)" +
        message("2025-01-05T09:04:00", R"("from":"Rosa","text":"Hello")") + "," +
        message(
            "2025-01-05T09:05:00",
            R"("from":null,"text":["see ",{"type":"link","text":"https://x.org"},5,{"type":"bold"}," ok"])") +
        R"(,{"type":"service","date":"2025-01-05T09:06:00","actor":"Bo","action":"phone_call","discard_reason":"missed"})"
        R"(,{"type":"service","date":"2025-01-05T09:07:00","actor":"Bo","action":"phone_call","discard_reason":"busy","duration_seconds":42})"
        R"(,{"type":"service","date":"2025-01-05T09:08:00","actor":"Bo","action":"pin_message"})" +
        "," + message("2025-01-05T09:09:00", R"("from":"Bo","text":"","photo":"photos/photo_1.jpg")") + "," +
        message(
            "2025-01-05T09:10:00",
            R"("from":"Bo","text":"","file":"a.png","mime_type":"image/png","media_type":"voice_message")") +
        "," +
        message("2025-01-05T09:11:00", R"("from":"Bo","text":[],"file":"b.jpg","mime_type":"image/jpeg")") +
        "," +
        message("2025-01-05T09:12:00", R"("from":"Bo","text":"","file":"c.png","mime_type":"image/png")") +
        "," + message("yesterday", R"("from":"Bo","text":"unreadable date")") + "," +
        message("2025-01-05T09:13:00Z", R"("from":"Bo","text":"zone named")") +
        R"(,{"type":"message","date":5,"text":"date not text"})"
        R"(,{"date":"2025-01-05T09:14:00","text":"no type"})"
        R"(,{"type":"message","date":"2025-01-05T09:15:00","text":"escaped \"R\u00f6sa\"\nline"})"
        "]}";
    // Of the 14 elements, 8 become items: numbers 1 to 4, 6 to 8 and 14. The others are the pinned
    // message (5), a PNG file without text (9), the dates that are not usable (10 to 12) and the
    // element without a type (13).
    const auto chats = Importer::telegram(json, "ab12");
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].name, "Rosa");
    const auto& items = chats[0].items;
    ASSERT_EQ(items.size(), 8u);

    // Comparing a whole record also proves that the fields not set here, such as the attachment
    // and the duration, stay at their defaults.
    Evidence first;
    first.kind = ItemKind::message;
    first.date = utc(2025, 1, 5, 9, 4);
    first.sender = "Rosa";
    first.text = "Hello";
    first.fileID = "ab12";
    first.position = 1;
    EXPECT_EQ(items[0], first);

    // A null "from" gives an empty sender. The text joins the strings and the link's "text"; the
    // number 5 and the bold part without a text add nothing.
    EXPECT_EQ(items[1].sender, "");
    EXPECT_EQ(items[1].text, "see https://x.org ok");

    EXPECT_EQ(items[2].kind, ItemKind::call);
    EXPECT_EQ(items[2].sender, "Bo");
    // Only the first call has the discard reason "missed". "busy" gives a plain "Call", and its
    // duration is kept.
    EXPECT_EQ(items[2].text, "Missed call");
    EXPECT_EQ(items[2].duration, std::nullopt);
    EXPECT_EQ(items[3].text, "Call");
    EXPECT_EQ(items[3].duration, 42.0);

    EXPECT_EQ(items[4].position, 6); // the pinned-message element counted all the same
    EXPECT_EQ(items[4].text, "");
    EXPECT_EQ(items[4].attachmentName, "photos/photo_1.jpg");
    // The voice message also has an image type and a file name. The media type takes precedence,
    // so a placeholder text appears and no attachment is set.
    EXPECT_EQ(items[5].text, "[voice message]");
    EXPECT_EQ(items[5].attachmentName, std::nullopt);
    EXPECT_EQ(items[6].attachmentName, "b.jpg");
    // Positions count elements, not items: this is the seventh item but the eighth element.
    EXPECT_EQ(items[6].position, 8);
    // In the raw literal above, the escapes reach the JSON parser as written. Here the compiler
    // resolves them, so the check compares the parser's unescaping with the real characters.
    EXPECT_EQ(items[7].text, "escaped \"R\u00f6sa\"\nline");
    EXPECT_EQ(items[7].position, 14);
}

TEST(Telegram, PositionsRunAcrossTheChatsOfAFullExport) {
    std::string first = R"({"name":"First","messages":[)";
    // Messages stand at the even values of i, so this chat yields five items at positions 1, 3, 5,
    // 7 and 9. The service element at position 10 still counts.
    for (int i = 0; i < 10; ++i) {
        // Every other element is a service element that is not shown.
        first +=
            (i ? "," : "") + (i % 2 ? R"({"type":"service","date":"2025-01-05T09:00:00","action":"join"})"
                                    : message("2025-01-05T09:00:00", R"("from":"A","text":"x")"));
    }
    first += "]}";
    const std::string json =
        R"({"about":"x","chats":{"about":"y","list":[)" + first + R"(,{"name":"Second","messages":[)" +
        message("2025-01-06T10:00:00", R"("text":"y")") +
        R"(]},{"name":"Empty","messages":[{"type":"service","date":"2025-01-05T09:00:00","action":"join"}]})"
        R"(,{"name":"Mixed","messages":[)" +
        message("2025-01-06T10:00:00", R"("text":"dropped")") + R"(,7]},{"messages":[)" +
        message("2025-01-07T10:00:00", R"("text":"z")") + "]}]}}";
    const auto chats = Importer::telegram(json, "f");
    ASSERT_EQ(chats.size(), 3u);
    EXPECT_EQ(chats[0].name, "First");
    EXPECT_EQ(chats[0].items.size(), 5u);
    EXPECT_EQ(chats[0].items.back().position, 9);
    EXPECT_EQ(chats[1].name, "Second");
    // The first chat used up positions 1 to 10, so numbering goes on at 11 instead of starting
    // again for each chat.
    EXPECT_EQ(chats[1].items.at(0).position, 11);
    // "Empty" counts its one element; "Mixed" holds an element that is not an object, so none.
    EXPECT_EQ(chats[2].name, "Telegram chat");
    // "Empty" took position 12 and gave no chat of its own. The last chat has no name and gets the
    // general one.
    EXPECT_EQ(chats[2].items.at(0).position, 13);

    // A root "messages" makes the root the only chat, whatever "chats" holds.
    const std::string both = R"({"chats":{"list":[{"name":"Other","messages":[)" +
                             message("2025-01-05T09:00:00", R"("text":"no")") + R"(]}]},"messages":[)" +
                             message("2025-01-05T09:00:00", R"("text":"yes")") + "]}";
    const auto root = Importer::telegram(both, "f");
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].name, "Telegram chat");
    EXPECT_EQ(root[0].items.at(0).text, "yes");
    // The message in the ignored list takes no position either, so the root chat starts at 1.
    EXPECT_EQ(root[0].items.at(0).position, 1);

    // Keys are compared as their unescaped texts.
    const auto escaped = Importer::telegram(
        R"({"mess\u0061ges":[)" + message("2025-01-05T09:00:00", R"("text":"k")") + "]}", "f");
    EXPECT_EQ(escaped.at(0).items.at(0).text, "k");
}

TEST(Telegram, Errors) {
    const std::string oneMessage = message("2025-01-05T09:00:00", R"("text":"x")");
    // "No chats" means that no usable chat was found: one entry that is not an object spoils the
    // whole list, even beside a good chat. "No messages" means that a chat was found but gave no
    // items. Parser errors are built from simdjson's own message table, so the cases name an error
    // code and do not repeat its wording.
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "Not a Telegram export."},
        // Objects and arrays only at the top.
        {"42", std::string("json: ") + simdjson::error_message(simdjson::TAPE_ERROR)},
        {"\"text\"", std::string("json: ") + simdjson::error_message(simdjson::TAPE_ERROR)},
        {"null", std::string("json: ") + simdjson::error_message(simdjson::TAPE_ERROR)},
        {"{}", "No chats in this Telegram export."},
        {R"({"chats":[]})", "No chats in this Telegram export."},
        {R"({"chats":{"list":[]}})", "No chats in this Telegram export."},
        {R"({"chats":{"list":{}}})", "No chats in this Telegram export."},
        {R"({"chats":{"list":[{"messages":[)" + oneMessage + "]},5]}}", "No chats in this Telegram export."},
        {R"({"messages":[]})", "No messages in this Telegram export."},
        {R"({"messages":5})", "No messages in this Telegram export."},
        {R"({"messages":[)" + oneMessage + ",3]}", "No messages in this Telegram export."},
        {R"({"chats":{"list":[{"messages":[]}]}})", "No messages in this Telegram export."},
        // Not JSON anywhere, also in parts the reader has no use for: the parser's own message.
        {"not json", std::string("json: ") + simdjson::error_message(simdjson::N_ATOM_ERROR)},
        {R"({"messages":[)" + oneMessage + R"(],"t":tru})",
         std::string("json: ") + simdjson::error_message(simdjson::T_ATOM_ERROR)},
        {R"({"messages":[)" + oneMessage + R"(],"t":[fals]})",
         std::string("json: ") + simdjson::error_message(simdjson::F_ATOM_ERROR)},
        {R"({"messages":[)" + oneMessage + R"(],"x":[1 2]})",
         std::string("json: ") + simdjson::error_message(simdjson::TAPE_ERROR)},
        {R"({"messages":[)" + oneMessage + "]} x",
         std::string("json: ") + simdjson::error_message(simdjson::TRAILING_CONTENT)},
        {R"({"messages":[)" + oneMessage + R"(],"y":"\q"})",
         std::string("json: ") + simdjson::error_message(simdjson::STRING_ERROR)},
        {R"({"messages":[)" + oneMessage + R"(],"z":nul})",
         std::string("json: ") + simdjson::error_message(simdjson::N_ATOM_ERROR)},
        {"", std::string("json: ") + simdjson::error_message(simdjson::EMPTY)},
        {R"("type": "bot_chat")", std::string("json: ") + simdjson::error_message(simdjson::TAPE_ERROR)},
        {R"("a":1)", std::string("json: ") + simdjson::error_message(simdjson::TAPE_ERROR)},
        // Found by the fuzzer: a root text followed by more was taken for a text alone.
        {std::string(R"("type": "bot_chat")") + '\x01' + std::string(12, '\0') + '\x01' +
             std::string(12, '\0') + R"({"about":""20201-05T09:5-20201-05T09T09:5-)",
         std::string("json: ") + simdjson::error_message(simdjson::TAPE_ERROR)},
    };
    // json is a std::string and not a C string, so the case with zero bytes reaches the reader in
    // full length.
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(telegramError(json), expected) << json;
    }
}

TEST(Telegram, ByteOrderMarkAtTheStart) {
    // The blank after "type": matters, because isTelegram does not recognise the key without it;
    // see LookTest.
    const std::string chat = R"({"name":"Rosa","type": "personal_chat","messages":[)" +
                             message("2025-01-05T09:00:00", R"("from":"Rosa","text":"caf\u00e9")") + "]}";
    const std::string marked = "\xEF\xBB\xBF" + chat;
    EXPECT_TRUE(Importer::isTelegram(marked));
    // The mark must leave no trace in the result: names, texts and positions equal those of the
    // unmarked export.
    EXPECT_EQ(Importer::telegram(marked, "f"), Importer::telegram(chat, "f"));
    // Only at the start.
    EXPECT_EQ(telegramError(" \xEF\xBB\xBF" + chat).substr(0, 6), "json: ");
}

TEST(Telegram, ReadWhereAMappedFileLiesWhateverItsSize) {
    const test::ScratchFolder scratch("orvanta-telegram-mapped");
    const std::string chat = R"({"name":"Rosa","type": "personal_chat","messages":[)" +
                             message("2025-01-05T09:00:00", R"("from":"Rosa","text":"caf\u00e9 \"x\"")") +
                             "," + message("2025-01-05T09:01:00", R"("from":"Tom","text":"plain")") + "]}";
    // Large enough to be mapped, ending a page exactly and a few bytes before one, the closing brace last.
    for (const std::size_t size : {platform::kMappedFrom + 4096, platform::kMappedFrom + 8192 - 3}) {
        // The padding goes in before the closing brace, where JSON allows blanks. size -
        // chat.size() of them bring the file to exactly size bytes with the brace as its last one.
        std::string bytes = chat;
        bytes.insert(bytes.size() - 1, size - chat.size(), ' ');
        const auto file = platform::MappedFile::open(scratch.write("result.json", bytes));
        ASSERT_TRUE(file && file->size() == size);
        // simdjson may read some bytes beyond the end of its input, and behind a mapping that ends
        // on a page boundary there need not be any readable ones. The mapped bytes must still give
        // the same result as the string in memory.
        EXPECT_EQ(Importer::telegram(file->bytes(), "f"), Importer::telegram(bytes, "f")) << size;
        // The view leaves out the closing brace, yet that byte still lies in memory right behind
        // it. An error proves that the parser stops at the end of the view.
        EXPECT_EQ(telegramError(file->bytes().substr(0, size - 1)).substr(0, 6), "json: ") << size;
    }
}

TEST(Telegram, DeepNestingIsReadWithinTheDepthLimitOnASmallStack) {
    const std::string oneMessage = message("2025-01-05T09:00:00", R"("text":"x")");
    // Puts the nesting under a key the reader does not use, behind a good message: the depth alone
    // decides between success and error.
    const auto nested = [&](int levels, char open, char close) {
        return R"({"messages":[)" + oneMessage + R"(],"deep":)" + std::string(levels, open) +
               std::string(levels, close) + "}";
    };
    std::size_t chats = 0;
    std::vector<std::string> errors;
    // Results are only collected in here and are checked after the call, outside the small stack.
    test::onSmallStack([&] {
        // With the root object this is 1001 levels, which stays below simdjson's default limit of
        // 1024; the 1100 levels further down go beyond it.
        chats = Importer::telegram(nested(1000, '[', ']'), "f").size();
        std::string objects = R"({"messages":[)" + oneMessage + R"(],"deep":)";
        for (int i = 0; i < 1000; ++i) {
            objects += R"({"a":)";
        }
        // Closes the 1000 inner objects and then the root.
        objects += "1" + std::string(1000, '}') + "}";
        chats += Importer::telegram(objects, "f").size();
        errors.push_back(telegramError(nested(1100, '[', ']')));
        // Far beyond the limit: the input must be refused with an error and not exhaust the stack.
        errors.push_back(telegramError(nested(100000, '[', ']')));
    });
    // One chat from the nested arrays and one from the nested objects.
    EXPECT_EQ(chats, 2u);
    for (const std::string& error : errors) {
        EXPECT_EQ(error, std::string("json: ") + simdjson::error_message(simdjson::DEPTH_ERROR));
    }
}

TEST(Telegram, LookTest) {
    const std::string chat = R"({"name":"Rosa","type": "personal_chat","messages":[]})";
    // The look covers the first 2000 bytes, so 2000 blanks in front hide a chat completely. The
    // last two cases place a two-byte character at the limit: it starts at offset 1999 and is cut
    // in half, or at 1998 and just fits.
    const std::pair<std::string, bool> cases[] = {
        {chat, true},
        {R"({"type": "private_supergroup","messages":[]})", true},
        {R"({"type": "bot_chat","messages":[]})", true},
        {R"({"type":"personal_chat","messages":[]})", false}, // exactly one blank after the colon
        {R"({"type":  "personal_chat","messages":[]})", false},
        {R"({"type": "personal_chat"})", false},
        {R"({"about":"","chats":{"about":"","list":[]}})", true},
        {R"({"participants":[],"messages":[]})", false},
        {std::string(2000, ' ') + chat, false},
        // A prefix cut inside a character is not text.
        {chat + std::string(2000 - chat.size() - 1, ' ') + "\u00e9", false},
        {chat + std::string(2000 - chat.size() - 2, ' ') + "\u00e9", true},
    };
    for (const auto& [data, expected] : cases) {
        EXPECT_EQ(Importer::isTelegram(data), expected) << data.substr(0, 80);
    }
    // Files of 300,000,000 bytes or more are never read as Telegram exports; their bytes are not looked at.
    const std::string head = chat + std::string(2000, ' ');
    // The first bytes alone would pass, as in the first case above, so false can come only from
    // the claimed length. That length is larger than the buffer, so the size has to be tested
    // before anything is read.
    EXPECT_FALSE(Importer::isTelegram(std::string_view(head.data(), 300'000'000)));
}

TEST(Telegram, FlattenedText) {
    // The argument is the raw JSON of a "text" value; nullopt stands for a missing one.
    EXPECT_EQ(Importer::telegramText(std::nullopt), "");
    EXPECT_EQ(Importer::telegramText(R"("plain")"), "plain");
    // Strings and the "text" of objects are joined in order. A "text" that is a number, a null and
    // an inner array are left out, and the parts after them still count.
    EXPECT_EQ(Importer::telegramText(R"(["a",{"type":"bold","text":"b"},{"text":5},null,[ "n" ],"c"])"),
              "abc");
    EXPECT_EQ(Importer::telegramText("5"), "");
    EXPECT_EQ(Importer::telegramText("null"), "");
    // An object gives text only as a part of an array, not as the whole value.
    EXPECT_EQ(Importer::telegramText(R"({"text":"x"})"), "");
    // JSON that is broken or followed by more gives an empty text here, not an exception as in
    // Importer::telegram.
    EXPECT_EQ(Importer::telegramText("[\"a\""), "");
    EXPECT_EQ(Importer::telegramText("\"a\" x"), "");
}
