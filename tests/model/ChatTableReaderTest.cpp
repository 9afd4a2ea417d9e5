/*
 * Pins how chat tables in CSV form are cut into rows, how their header is recognised and how rows
 * become message items. The tests go from the tokenizer (csvRows) to the header peek (csvHeader)
 * and then to the full import (csv), which is checked in two column layouts. Row numbers tie them
 * together: blank rows are dropped before counting and the header is row 1, and both item
 * positions and error messages use that count. Failures are compared by their exact message text.
 */
#include "model/Importer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvanta;
using test::utc;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Turns a thrown EvidenceError into its message so that errors can be compared like values. An
// exception of another type passes through and fails the test; a call that doesn't throw gives the
// marker text, which then shows up in the mismatch.
template <typename Call> std::string errorOf(Call call) {
    try {
        call();
    } catch (const EvidenceError& error) {
        return error.what();
    }
    return "(no error)";
}

std::string csvError(std::string_view text) {
    return errorOf([&] { Importer::csv(text, "f", DateOrder::dayFirst); });
}

} // namespace

TEST(ChatTable, TokenizerQuoteRules) {
    // A CRLF inside quotes becomes a single LF in the cell. Rows whose cells are all empty vanish,
    // whether written as ",,", as a blank line or as a quoted empty cell, while "a,," keeps its
    // two empty cells. Blanks around a cell are kept.
    const std::pair<const char*, Rows> cases[] = {
        {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"\"x\ny\",z", {{"x\ny", "z"}}},
        {"\"x\r\ny\"\r\nz", {{"x\ny"}, {"z"}}},
        {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
        {"a,,\n,,\n\n\"\"\nb", {{"a", "", ""}, {"b"}}},
        {"a\r\nb\rc\n", {{"a"}, {"b"}, {"c"}}},
        {" a , b ", {{" a ", " b "}}},
        {"", {}},
        // A comma or quote joined to a combining mark is an ordinary character.
        {"a,\u0301b", {{"a,\u0301b"}}},
        {"\"a\"\u0301,b\"", {{"a\"\u0301,b"}}},
        {"x\"\u0301y", {{"x\"\u0301y"}}},
    };
    for (const auto& [text, rows] : cases) {
        EXPECT_EQ(Importer::csvRows(text), rows) << text;
    }
    // Doubled quotes explain the less obvious cases: in "a""b"" the last pair is an escaped quote,
    // so the field never closes, while a third quote in that place closes it and the x after it is
    // the error.
    const std::pair<const char*, const char*> errors[] = {
        {"a\"b", "Malformed CSV quotes."},
        {"\"a\"\"b\"\"", "CSV has an unclosed quoted field."},
        {"\"a\"b,c", "Unexpected text after closing CSV quote."},
        {"\"a\" ,b", "Unexpected text after closing CSV quote."},
        {"\"a\"\"", "CSV has an unclosed quoted field."},
        {"a,\"b\nc", "CSV has an unclosed quoted field."},
        {"\"a\"\"\"\"", "CSV has an unclosed quoted field."},
        {"\"a\"\"b\"\"\"x", "Unexpected text after closing CSV quote."},
        {"ab,c\"", "Malformed CSV quotes."},
    };
    for (const auto& [text, message] : errors) {
        EXPECT_EQ(errorOf([&] { Importer::csvRows(text); }), message) << text;
    }
}

TEST(ChatTable, Header) {
    // Names come back without the byte order mark, trimmed and in lower case.
    EXPECT_EQ(Importer::csvHeader("\uFEFF Date ,\tSender,TEXT\n1,2,3"),
              (std::vector<std::string>{"date", "sender", "text"}));
    EXPECT_EQ(Importer::csvHeader("date,sender\u2028text"), (std::vector<std::string>{"date", "sender"}));
    // A quoted line break is fine for csvRows, but a header name that spans two lines gives no
    // header.
    EXPECT_EQ(Importer::csvHeader("\"date\nsender\",text"), std::nullopt);
    EXPECT_EQ(Importer::csvHeader("a\"b,c"), std::nullopt);
    EXPECT_EQ(Importer::csvHeader(""), std::nullopt);
    // Cells holding only blanks still make a header row of empty names. Truly empty cells do not,
    // and the next line isn't taken in their place.
    EXPECT_EQ(Importer::csvHeader(" , \nx"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Importer::csvHeader(",,\nx"), std::nullopt);
}

TEST(ChatTable, GenericForm) {
    const ImportResult result = Importer::csv("\uFEFF Date ,sender,text,attachments\n"
                                              "\n"
                                              "2024-03-05 14:03:22,Rosa,\"Hello, you\",\n"
                                              "03/05/2024 14:03, Bo ,x,a.jpg; b.jpg\n",
                                              "ab12", DateOrder::dayFirst);
    ASSERT_EQ(result.items.size(), 2u);
    // The item is compared whole, so the fields left unset here must keep their defaults; the
    // empty attachments cell must therefore leave no name.
    Evidence first;
    first.kind = ItemKind::message;
    first.date = utc(2024, 3, 5, 14, 3, 22);
    first.sender = "Rosa";
    first.text = "Hello, you";
    first.fileID = "ab12";
    // The header is row 1 and the blank line isn't counted, so Rosa's row is 2 and Bo's is 3.
    first.position = 2;
    EXPECT_EQ(result.items[0], first);
    // Day first makes 03/05 the 3rd of May; the year-first date above doesn't depend on the order.
    EXPECT_EQ(result.items[1].date, utc(2024, 5, 3, 14, 3));
    EXPECT_EQ(result.items[1].sender, " Bo ");
    EXPECT_EQ(result.items[1].position, 3);
    // Only the first name of a semicolon-separated list is kept.
    EXPECT_EQ(result.items[1].attachmentName, "a.jpg");
    EXPECT_TRUE(result.notes.empty());

    // Columns are found by name, so their order is free and attachments may be absent.
    const ImportResult monthFirst =
        Importer::csv("text,date,sender\nhi,03/05/2024 14:03,Bo", "f", DateOrder::monthFirst);
    EXPECT_EQ(monthFirst.items.at(0).date, utc(2024, 3, 5, 14, 3));
    EXPECT_EQ(monthFirst.items.at(0).attachmentName, std::nullopt);
}

TEST(ChatTable, QuilleryForm) {
    const ImportResult result = Importer::csv("date_local,direction,sender,text,attachments\n"
                                              "2024-03-05 14:03:22.123+01:00,out,Me,Hi,a.jpg; b.jpg\n"
                                              "2024-03-05 14:04:00,in,event,Joined,\n"
                                              "2024-03-05 14:05:00Z,in,Rosa,Yo,\n",
                                              "f", DateOrder::automatic);
    ASSERT_EQ(result.items.size(), 2u);
    // The fraction and the offset are dropped and the local clock time kept: 14:03:22.123+01:00 is
    // stored as 14:03:22.
    EXPECT_EQ(result.items[0].date, utc(2024, 3, 5, 14, 3, 22));
    EXPECT_EQ(result.items[0].attachmentName, "a.jpg");
    EXPECT_EQ(result.items[1].sender, "Rosa");
    // The event row gives no item but still counts: header 1, Hi 2, event 3, Rosa 4.
    EXPECT_EQ(result.items[1].position, 4);
    EXPECT_EQ(result.items[1].attachmentName, std::nullopt);

    // The date of an event row is read all the same.
    EXPECT_EQ(csvError("date_local,direction,sender,text\n2024-03-05 14:03:22,out,Me,Hi\nsoon,in,event,x"),
              "Could not read the date on row 3.");
    EXPECT_EQ(csvError("date_local,direction,sender,text\n2024-03-05 14:03:22,in,event,x"),
              "CSV has no messages.");
    // Without "direction" it is the generic form, which needs "date".
    EXPECT_EQ(csvError("date_local,sender,text\n2024-03-05 14:03:22,Me,Hi"),
              "CSV needs date, sender and text columns.");
}

TEST(ChatTable, Errors) {
    // The extra cell is reported on row 3, not 4, because the blank line before it isn't counted.
    // The generic form also refuses a date ending in Z, which the form with a direction column
    // accepts.
    const std::pair<const char*, const char*> cases[] = {
        {"", "CSV is empty."},
        {"\n\n,,\n", "CSV is empty."},
        {"date,sender,text\n", "CSV has no messages."},
        {"date,who,text\n2024-03-05 10:00,A,x", "CSV needs date, sender and text columns."},
        {"date,sender,text\n2024-03-05 10:00,A,x\n\n2024-03-05 10:00,A,x,extra",
         "Row 3 has the wrong number of columns."},
        {"date,sender,text\n2024-03-05 10:00,A", "Row 2 has the wrong number of columns."},
        {"date,sender,text\nyesterday,A,x", "Could not read the date on row 2."},
        {"date,sender,text\n2024-03-05T10:00:00Z,A,x", "Could not read the date on row 2."},
        {"date,sender,text\n\"2024-03-05 10:00,A,x", "CSV has an unclosed quoted field."},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(csvError(text), message) << text;
    }
}
