/*
 * Tests how items are picked from a scan. Candidates are the items of switched-on sources inside
 * the date window; from them a number per calendar month is sampled, messages get their neighbours
 * as context, and calls and documents are proposed without sampling. Picks made by hand then
 * change the result, which is sorted. Identities of the form "file:position" carry the choice
 * between steps, so the tests compare them as a set when order is free and as a list when it
 * counts.
 */
#include "model/Selection.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace orvanta;
using Selection::Identities;
using test::utc;

namespace {

Evidence item(std::string file, std::int64_t position, Date date, ItemKind kind = ItemKind::message,
              std::string sender = "Ann") {
    Evidence e;
    e.kind = kind;
    e.date = date;
    e.sender = std::move(sender);
    e.fileID = std::move(file);
    e.position = position;
    return e;
}

Source source(std::string id, SourceKind kind, std::vector<Evidence> items) {
    Source s;
    s.id = std::move(id);
    s.kind = kind;
    s.items = std::move(items);
    return s;
}

ScanResult scanOf(std::vector<Source> sources) {
    ScanResult scan;
    scan.sources = std::move(sources);
    return scan;
}

// n messages of file f in March 2024, one hour apart, positions 1 to n.
std::vector<Evidence> march(int n, const std::string& file = "f") {
    std::vector<Evidence> items;
    for (int i = 0; i < n; ++i) {
        items.push_back(item(file, i + 1, utc(2024, 3, 1) + 3600.0 * i));
    }
    return items;
}

// Builds the same text as Evidence::id, which the expected sets depend on.
Identities ids(const std::string& file, const std::vector<int>& positions) {
    Identities result;
    for (const int p : positions) {
        result.insert(file + ":" + std::to_string(p));
    }
    return result;
}

std::vector<std::string> idList(const std::vector<Evidence>& items) {
    std::vector<std::string> result;
    for (const auto& e : items) {
        result.push_back(e.id());
    }
    return result;
}

// Turns off the date window so that a default range can't drop the fixed 2024 dates. The other
// defaults stay, among them five messages per month, which tests further down count on.
Settings defaults() {
    Settings settings;
    settings.limitDates = false;
    return settings;
}

} // namespace

