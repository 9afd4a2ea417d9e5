/*
 * Checks the cover, the contents rows, the statistics, the sections and the timeline. An Export
 * holds a layout and a composition made from one input: the composition supplies pieces, and the
 * layout turns them into pages and a map from marker to page number. That same kind of map goes
 * back into the cover to fill its contents rows. Some tests compare returned values directly,
 * others write a PDF and look at the text or its position on the page.
 */
#include "pdf/Composition.h"

#include "ExportFixtures.h"
#include "PdfReading.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanta {
namespace {

using test::contains;
using test::item;
using test::utc;

// Counts matches that do not overlap, since each search starts after the last match. The part must
// not be empty: the search would then find the same place again and never end.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// With the default empty map the contents rows have no page numbers to show.
std::string coverText(ExportInput input, const std::map<std::string, int>& contentsPages = {}) {
    test::Export exported(std::move(input));
    test::PdfReading pdf(test::written(exported.layout, exported.composition.cover(contentsPages)));
    return pdf.text();
}

TEST(CompositionTest, CoverTitleDetailsAndIncludes) {
    // "Ann joined" has no sender and is left out of the message count, while the missed call
    // counts as a call. That gives 1 message and 2 calls.
    ExportInput input = test::inputOf({
        item(ItemKind::message, utc(2024, 3, 5, 9), "Ann", "Hi", "chat", 1),
        item(ItemKind::message, utc(2024, 3, 5, 9), "", "Ann joined", "chat", 2),
        item(ItemKind::call, utc(2024, 3, 6, 9), "Bo", "Call", "chat", 3),
        item(ItemKind::call, utc(2024, 3, 7, 9), "Bo", "Missed call", "chat", 4),
        item(ItemKind::email, utc(2024, 3, 30, 9), "Bo", "Body", "mail", 1),
    });
    // An empty title is replaced by the standard one, and the empty applicant, partner and
    // reference lines are left out altogether.
    input.settings.title = "";
    const std::string plain = coverText(input);
    EXPECT_TRUE(contains(plain, "Relationship evidence"));
    // Both ends of the period are shown even when they fall in the same month.
    EXPECT_TRUE(contains(plain, "Period: March 2024 – March 2024"));
    // The line break in the expected text makes sure that nothing follows the last count.
    EXPECT_TRUE(contains(plain, "Includes: 1 message from 1 conversation, 2 calls, 1 email\n")) << plain;
    EXPECT_FALSE(contains(plain, "Applicant:") || contains(plain, "Partner / sponsor:") ||
                 contains(plain, "Reference:"));
    EXPECT_TRUE(contains(plain, "Prepared by the applicant from their own files."));

    input.settings.title = "Rosa and me";
    input.settings.applicant = "Ann Rosa";
    input.settings.partner = "Bo";
    input.settings.reference = "ROSA-1";
    // One lower-case phrase hides both Rosa and ROSA, also as part of "ROSA-1", where the rest of
    // the reference stays.
    input.settings.hiddenText = "rosa";
    std::vector<Evidence> items = input.items;
    // A message from a second file in May changes three things at once: the message count, the
    // number of conversations and the end of the period.
    items.push_back(item(ItemKind::message, utc(2024, 5, 1), "Bo", "Hello", "another chat", 1));
    const std::string full = coverText(test::inputOf(items, input.settings));
    EXPECT_TRUE(contains(full, "[REDACTED] and me"));
    EXPECT_TRUE(contains(full, "Applicant: Ann [REDACTED]"));
    EXPECT_TRUE(contains(full, "Partner / sponsor: Bo"));
    EXPECT_TRUE(contains(full, "Reference: [REDACTED]-1"));
    EXPECT_TRUE(contains(full, "Period: March 2024 – May 2024"));
    EXPECT_TRUE(contains(full, "Includes: 2 messages from 2 conversations, 2 calls, 1 email"));
    EXPECT_FALSE(contains(full, "Rosa") || contains(full, "ROSA"));
}

TEST(CompositionTest, IncludesNamesEveryKindInItsOrder) {
    Date day = utc(2024, 3, 5);
    // The input begins with the email and ends with the call, so the order on the cover cannot
    // come from the order of the items. Without messages, the part about messages and
    // conversations is missing as well.
    ExportInput input =
        test::inputOf({item(ItemKind::email, day), item(ItemKind::document, day), item(ItemKind::video, day),
                       item(ItemKind::video, day), item(ItemKind::screenshot, day),
                       item(ItemKind::photo, day), item(ItemKind::call, day)});
    EXPECT_TRUE(contains(coverText(input),
                         "Includes: 1 call, 1 photo, 1 screenshot, 2 videos, 1 document, 1 email\n"));
}

// Whether a contents row whose title starts the column shows the number at the column's right end.
bool rowShows(const test::PdfReading& pdf, double pageWidth, const std::string& title,
              const std::string& number) {
    for (const auto& row : pdf.find(0, title)) {
        // The month's name can also stand in the period line, so only a match that starts at the
        // left edge of the column, 50 points in, counts as a row.
        if (std::abs(row.left - 50) > 1) {
            continue;
        }
        for (const auto& found : pdf.find(0, number)) {
            // A short number such as 2 is also found inside 2024 and in the counts. Only one that
            // ends at the right edge of the column, at the same height as the title, belongs to
            // this row.
            if (std::abs(found.right - (pageWidth - 50)) < 1.5 && std::abs(found.top - row.top) < 2) {
                return true;
            }
        }
    }
    return false;
}

TEST(CompositionTest, ContentsRowsShowThePagesOfThePreviousPass) {
    ExportInput input = test::inputOf({item(ItemKind::message, utc(2024, 3, 5), "Ann", "a"),
                                       item(ItemKind::call, utc(2024, 4, 5), "Ann", "Call")});
    const std::string first = coverText(input);
    // The dash in the period line is followed by a space, not a line break, so it is not counted
    // here.
    EXPECT_EQ(occurrences(first, "–\n"), 3) << first; // two months and the appendix, no numbers yet
    {
        test::Export exported(input);
        Layout& layout = exported.layout;
        test::PdfReading pdf(test::written(
            layout, exported.composition.cover({{"2024-03", 2}, {"2024-04", 7}, {"appendix", 11}})));
        EXPECT_TRUE(rowShows(pdf, layout.width, "March 2024", "2"));
        EXPECT_TRUE(rowShows(pdf, layout.width, "April 2024", "7"));
        EXPECT_TRUE(rowShows(pdf, layout.width, "How this file was prepared", "11"));
        // The 7 is on the page, but in the row for April. This shows that rowShows() tells rows
        // apart.
        EXPECT_FALSE(rowShows(pdf, layout.width, "March 2024", "7"));
        EXPECT_TRUE(contains(pdf.text(), "1 message"));
        EXPECT_TRUE(contains(pdf.text(), "1 call"));
    }

    // Every row is 20 points high whatever it shows.
    test::Export exported(input);
    // Page numbers are known only after the pages are laid out. Equal heights mean that filling
    // them in cannot push anything on the cover to another place.
    const auto without = exported.composition.cover({});
    const auto with = exported.composition.cover({{"2024-03", 2}, {"2024-04", 7}, {"appendix", 11}});
    // The loop uses one index for both lists, so it may only run when they are equally long.
    ASSERT_EQ(without.size(), with.size());
    for (std::size_t i = 0; i < with.size(); ++i) {
        EXPECT_EQ(without[i].height, with[i].height);
    }
}

TEST(CompositionTest, MonthsAreFloatingAndSorted) {
    // 23:30 on 31 March and 00:10 on 1 April must stay in their own months; a shift into a local
    // time zone could move one of them. April occurs twice and is listed once, and the unsorted
    // input comes back in order.
    const std::vector<Evidence> items = {
        item(ItemKind::message, utc(2024, 4, 1, 0, 10)), item(ItemKind::message, utc(2024, 3, 31, 23, 30)),
        item(ItemKind::message, utc(2023, 12, 31, 12)), item(ItemKind::message, utc(2024, 4, 2))};
    EXPECT_EQ(Composition::months(items), (std::vector<std::string>{"2023-12", "2024-03", "2024-04"}));
}

TEST(CompositionTest, StatsCountAndRoundCallMinutes) {
    const Date day = utc(2024, 3, 5);
    auto call = [day](double seconds) {
        Evidence evidence = item(ItemKind::call, day, "Ann", "Call");
        evidence.duration = seconds;
        return evidence;
    };
    struct Case {
        std::vector<Evidence> items;
        std::string stats;
    };
    // Messages without a sender are not counted, screenshots and videos count as photos, and
    // emails count as documents. 30 seconds of calls round up to 1 min, while 29 and 20 round down
    // to nothing and the minutes are left out. Groups with a count of zero disappear, down to an
    // empty string.
    const std::vector<Case> cases = {
        {{item(ItemKind::message, day, "Ann"), item(ItemKind::message, day, "Bo"),
          item(ItemKind::message, day, "Ann"), item(ItemKind::message, day, ""), call(50), call(40),
          item(ItemKind::screenshot, day)},
         "3 messages · 2 calls, 2 min · 1 photo"},
        {{call(20), item(ItemKind::call, day, "Ann", "Missed call")}, "2 calls"},
        {{call(29)}, "1 call"},
        {{call(30)}, "1 call, 1 min"},
        {{item(ItemKind::photo, day), item(ItemKind::video, day), item(ItemKind::document, day),
          item(ItemKind::email, day)},
         "2 photos · 2 documents"},
        {{item(ItemKind::message, day, "")}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Composition::stats(c.items), c.stats);
    }
}

TEST(CompositionTest, SectionsByMonthAndByType) {
    // The third argument, which is the sender for a message, carries the category for a document.
    auto document = [](std::string category) {
        Evidence evidence = item(ItemKind::document, utc(2024, 2, 1), std::move(category), "file", "doc");
        return evidence;
    };
    ExportInput input =
        test::inputOf({document("Travel"), item(ItemKind::photo, utc(2024, 2, 3), "", "", "p"),
                       document("travel"), item(ItemKind::message, utc(2024, 3, 1), "Ann"),
                       document("Certificate"), item(ItemKind::video, utc(2024, 3, 2), "", "", "v")});
    {
        test::Export exported(input);
        // February gets the three documents and its photo, March the message and the video. The
        // key is the year and month in digits, the title the readable form.
        const auto sections = exported.composition.sections();
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[0].key, "2024-02");
        EXPECT_EQ(sections[0].title, "February 2024");
        EXPECT_EQ(sections[0].items.size(), 4u);
        EXPECT_EQ(sections[1].key, "2024-03");
        EXPECT_EQ(sections[1].title, "March 2024");
    }
    // Categories are matched by exact spelling: "Travel" gets its own group, while "travel" ends
    // up in "Other documents". "Certificate" is shown under the plural title.
    input.settings.arrangement = Arrangement::byType;
    test::Export exported(input);
    std::vector<std::pair<std::string, std::size_t>> found;
    for (const auto& section : exported.composition.sections()) {
        // Arranged by type there is no month to serve as key, so the title takes its place; it is
        // also the marker name the timeline test finds.
        EXPECT_EQ(section.key, section.title);
        found.emplace_back(section.title, section.items.size());
    }
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::size_t>>{{"Communication", 1},
                                                                       {"Photos and videos", 2},
                                                                       {"Travel", 1},
                                                                       {"Certificates", 1},
                                                                       {"Other documents", 1}}));
}

