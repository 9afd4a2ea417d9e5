/*
 * Feeds chat exports to the reader and checks the items, notes and error messages that come back.
 * Single stamped lines are compared as complete Evidence values, and longer texts show how
 * continuation lines, header lines and line breaks affect text and position. A separate table
 * covers the guess whether a text is such a chat at all. The last test reads generated chats once
 * in one piece and again in small stretches, and requires the same result and the same error from
 * both.
 */
#include "model/Importer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvanta;
using test::utc;

namespace {

constexpr DateOrder kDay = DateOrder::dayFirst;
constexpr DateOrder kMonth = DateOrder::monthFirst;

// Turns the outcome into a string so that a missing error shows up as an ordinary mismatch.
// Exceptions of other types are not caught and fail the test.
std::string errorOf(std::string_view text, DateOrder order = kDay) {
    try {
        Importer::whatsapp(text, "f", order);
    } catch (const EvidenceError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(WhatsApp, MessageLines) {
    struct Case {
        const char* line;
        DateOrder order;
        Date date;
        const char* sender;
        const char* text;
    };
    // The same 05/03/2024 is 5 March with the day first and 3 May with the month first, while
    // 2024-03-05 stays 5 March even under kMonth. With a marker, 2:03 p.m. becomes 14:03 and 12:03
    // a.m. becomes 0:03. The sender ends at the first ": ", so "note: buy milk" stays whole, and a
    // line without a sender gives an empty one.
    const Case cases[] = {
        {"[05/03/2024, 14:03:22] Rosa: Hello", kDay, utc(2024, 3, 5, 14, 3, 22), "Rosa", "Hello"},
        {"[05/03/2024, 14:03:22] Rosa: Hello", kMonth, utc(2024, 5, 3, 14, 3, 22), "Rosa", "Hello"},
        {"3/5/24, 2:03 p.m. - Rosa: Hi", kDay, utc(2024, 5, 3, 14, 3), "Rosa", "Hi"},
        {"3/5/24, 2:03 P.M. \u2013 Rosa: Hi", kDay, utc(2024, 5, 3, 14, 3), "Rosa", "Hi"},
        {"[3/5/24, 2:03:09\u202FPM] Rosa: Hi", kDay, utc(2024, 5, 3, 14, 3, 9), "Rosa", "Hi"},
        // Phones set to Spanish put a space, U+00A0 or U+202F between the marker's letters.
        {"14/3/24, 2:03 p. m. - Rosa: Hola", kDay, utc(2024, 3, 14, 14, 3), "Rosa", "Hola"},
        {"14/3/24, 11:03\u00A0a.\u00A0m. - Rosa: Hola", kDay, utc(2024, 3, 14, 11, 3), "Rosa", "Hola"},
        {"[14/3/24, 12:03:09\u202Fa.\u202Fm.] Rosa: Hola", kDay, utc(2024, 3, 14, 0, 3, 9), "Rosa", "Hola"},
        {"[14/3/24, 2:03:09 P. M.] Rosa: Hola", kDay, utc(2024, 3, 14, 14, 3, 9), "Rosa", "Hola"},
        {"12/25/23, 9:15 AM - Bo: hey", kMonth, utc(2023, 12, 25, 9, 15), "Bo", "hey"},
        {"05.03.24, 14:03 - Rosa: Hallo", kDay, utc(2024, 3, 5, 14, 3), "Rosa", "Hallo"},
        {"2024-03-05 14:03 - Rosa: iso", kMonth, utc(2024, 3, 5, 14, 3), "Rosa", "iso"},
        {"[05/03/2024, 14:03:22] Messages are end-to-end encrypted.", kDay, utc(2024, 3, 5, 14, 3, 22), "",
         "Messages are end-to-end encrypted."},
        {"[05/03/2024, 14:03:22] Rosa: note: buy milk", kDay, utc(2024, 3, 5, 14, 3, 22), "Rosa",
         "note: buy milk"},
        {"[05/03/2024, 14:03:22] Rosa: ", kDay, utc(2024, 3, 5, 14, 3, 22), "Rosa", ""},
        {"\u200E[05/03/2024, 14:03:22] Rosa: \u200E\uFEFFimage omitted", kDay, utc(2024, 3, 5, 14, 3, 22),
         "Rosa", "image omitted"},
    };
    for (const Case& c : cases) {
        const ImportResult result = Importer::whatsapp(c.line, "ab12", c.order);
        ASSERT_EQ(result.items.size(), 1u) << c.line;
        // Fields not set below keep their defaults, so the comparison also notices a value the
        // reader puts where none is expected.
        Evidence expected;
        expected.kind = ItemKind::message;
        expected.date = c.date;
        expected.sender = c.sender;
        expected.text = c.text;
        expected.fileID = "ab12";
        // Positions start at 1, not 0.
        expected.position = 1;
        EXPECT_EQ(result.items[0], expected) << c.line;
        EXPECT_TRUE(result.notes.empty());
    }
}

TEST(WhatsApp, ContinuationsHeaderNotesAndPositions) {
    const ImportResult chat = Importer::whatsapp("Chat export\n"
                                                 "\n"
                                                 "with Rosa\n"
                                                 "[05/03/2024, 14:03:22] Rosa: Hello\n"
                                                 "\n"
                                                 "World\n"
                                                 "[05/03/2024, 14:04:00] Bo: Hi\n",
                                                 "f", kDay);
    EXPECT_EQ(chat.notes, (std::vector<std::string>{"Ignored header line 1.", "Ignored header line 3."}));
    ASSERT_EQ(chat.items.size(), 2u);
    EXPECT_EQ(chat.items[0].text, "Hello\n\nWorld");
    EXPECT_EQ(chat.items[0].position, 4);
    EXPECT_EQ(chat.items[1].text, "Hi");
    EXPECT_EQ(chat.items[1].position, 7);

    // Only the final line break is passed over: an empty line before it still joins the message.
    EXPECT_EQ(Importer::whatsapp("[05/03/2024, 14:03] A: hi\n\n", "f", kDay).items[0].text, "hi\n");

    // Positions count lines after the line-break change: CR LF and a lone CR are one break each.
    EXPECT_EQ(Importer::whatsapp("a\r\nb\r\n[05/03/2024, 14:03] A: hi", "f", kDay).items[0].position, 3);
    EXPECT_EQ(Importer::whatsapp("a\rb\r[05/03/2024, 14:03] A: hi\r\nmore", "f", kDay).items[0].text,
              "hi\nmore");
    // A lone CR followed by CR LF makes two breaks. Changing each CR by itself before looking for
    // the pair would count three and give position 4.
    EXPECT_EQ(Importer::whatsapp("a\r\r\n[05/03/2024, 14:03] A: hi", "f", kDay).items[0].position, 3);
}

TEST(WhatsApp, Errors) {
    // A line that begins with a date but lacks a usable stamp is an error, not a continuation of
    // the message above. A stamp of a known shape with impossible values, such as 31 February or
    // 13:03 p. m., gets the other message. A text without a single message, even an empty one, is
    // an error too.
    const std::pair<const char*, const char*> cases[] = {
        {"[05/03/2024, 14:03:22] A: hi\n05/03/2024", "Unsupported timestamp on line 2."},
        {"[05/03/2024, 14:03:22] A: hi\n[05/03/2024] B: no time", "Unsupported timestamp on line 2."},
        {"[31/02/2024, 14:03] A: hi", "Could not read the date on line 1."},
        {"x\n[5/3/24, 13:03 p. m.] A: hi", "Could not read the date on line 2."},
        {"Chat export\nwith nobody\n", "No WhatsApp messages found."},
        {"", "No WhatsApp messages found."},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(errorOf(text), message) << text;
    }
    // Month first has no dotted forms.
    EXPECT_EQ(errorOf("05.03.24, 14:03 - Rosa: Hallo", kMonth), "Could not read the date on line 1.");
}

TEST(WhatsApp, LookTest) {
    const std::string message = "[05/03/2024, 14:03:22] Rosa: Hello";
    std::string tenOthers;
    for (int i = 0; i < 10; ++i) {
        tenOthers += "other line\n";
    }
    std::string thirtyOthers;
    for (int i = 0; i < 30; ++i) {
        thirtyOthers += "other line\n";
    }
    // One message is enough when it stands alone, but not after ten other lines, where two are.
    // After thirty other lines, or after 4000 characters, two messages no longer count.
    const std::pair<std::string, bool> cases[] = {
        {message, true},
        {message + "\n", true},
        {message + "\r\n", false}, // three pieces: the pair leaves an empty line between
        {tenOthers + message, false},
        {tenOthers + message + "\n" + message + "\n" + tenOthers, true},
        {message + "\r\n" + message, true},
        {"\uFEFF" + message + "\n\u200E" + message, true},
        {thirtyOthers + message + "\n" + message, false},
        {std::string(4000, 'x') + "\n" + message + "\n" + message, false},
        {"Hello\nWorld", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Importer::looksLikeWhatsApp(text), expected) << text.substr(0, 80);
    }
    // The first 4000 characters are user-perceived ones: a letter with a combining mark is one.
    const auto marked = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "e\u0301";
        }
        return text;
    };
    // A message has 34 characters, so 3900 + 1 + 34 + 1 + 34 makes 3970 and both fit into the
    // first 4000. Counted in code points, the marked letters alone would make 7800. With 3980
    // letters only 19 characters remain after the line break, which cuts the first stamp off
    // within its time.
    EXPECT_TRUE(Importer::looksLikeWhatsApp(marked(3900) + "\n" + message + "\n" + message));
    EXPECT_FALSE(Importer::looksLikeWhatsApp(marked(3980) + "\n" + message + "\n" + message));
}

namespace {

// A chat of every line shape: bracketed and dashed stamps, continuation and empty lines, header lines,
// marks before stamps, and line ends of all three kinds.
std::string mixedChat(std::mt19937& random, int lines) {
    const auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    std::string text = "Chat export\nsecond header\n\n";
    for (int i = 0; i < lines; ++i) {
        // Days stop at 28, so each date exists in whichever month is drawn and the generated lines
        // raise no date error of their own.
        const std::string day = std::to_string(1 + pick(28)) + "/" + std::to_string(1 + pick(12));
        switch (pick(6)) {
        case 0:
            text += "continued " + std::to_string(i);
            break;
        case 1:
            break; // an empty line inside a message
        case 2:
            text += "\u200E[" + day + "/2024, 10:0" + std::to_string(pick(10)) + ":00] Ann: with a mark";
            break;
        case 3:
            text += day + "/24, 9:1" + std::to_string(pick(10)) + " pm - Messages are encrypted";
            break;
        default:
            text += "[" + day + "/2024, 1" + std::to_string(pick(10)) + ":00:00] Bo: line " + std::to_string(i);
        }
        text += i % 97 == 0 ? "\r" : i % 31 == 0 ? "\r\n" : "\n";
    }
    return text;
}

// On success error is left untouched, so callers pass an empty string. On failure the result is
// empty, which makes two failed readings compare equal and leaves the difference to the messages.
ImportResult readOrError(std::string_view text, std::size_t stretch, std::string& error) {
    try {
        return Importer::detail::whatsappInStretches(text, "f", kDay, stretch);
    } catch (const EvidenceError& e) {
        error = e.what();
        return {};
    }
}

} // namespace

TEST(WhatsApp, StretchesReadAsOneReadingDoes) {
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        std::string text = mixedChat(random, 3000);
        // Rounds 0 and 1 stay readable. Round 2 gets a well-shaped stamp with an impossible date
        // and round 3 a date without a usable time. Both stand late in the text, so the line
        // number in the error must count the lines of all the stretches before it.
        if (round == 2) {
            text.insert(text.size() * 2 / 3, "\n31/2/2024, 10:00 - Bo: no such day\n");
        } else if (round == 3) {
            text.insert(text.size() * 3 / 4, "\n12/3/2024 at noon\n");
        }
        std::string wholeError;
        // A quarter of npos is still far longer than the text, so this reading is not cut. npos
        // itself is the largest size_t, and adding to it would wrap around.
        const ImportResult whole = readOrError(text, std::string::npos / 4, wholeError);
        // At 64 a stretch holds only a line or two, so cuts fall among header lines and inside
        // messages with continuations.
        for (const std::size_t stretch : {std::size_t{64}, std::size_t{700}, std::size_t{5000}}) {
            std::string error;
            const ImportResult pieces = readOrError(text, stretch, error);
            EXPECT_EQ(error, wholeError) << stretch;
            EXPECT_EQ(pieces, whole) << stretch;
        }
        // Without this check, a reader that failed on all the texts in the same way would pass.
        EXPECT_EQ(wholeError.empty(), round < 2) << wholeError;
    }
}