TEST(Selection, SampleIndexes) {
    struct Case {
        int n;
        std::int64_t k;
        std::vector<int> indexes;
    };
    // Pick i of k lands on i * (n - 1) / (k - 1), rounded, so the first and last item are in
    // whenever k is at least 2: for 100 items and 5 picks, 24.75, 49.5 and 74.25 become 25, 50 and
    // 74. One pick takes the first item, a k above n takes everything, and 0 or less takes
    // nothing.
    const std::vector<Case> cases = {
        {10, 3, {0, 5, 9}}, // 4.5 rounds up
        {6, 3, {0, 3, 5}},  // 2.5 rounds away from zero, not to even
        {10, 2, {0, 9}},
        {10, 1, {0}},
        {10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {3, 12, {0, 1, 2}},
        {7, 4, {0, 2, 4, 6}},
        {7, 5, {0, 2, 3, 5, 6}},
        {100, 5, {0, 25, 50, 74, 99}},
        {10, 0, {}},
        {10, -2, {}},
        {0, 3, {}},
    };
    for (const auto& c : cases) {
        auto items = march(c.n);
        std::reverse(items.begin(), items.end()); // the given order does not matter
        std::vector<int> positions;
        for (const int index : c.indexes) {
            positions.push_back(index + 1);
        }
        EXPECT_EQ(Selection::sample(items, c.k), ids("f", positions)) << c.n << " items, " << c.k;
    }
}

TEST(Selection, SampleGroupsByFloatingMonthAndOrdersEqualDatesByPosition) {
    // In Los Angeles both late items would fall on 31 March (16:30 and 17:10) and share a month.
    // Months are read from the date as it stands, so the process zone must not move them, and a
    // sample of 1 still takes both 20 and 21.
    const test::ZoneScope zone("America/Los_Angeles");
    const Date noon = utc(2024, 2, 10, 12);
    const std::vector<Evidence> items = {
        item("f", 9, noon),
        item("f", 3, noon),
        item("f", 7, noon),
        item("f", 5, noon),
        item("f", 20, utc(2024, 3, 31, 23, 30)),
        item("f", 21, utc(2024, 4, 1, 0, 10)),
    };
    // February: positions 3 and 9 by position; March and April: one each.
    EXPECT_EQ(Selection::sample(items, 2), ids("f", {3, 9, 20, 21}));
    EXPECT_EQ(Selection::sample(items, 1), ids("f", {3, 20, 21}));
}

TEST(Selection, ContextAmongTheGivenItems) {
    struct Case {
        std::vector<int> given;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {{1}, {1, 2}},          // first of its file: only the next
        {{5}, {4, 5}},          // last: only the previous
        {{2, 3}, {1, 2, 3, 4}}, // adjacent: each adds its other side, nothing further
        {{3}, {2, 3, 4}},       {{}, {}},
    };
    auto items = march(5);
    std::swap(items[0], items[3]);                  // ordered by position, not as given
    items.push_back(item("g", 6, utc(2024, 3, 1))); // another file is never a neighbour
    items.push_back(item("g", 1, utc(2024, 3, 1)));
    for (const auto& c : cases) {
        // Neighbours are looked up for the given identities alone; were the added ones followed
        // too, {3} would spread to all five.
        EXPECT_EQ(Selection::withContext(ids("f", c.given), items), ids("f", c.expected));
    }
    // Identities among no given item stay and gain nothing; the other file has its own neighbours.
    Identities given = ids("x", {2});
    given.insert("g:1");
    Identities expected = given;
    // Neighbours go by order within the file, not by number: nothing lies between positions 1 and
    // 6 of g, so they are adjacent.
    expected.insert("g:6");
    EXPECT_EQ(Selection::withContext(given, items), expected);
}

TEST(Selection, HundredMessagesOfOneMonth) {
    // 100 messages with senders in date order, 2 system lines and 3 calls between them.
    std::vector<Evidence> items;
    std::vector<std::string> messageIDs;
    std::int64_t position = 0;
    Date date = utc(2024, 5, 1);
    // m counts from 0, so the system lines stand before the 11th and 61st message and the calls
    // before the 31st, 51st and 91st. Each entry is 60 seconds after the one before, so date and
    // position agree.
    for (int m = 0; m < 100; ++m) {
        if (m == 10 || m == 60) {
            items.push_back(item("chat", ++position, date += 60, ItemKind::message, ""));
        }
        if (m == 30 || m == 50 || m == 90) {
            items.push_back(item("chat", ++position, date += 60, ItemKind::call));
        }
        items.push_back(item("chat", ++position, date += 60));
        messageIDs.push_back(items.back().id());
    }
    Identities expected;
    // The first five are the sample (indexes 0, 25, 50, 74 and 99), the other eight their
    // neighbours; with three calls that makes 16. The call between the 50th and 51st message is
    // skipped in the search for a neighbour, so the 50th still counts as the one before.
    for (const int nth : {1, 26, 51, 75, 100, 2, 25, 27, 50, 52, 74, 76, 99}) {
        expected.insert(messageIDs[nth - 1]);
    }
    for (const auto& e : items) {
        if (e.kind == ItemKind::call) {
            expected.insert(e.id());
        }
    }
    const ScanResult scan = scanOf({source("chat", SourceKind::whatsapp, items)});
    Settings settings = defaults();
    EXPECT_EQ(Selection::proposed(scan, settings), expected);
    EXPECT_EQ(expected.size(), 16u);

    // 0 lifts the limit here, unlike a k of 0 in sample: 100 messages and 3 calls come in, but not
    // the system lines.
    settings.messagesPerMonth = 0;
    const Identities all = Selection::proposed(scan, settings);
    EXPECT_EQ(all.size(), 103u);
    for (const auto& e : items) {
        EXPECT_EQ(all.contains(e.id()), !e.isSystem());
    }
}

TEST(Selection, DateWindowIsWholeUTCDays) {
    const std::vector<Evidence> items = {
        item("f", 1, utc(2024, 3, 4, 23, 59, 59)),
        item("f", 2, utc(2024, 3, 5)),
        item("f", 3, utc(2024, 3, 6, 12)),
        item("f", 4, utc(2024, 3, 7, 23, 59, 59)),
        item("f", 5, utc(2024, 3, 8)),
    };
    const ScanResult scan = scanOf({source("f", SourceKind::whatsapp, items)});
    struct Case {
        bool limit;
        Date start;
        Date end;
        std::vector<std::string> inside;
    };
    // The hours of the limits don't matter: 5 March 10:00 opens the window at midnight and 7 March
    // 8:00 closes it at the end of that day. So 23:00 to 01:00 on one date is still that whole
    // day, while an end on an earlier day leaves nothing.
    const std::vector<Case> cases = {
        {true, utc(2024, 3, 5, 10), utc(2024, 3, 7, 8), {"f:2", "f:3", "f:4"}},
        {true, utc(2024, 3, 5, 10), utc(2024, 3, 4, 8), {}},
        {true, utc(2024, 3, 6, 23), utc(2024, 3, 6, 1), {"f:3"}},
        {false, utc(2024, 3, 5, 10), utc(2024, 3, 4, 8), {"f:1", "f:2", "f:3", "f:4", "f:5"}},
    };
    for (const auto& c : cases) {
        Settings settings = defaults();
        settings.limitDates = c.limit;
        settings.rangeStart = c.start;
        settings.rangeEnd = c.end;
        settings.messagesPerMonth = 0;
        EXPECT_EQ(idList(Selection::candidates(scan, settings)), c.inside);
        EXPECT_EQ(idList(Selection::selected(scan, settings)), c.inside);
    }
    // Neighbours outside the window are not context: the sample of 5 to 7 March is 2 and 4, with 3.
    Settings settings = defaults();
    settings.limitDates = true;
    settings.rangeStart = utc(2024, 3, 5, 10);
    settings.rangeEnd = utc(2024, 3, 7, 8);
    settings.messagesPerMonth = 2;
    EXPECT_EQ(Selection::proposed(scan, settings), ids("f", {2, 3, 4}));
}

TEST(Selection, PicturesAreSampledPerGroupAndDocumentsAlwaysProposed) {
    std::vector<Evidence> photos;
    for (int i = 0; i < 30; ++i) {
        // Each picture is its own file with position 1, so there are no neighbours that context
        // could add.
        photos.push_back(item("p" + std::to_string(i), 1, utc(2024, 3, 1) + i * 3600.0, ItemKind::photo, ""));
    }
    photos.push_back(item("april", 1, utc(2024, 4, 2), ItemKind::photo, ""));
    const std::vector<Evidence> shots = {item("s1", 1, utc(2024, 3, 1), ItemKind::screenshot, ""),
                                         item("s2", 1, utc(2024, 3, 2), ItemKind::screenshot, ""),
                                         item("s3", 1, utc(2024, 3, 3), ItemKind::screenshot, "")};
    std::vector<Evidence> documents;
    for (int i = 0; i < 4; ++i) {
        documents.push_back(item("d" + std::to_string(i), 1, utc(2024, 3, 1), ItemKind::document, "Letters"));
    }
    const std::vector<Evidence> mails = {item("m", 1, utc(2024, 3, 1), ItemKind::email),
                                         item("m", 2, utc(2024, 3, 1), ItemKind::email)};
    const ScanResult scan = scanOf(
        {source("photos", SourceKind::photos, photos), source("screenshots", SourceKind::screenshots, shots),
         source("documents", SourceKind::documents, documents), source("emails", SourceKind::emails, mails)});
    Settings settings = defaults();
    settings.photosPerMonth = 2;
    // Photos and screenshots are sampled apart: 2 of 30 photos for March, the single one for
    // April, and 2 of 3 screenshots. The limit of 2 doesn't touch the four documents.
    const Identities expected = {"p0:1", "p29:1", "april:1", "s1:1", "s3:1", "d0:1",
                                 "d1:1", "d2:1",  "d3:1",    "m:1",  "m:2"};
    EXPECT_EQ(Selection::proposed(scan, settings), expected);
    settings.photosPerMonth = 0;
    // A limit of 0 means no limit, so the middle photos and screenshot come in too.
    EXPECT_EQ(Selection::proposed(scan, settings).size(), 31u + 3 + 4 + 2);
}

TEST(Selection, HandPicksAndSwitchedOffSources) {
    // A conversation of 6 messages (2 per month: 1 and 6, with 2 and 5 as context) and one switched off.
    const ScanResult scan = scanOf({
        source("a", SourceKind::telegram, march(6, "a")),
        source("b", SourceKind::whatsapp, march(3, "b")),
    });
    Settings settings = defaults();
    settings.messagesPerMonth = 2;
    settings.excludedSources = {"b"};
    EXPECT_EQ(Selection::proposed(scan, settings), ids("a", {1, 2, 5, 6}));
    EXPECT_EQ(Selection::candidates(scan, settings).size(), 6u);

    settings.excludedItems = {"a:1"};            // proposed, removed by hand
    settings.addedItems = {"a:3", "b:1",         // a candidate added; one of a switched-off source
                           "a:04", "a:+4", "x"}; // texts that are no item's identity
    // a:2 came in as context of a:1 and stays after a:1 is removed, because hand picks are applied
    // to the finished proposal. b:1 stays out while its source is off, and a:04 and a:+4 are
    // compared as text, so neither brings in a:4.
    EXPECT_EQ(idList(Selection::selected(scan, settings)),
              (std::vector<std::string>{"a:2", "a:3", "a:5", "a:6"}));

    // This replaces the earlier set, so a:1 is back, while a:3 is still among the added items.
    settings.excludedItems = {"a:3"}; // removal wins over addition
    EXPECT_EQ(idList(Selection::selected(scan, settings)),
              (std::vector<std::string>{"a:1", "a:2", "a:5", "a:6"}));
}

TEST(Selection, SelectedOrderIsDateThenFileThenPosition) {
    const Date t = utc(2024, 6, 1, 9);
    const ScanResult scan = scanOf({
        source("docs", SourceKind::documents,
               {item("zz", 2, t, ItemKind::document), item("zz", 1, t, ItemKind::document),
                item("Ab", 1, t + 1, ItemKind::document)}),
        source("mail", SourceKind::emails,
               {item("b", 9, t, ItemKind::email), item("a", 3, t, ItemKind::email),
                item("A", 5, t - 1, ItemKind::email)}),
    });
    // The one-second steps put A:5 first and Ab:1 last; the four items between share a date, so
    // file and then position decide, and the order of the sources has no effect.
    EXPECT_EQ(idList(Selection::selected(scan, defaults())),
              (std::vector<std::string>{"A:5", "a:3", "b:9", "zz:1", "zz:2", "Ab:1"}));
}

TEST(Selection, SamplingNote) {
    const std::string opening = "This is a selection, not a complete history. ";
    Settings settings = defaults();
    EXPECT_EQ(
        Selection::samplingNote(settings),
        opening +
            "Messages: up to 5 evenly spaced messages per calendar month from each conversation, each "
            "with the message before and after it for context. All calls are included. All photos, "
            "screenshots and videos in the chosen period are included. No items were added or removed by "
            "hand.");
    settings.messagesPerMonth = 0;
    settings.photosPerMonth = 3;
    settings.limitDates = true;
    // The note counts the entries in the settings without looking at a scan, so an identity that
    // matches no item still counts as added.
    settings.addedItems = {"not a candidate"};
    settings.excludedItems = {"a:1", "b:2"};
    EXPECT_EQ(
        Selection::samplingNote(settings),
        opening +
            "All messages and calls in the chosen period are included. Photos, screenshots and videos: up "
            "to 3 evenly spaced per calendar month. The applicant then added 1 and removed 2 item(s) by "
            "hand.");
}