TEST(CompositionTest, TimelineHeadingsSubHeadingsAndDaySeparators) {
    // Three items share one day and the fourth falls in the next month, so repeated separators and
    // headings would show up in the counts below.
    const std::vector<Evidence> items = {
        item(ItemKind::message, utc(2024, 3, 5, 9), "Ann", "first", "chat", 1),
        item(ItemKind::message, utc(2024, 3, 5, 10), "Bo", "second", "chat", 2),
        item(ItemKind::photo, utc(2024, 3, 5, 11), "", "", "photo", 1),
        item(ItemKind::message, utc(2024, 4, 1, 9), "Ann", "third", "chat", 3),
    };
    {
        test::Export exported(test::inputOf(items));
        Layout& layout = exported.layout;
        const auto pieces = exported.composition.timeline();
        EXPECT_TRUE(pieces.front().breakBefore);
        // A heading must not stay behind alone at the foot of a page.
        EXPECT_TRUE(pieces.front().keepWithNext);
        const auto pagination = layout.pages(pieces);
        // By month the next month follows on the same page.
        EXPECT_EQ(pagination.markers, (std::map<std::string, int>{{"2024-03", 1}, {"2024-04", 1}}));
        test::PdfReading pdf(layout.write(pagination.pages));
        const std::string text = pdf.text();
        // The day is written once for its three items, not once for each.
        EXPECT_EQ(occurrences(text, "Tuesday, March 5, 2024"), 1) << text;
        EXPECT_EQ(occurrences(text, "Monday, April 1, 2024"), 1);
        // The line break restricts the match to the heading itself, at the end of its line.
        EXPECT_EQ(occurrences(text, "March 2024\n"), 1);
    }
    ExportInput input = test::inputOf(items);
    input.settings.arrangement = Arrangement::byType;
    test::Export exported(input);
    Layout& layout = exported.layout;
    const auto pagination = layout.pages(exported.composition.timeline());
    // By type every group starts a page.
    EXPECT_EQ(pagination.markers,
              (std::map<std::string, int>{{"Communication", 1}, {"Photos and videos", 2}}));
    // The photo is from the same day as the first two messages, yet page 2 has its month and day
    // again. What was last shown must therefore be forgotten when a new group begins, or the photo
    // would stand there without a date above it.
    test::PdfReading pdf(layout.write(pagination.pages));
    // Communication: sub-headings for March and April; Photos and videos opens with its own again.
    EXPECT_EQ(occurrences(pdf.pageText(0), "March 2024\n"), 1) << pdf.pageText(0);
    EXPECT_EQ(occurrences(pdf.pageText(0), "April 2024\n"), 1);
    EXPECT_EQ(occurrences(pdf.pageText(0), "Tuesday, March 5, 2024"), 1);
    EXPECT_EQ(occurrences(pdf.pageText(1), "March 2024\n"), 1) << pdf.pageText(1);
    EXPECT_EQ(occurrences(pdf.pageText(1), "Tuesday, March 5, 2024"), 1);
}

TEST(CompositionTest, DaySeparatorKeepsWithTheItemAndIsCentred) {
    // The separator depends only on the text passed in, so an export without items is enough.
    test::Export exported(test::inputOf({}));
    Layout& layout = exported.layout;
    const Piece separator = exported.composition.daySeparator("Tuesday, March 5, 2024");
    EXPECT_EQ(separator.height, 24);
    EXPECT_TRUE(separator.keepWithNext);
    // A separator is no target for the contents rows and must not add an entry to the marker map.
    EXPECT_FALSE(separator.marker);
    test::PdfReading pdf(test::written(layout, {separator}));
    const auto found = pdf.find(0, "Tuesday, March 5, 2024");
    ASSERT_EQ(found.size(), 1u);
    // The middle of the drawn text is compared with the middle of the page, with 1.5 points
    // allowed for rounding and glyph edges.
    EXPECT_NEAR((found[0].left + found[0].right) / 2, layout.width / 2, 1.5);
}

} // namespace
} // namespace orvanta
