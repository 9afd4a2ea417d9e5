/*
 * Pins down how Importer reads and prints chat timestamps, guesses a file's date order, hides
 * phrases and words durations, and how splitLines cuts text. The tests call these functions
 * directly with literals and share no state, so they can run in any order. Dates are wall-clock
 * times held as if in UTC: utc() builds the expected value, and an empty optional means that no
 * answer may be given.
 */
#include "model/Importer.h"
#include "model/Text.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvanta;
using test::utc;

namespace {

struct TimestampCase {
    const char* text;
    DateOrder order;
    std::optional<Date> expected;
};

constexpr DateOrder kDay = DateOrder::dayFirst;
constexpr DateOrder kMonth = DateOrder::monthFirst;
constexpr DateOrder kAuto = DateOrder::automatic;

} // namespace

TEST(Dates, Timestamps) {
    // A leading year fixes the order whatever is asked for. Otherwise 03/05/2024 is 3 May for kDay
    // and 5 March for kMonth, and kAuto reads it day first. A Z or an offset at the end makes the
    // text unreadable, as does a day the month lacks, such as 31/02. White space around the text
    // and a leading direction mark are ignored.
    const std::vector<TimestampCase> cases = {
        {"2024-03-05 14:03:22", kDay, utc(2024, 3, 5, 14, 3, 22)},
        {"2024-03-05 14:03:22", kMonth, utc(2024, 3, 5, 14, 3, 22)},
        {"2024-03-05T14:03:22Z", kAuto, std::nullopt},
        {"2024-03-05 14:03:22+01:00", kAuto, std::nullopt},
        {"2024-03-05 14:03:22-0500", kAuto, std::nullopt},
        {"2024-03-05T14:03", kAuto, utc(2024, 3, 5, 14, 3)},
        {"2024:03:05 14:03:22", kMonth, utc(2024, 3, 5, 14, 3, 22)},
        {"03/05/2024 14:03", kDay, utc(2024, 5, 3, 14, 3)},
        {"03/05/2024 14:03", kAuto, utc(2024, 5, 3, 14, 3)},
        {"03/05/2024 14:03", kMonth, utc(2024, 3, 5, 14, 3)},
        {"5.3.24 14:03", kDay, utc(2024, 3, 5, 14, 3)},
        {"5.3.24 14:03", kMonth, std::nullopt},
        {"3/5/24 2:03\u202FPM", kDay, utc(2024, 5, 3, 14, 3)},
        {"3/5/24 2:03 PM", kDay, utc(2024, 5, 3, 14, 3)},
        {"3/5/24 2:03:09 pm", kMonth, utc(2024, 3, 5, 14, 3, 9)},
        {"\u200E3/5/2024 14:03:09", kDay, utc(2024, 5, 3, 14, 3, 9)},
        {"  2024-03-05 \n", kAuto, utc(2024, 3, 5)},
        {"31.12.2023 23:59:59", kDay, utc(2023, 12, 31, 23, 59, 59)},
        {"13-3-2024 08:15", kDay, utc(2024, 3, 13, 8, 15)},
        {"3-13-2024 08:15", kMonth, utc(2024, 3, 13, 8, 15)},
        // A two-digit year is never read literally by a four-digit pattern.
        {"5-3-24 14:03", kDay, std::nullopt},
        {"24-03-05", kAuto, std::nullopt},
        {"31/02/2024 10:00", kDay, std::nullopt},
        {"2024-03-05 14:03 extra", kAuto, std::nullopt},
        {"", kAuto, std::nullopt},
        {"yesterday", kAuto, std::nullopt},
    };
    for (const TimestampCase& c : cases) {
        EXPECT_EQ(Importer::date(c.text, c.order), c.expected) << c.text << " / " << toText(c.order);
    }
}

TEST(Dates, FormatterPrintsFloatingTimesInUtc) {
    const Date date = utc(2024, 3, 5, 14, 3);
    EXPECT_EQ(Importer::formatter("yyyy-MM").format(date), "2024-03");
    EXPECT_EQ(Importer::formatter("MMMM yyyy").format(date), "March 2024");
    EXPECT_EQ(Importer::formatter("MMM d, yyyy h:mm a").format(date), "Mar 5, 2024 2:03 PM");
    EXPECT_EQ(Importer::formatter("h:mm a").format(date), "2:03 PM");
    icu::UnicodeString id;
    // A zone with another offset would shift the printed hour, and 14:03 would no longer come out
    // as 2:03 PM.
    EXPECT_EQ(Importer::zone().getRawOffset(), 0);
}

