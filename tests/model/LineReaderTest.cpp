/*
 * Feeds exported LINE chat text to Importer::line and compares the title, items and errors that
 * come out. The reader goes line by line: a day header sets the date for the time lines after it,
 * a time line starts an item, and other text after that continues the item. Day and time parsing
 * are also tested on their own, the latter against a second, pattern-based parser.
 */
#include "model/Importer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvanta;
using test::utc;

namespace {

// Turns the outcome into a string, so a case that should fail but doesn't shows up as "(no error)"
// in the comparison. Other exception types pass through and fail the test.
std::string lineError(std::string_view text) {
    try {
        Importer::line(text, "f");
    } catch (const EvidenceError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(Line, WholeExport) {
    const std::string text = "\uFEFF[LINE] Chat history with Rosa Vidal\r\n"
                             "Saved on: 2025/06/15 10:00\r\n"
                             "\r\n"
                             "2025/06/14(Sat)\r\n"
                             "9:15PM\tRosa Vidal\tHello\r\n"
                             "9:16 pm\tMe\t\"First line\r\n"
                             "\r\n"
                             "last line\"\r\n"
                             "9:17\tMe\t\"kept\"\r\n"
                             "Sat, 2025/06/21\r\n"
                             "21:00\tRosa Vidal\t\u260E Call time 0:45:10\r\n"
                             "21:05\tMe\t\u260E Missed call\r\n"
                             "21:06\tMe\tCall Time 1:05\r\n"
                             "21:07\t\tRosa Vidal joined\r\n"
                             "21:08\tBo\r\n"
                             "Saved on: not a header any more\r\n";
    const Importer::LineChat chat = Importer::line(text, "ab12");
    EXPECT_EQ(chat.title, "Rosa Vidal");
    ASSERT_EQ(chat.items.size(), 8u);

    Evidence first;
    first.kind = ItemKind::message;
    first.date = utc(2025, 6, 14, 21, 15);
    first.sender = "Rosa Vidal";
    first.text = "Hello";
    first.fileID = "ab12";
    first.position = 5;
    EXPECT_EQ(chat.items[0], first);

    // A message wrapped in quotes over several lines loses them; empty lines inside are dropped.
    EXPECT_EQ(chat.items[1].date, utc(2025, 6, 14, 21, 16));
    EXPECT_EQ(chat.items[1].text, "First line\nlast line");
    EXPECT_EQ(chat.items[1].position, 6);
    // Quotes that open and close on one line belong to the text and stay.
    EXPECT_EQ(chat.items[2].text, "\"kept\"");
    EXPECT_EQ(chat.items[2].position, 9);

    EXPECT_EQ(chat.items[3].kind, ItemKind::call);
    EXPECT_EQ(chat.items[3].date, utc(2025, 6, 21, 21, 0));
    EXPECT_EQ(chat.items[3].text, "Call");
    // 0:45:10 is 45 * 60 + 10 = 2710 seconds; with two parts, as in 1:05 below, the first is
    // minutes, giving 65.
    EXPECT_EQ(chat.items[3].duration, 2710.0);
    EXPECT_EQ(chat.items[4].text, "Missed call");
    EXPECT_EQ(chat.items[4].duration, 0.0);
    EXPECT_EQ(chat.items[5].kind, ItemKind::call);
    EXPECT_EQ(chat.items[5].duration, 65.0);
    EXPECT_EQ(chat.items[6].sender, "");
    EXPECT_EQ(chat.items[6].text, "Rosa Vidal joined");
    EXPECT_EQ(chat.items[7].sender, "Bo");
    // Bo's line has no text field, so the text starts empty and the next line is joined to it with
    // a newline.
    EXPECT_EQ(chat.items[7].text, "\nSaved on: not a header any more");
}

TEST(Line, DayHeaders) {
    // The date must fill the line apart from a weekday and spaces: a time after it, a day that
    // isn't in the calendar or a two-digit year gives no day.
    const std::pair<const char*, std::optional<Date>> cases[] = {
        {"Sat, 2025/06/14", utc(2025, 6, 14)},
        {"2025.06.14 Saturday", utc(2025, 6, 14)},
        {"2025/06/14(\u571F)", utc(2025, 6, 14)},
        {"2025-6-4", utc(2025, 6, 4)},
        {"Saturday 2025/06/14  ", utc(2025, 6, 14)},
        {"2025/06/14 10:00", std::nullopt},
        {"2025/02/30", std::nullopt},
        {"Mo 2025/06/14", std::nullopt},
        {"25/06/14", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(Importer::lineDay(line), expected) << line;
    }
}

TEST(Line, TitlesAndFailures) {
    EXPECT_EQ(Importer::line("[LINE] Rosa\n2025/06/14\n10:00\tRosa\thi", "f").title, "Rosa");
    EXPECT_EQ(Importer::line("2025/06/14\n10:00\tRosa\thi", "f").title, "");
    // Only the first line can be the title.
    EXPECT_EQ(Importer::line("\n[LINE] Rosa\n2025/06/14\n10:00\tRosa\thi", "f").title, "");

    EXPECT_EQ(lineError("[LINE] Rosa\n2025/06/14\n9:15\tRosa\thi\n25:10\tRosa\tlate"),
              "Could not read the time on line 4.");
    // A time line needs a day header before it; without one it yields no message.
    EXPECT_EQ(lineError("[LINE] Rosa\n10:00\tRosa\tno day before"), "No LINE messages found.");
    EXPECT_EQ(lineError(""), "No LINE messages found.");
    // A lone carriage return stays part of its line: inside the text it is no message line.
    const auto chat = Importer::line("2025/06/14\n10:00\tRosa\thi\rthere\n10:01\tBo\tyo\r", "f");
    ASSERT_EQ(chat.items.size(), 1u);
    EXPECT_EQ(chat.items[0].text, "yo");
    EXPECT_EQ(chat.items[0].position, 3);
}

TEST(Line, PlainTimesReadAsThePatternsReadThem) {
    int read = 0;
    for (int hour = 0; hour < 100; ++hour) {
        for (int minute = 0; minute < 100; ++minute) {
            for (const char* marker : {"", " AM", " PM"}) {
                const std::string minutes = (minute < 10 ? "0" : "") + std::to_string(minute);
                for (const std::string& time :
                     {std::to_string(hour) + ":" + minutes + marker,
                      (hour < 10 ? "0" : "") + std::to_string(hour) + ":" + minutes + marker}) {
                    const auto expected = Importer::detail::lineMinutesByPattern(time);
                    ASSERT_EQ(Importer::detail::lineMinutes(time), expected) << time;
                    read += expected ? 1 : 0;
                }
            }
        }
    }
    // Each time is written twice (with and without a leading zero): 24 hours, and 0 to 12 with a marker.
    EXPECT_EQ(read, 2 * 60 * (24 + 13 + 13));
    EXPECT_EQ(Importer::detail::lineMinutes("0:30 AM"), 30);
    EXPECT_EQ(Importer::detail::lineMinutes("12:30 AM"), 30);
    // Noon keeps its 12 with PM, 12 * 60 + 30 = 750, while 9 PM gains 12 hours: 21 * 60 + 15 =
    // 1275.
    EXPECT_EQ(Importer::detail::lineMinutes("12:30 PM"), 750);
    EXPECT_EQ(Importer::detail::lineMinutes("9:15 PM"), 1275);
}