TEST(Dates, OrderDetection) {
    // 25 cannot be a month, which settles the order; the second line fits both orders and does not
    // count against it.
    EXPECT_EQ(Importer::detectOrder("25/12/2023, 10:00 - A: hi\n01/02/2024, 11:00 - B: yo"),
              DateOrder::dayFirst);
    EXPECT_EQ(Importer::detectOrder("12/25/2023, 10:00 - A: hi"), DateOrder::monthFirst);
    // Each line settles a different order, so the contradiction gives no answer.
    EXPECT_EQ(Importer::detectOrder("25/12/2023 x\n12/25/2023 y"), std::nullopt);
    EXPECT_EQ(Importer::detectOrder("no dates here\nat all"), std::nullopt);
    EXPECT_EQ(Importer::detectOrder("01/02/2023 ok"), std::nullopt);
    EXPECT_EQ(Importer::detectOrder("[25/12/2023, 10:00:00] A: hi"), DateOrder::dayFirst);
    // A date counts only at the start of a line, where a bracket may come before it.
    EXPECT_EQ(Importer::detectOrder("hello 25/12/2023 in the middle"), std::nullopt);
    EXPECT_EQ(Importer::detectOrder("first\r\n25.12.23 10:00 - x"), DateOrder::dayFirst);
}

TEST(Redaction, HiddenPhrasesLongestFirst) {
    const std::string rules = "Rosa Vidal\n\n  rosa  ";
    // Rules are trimmed and matched without regard to case. If the short rule ran first, it would
    // hide the first name alone and leave VIDAL readable.
    EXPECT_EQ(Importer::redact("ROSA VIDAL met Rosa", rules), "[REDACTED] met [REDACTED]");
    // Each rule runs over the result of the one before: hello becomes [REDACTED], then act matches
    // the letters ACT inside that marker.
    EXPECT_EQ(Importer::redact("hello", "hello\nact"), "[RED[REDACTED]ED]");
    EXPECT_EQ(Importer::redact("keep me", ""), "keep me");
    EXPECT_EQ(Importer::redact("keep me", " \n\t\n"), "keep me");
    // Literal: pattern characters mean themselves; no word boundaries.
    EXPECT_EQ(Importer::redact("a.b axb", "a.b"), "[REDACTED] axb");
    EXPECT_EQ(Importer::redact("Mainstreet 5", "street"), "Main[REDACTED] 5");
    // Longest first by user-perceived characters, equal lengths in rules order.
    EXPECT_EQ(Importer::redact("abcd", "ab\nabc"), "[REDACTED]d");
    EXPECT_EQ(Importer::redact("Zoë", "zoë"), "[REDACTED]");
}

TEST(Duration, ShortTexts) {
    // Seconds are rounded first, so 59.5 becomes 60 and prints as 1 min, and -0.5 goes away from
    // zero to -1. From an hour up the leftover seconds are cut: 7199 is 1 h 59 min 59 s and prints
    // as 1 h 59 min.
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0 s"},           {59.4, "59 s"},        {59.5, "1 min"},     {60, "1 min"},
        {125, "2 min 5 s"},   {3599, "59 min 59 s"}, {3600, "1 h 0 min"}, {3725, "1 h 2 min"},
        {7199, "1 h 59 min"}, {-4, "-4 s"},          {-0.5, "-1 s"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Importer::duration(seconds), text) << seconds;
    }
}

TEST(Text, SplitLinesBreaksAtEveryNewlineCharacter) {
    // A carriage return and the line feed after it are two breaks, hence the empty line between a
    // and b.
    EXPECT_EQ(splitLines("a\r\nb\u2028c\u0085d\fe"), (std::vector<std::string>{"a", "", "b", "c", "d", "e"}));
    EXPECT_EQ(splitLines(""), (std::vector<std::string>{""}));
    EXPECT_EQ(splitLines("x\n"), (std::vector<std::string>{"x", ""}));
}
