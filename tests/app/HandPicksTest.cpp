// Ticking sources and items, and the summaries the settings form shows.
#include "ModelFixture.h"

#include "model/Selection.h"

#include <QSignalSpy>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using HandPicksTest = ModelFixture;

// Hand-picks are kept as differences from the automatic choice: excludedItems holds proposed ids
// that were unticked, addedItems holds ids ticked without being proposed. Returning an item to its
// proposed state removes its id and must not write it into the other set.
TEST_F(HandPicksTest, TicksMoveIdsBetweenTheTwoSetsOnlyAgainstTheProposal) {
    // One message a day in January, five proposed with their neighbours.
    auto model = openModel();
    const ScanResult& scan = *model->scan();
    // Works out the proposal apart from the model, from the same scan and settings, so the test
    // knows which set each tick should touch.
    const Selection::Identities proposed = Selection::proposed(scan, model->settings());
    const Evidence* proposedItem = nullptr;
    const Evidence* otherItem = nullptr;
    // Each pass overwrites one of the two pointers, so they end at the last proposed and the last
    // unproposed candidate. Both kinds must occur, which the assertion below makes sure of.
    for (const Evidence& candidate : model->candidates()) {
        (proposed.contains(candidate.id()) ? proposedItem : otherItem) = &candidate;
    }
    ASSERT_TRUE(proposedItem && otherItem);
    // Copies, so that nothing below depends on pointers into the model's list while the picks
    // change.
    const Evidence yes = *proposedItem;
    const Evidence no = *otherItem;

    model->setSelected(yes, false);
    EXPECT_EQ(model->settings().excludedItems, std::set<std::string>{yes.id()});
    EXPECT_FALSE(model->isSelected(yes));
    model->setSelected(yes, true); // back: leaves excludedItems, not added
    EXPECT_TRUE(model->settings().excludedItems.empty());
    EXPECT_TRUE(model->settings().addedItems.empty());
    EXPECT_TRUE(model->isSelected(yes));

    model->setSelected(no, true);
    EXPECT_EQ(model->settings().addedItems, std::set<std::string>{no.id()});
    EXPECT_TRUE(model->isSelected(no));
    model->setSelected(no, false); // back: leaves addedItems, not excluded
    EXPECT_TRUE(model->settings().addedItems.empty());
    EXPECT_TRUE(model->settings().excludedItems.empty());
    EXPECT_FALSE(model->isSelected(no));

    // Stored and recomputed with each write.
    model->setSelected(yes, false);
    model->setSelected(no, true);
    // Decodes what a fresh Defaults object finds in the file, so this checks the saved record and
    // not the model's memory.
    const Settings storedRecord = *Settings::decode(stored(AppModel::kSettingsKey)->toStdString());
    EXPECT_EQ(storedRecord.excludedItems, std::set<std::string>{yes.id()});
    EXPECT_EQ(storedRecord.addedItems, std::set<std::string>{no.id()});

    QSignalSpy settings(model.get(), &AppModel::settingsChanged);
    model->resetHandPicks();
    // With one id in each set, a single reset signals twice; the repeated reset further down finds
    // both sets empty and must not signal.
    EXPECT_EQ(settings.count(), 2);
    EXPECT_TRUE(model->isSelected(yes));
    EXPECT_FALSE(model->isSelected(no));
    model->resetHandPicks(); // already empty: nothing
    EXPECT_EQ(settings.count(), 2);
}

TEST_F(HandPicksTest, WithoutAScanATickCountsAsNotProposed) {
    auto model = makeModel();
    // Before a scan there is no proposal to compare with, so the tick is written to addedItems.
    // The expected id is the file id and the position joined by a colon, chat and 1.
    const Evidence anything = item(ItemKind::message, utc(2024, 1, 1), "Anna", "chat", 1);
    model->setSelected(anything, true);
    EXPECT_EQ(model->settings().addedItems, std::set<std::string>{"chat:1"});
}

TEST_F(HandPicksTest, SourcesTickInAndOut) {
    auto model = openModel();
    const Source chatSource = model->scan()->sources[0];
    QSignalSpy settings(model.get(), &AppModel::settingsChanged);
    model->setIncluded(chatSource, true); // was not excluded: nothing
    EXPECT_EQ(settings.count(), 0);
    // This is the only source, so excluding it empties the selection. The preview checks that
    // follow run no event loop in between, so the old pages must be gone by the time the call
    // returns.
    model->setIncluded(chatSource, false);
    EXPECT_EQ(model->settings().excludedSources, std::set<std::string>{"chat"});
    EXPECT_TRUE(model->selected().empty());
    // Nothing to preview: cleared at once.
    EXPECT_FALSE(model->previewPDF());
    EXPECT_EQ(model->previewPageCount(), 0);
    EXPECT_EQ(model->summary(), "Nothing");
    model->setIncluded(chatSource, true);
    EXPECT_FALSE(model->selected().empty());
}

// Order follows the sources and then their items, not the dates: Mia wrote on 1 January and Anna
// on 2 January, yet Anna comes first because her source does. Tom appears in both sources and
// keeps his first place.
TEST_F(HandPicksTest, SendersOnceEachInOrderOfFirstAppearance) {
    Source first = source("a", SourceKind::whatsapp,
                          {item(ItemKind::message, utc(2024, 1, 1), "Tom", "a", 1),
                           item(ItemKind::message, utc(2024, 1, 2), "Anna", "a", 2)});
    Source second = source("b", SourceKind::telegram,
                           {item(ItemKind::message, utc(2024, 1, 1), "Mia", "b", 1),
                            item(ItemKind::message, utc(2024, 1, 2), "Tom", "b", 2)});
    scanned = scanOf({first, second});
    auto model = makeModel();
    // Both questions must have an answer before any folder is open.
    EXPECT_TRUE(model->senders().empty());
    EXPECT_FALSE(model->hasUTCChats());
    ASSERT_TRUE(wait(model->open(scratch.path().toStdString())));
    EXPECT_EQ(model->senders(), (std::vector<std::string>{"Tom", "Anna", "Mia"}));
    EXPECT_FALSE(model->hasUTCChats());
    // The kind of the source alone decides: these two have no items and still count, while the
    // WhatsApp and Telegram chats above do not.
    for (const SourceKind kind : {SourceKind::messenger, SourceKind::instagram}) {
        // The fake scan copies this member on another thread, so it may change only between scans;
        // waiting for each rescan before the next pass keeps to that.
        scanned = scanOf({first, source("c", kind, {})});
        ASSERT_TRUE(wait(model->rescan()));
        EXPECT_TRUE(model->hasUTCChats());
    }
}

TEST_F(HandPicksTest, SummaryCountsAndGapMonths) {
    // The summary merges kinds: in the first row a photo and a screenshot make 2 photos, in the
    // third a document and an email make 2 documents. Gaps are the empty months between counted
    // items, so January and April give February and March. The second row has messages in January
    // and March but no gap, since neither of them counts.
    const struct {
        std::vector<Evidence> items;
        const char* summary;
        std::int64_t exportCount;
        QStringList gaps;
    } cases[] = {
        {{item(ItemKind::message, utc(2024, 1, 5), "Anna", "c", 1), item(ItemKind::photo, utc(2024, 4, 1), "", "p", 1),
          item(ItemKind::screenshot, utc(2024, 4, 2), "", "s", 1)},
         "1 message, 2 photos",
         3,
         {"Feb 2024", "Mar 2024"}},
        // System lines count for nothing; a call without a sender is a message.
        {{item(ItemKind::message, utc(2024, 1, 5), "", "c", 1), item(ItemKind::message, utc(2024, 3, 5), "", "c", 2)},
         "Nothing",
         0,
         {}},
        {{item(ItemKind::call, utc(2024, 1, 5), "", "c", 1), item(ItemKind::video, utc(2024, 1, 9), "", "v", 1),
          item(ItemKind::document, utc(2024, 1, 10), "Bills", "d", 1),
          item(ItemKind::email, utc(2024, 1, 11), "", "e", 1)},
         "1 message, 1 video, 2 documents",
         4,
         {}},
        // Across a year's end.
        {{item(ItemKind::message, utc(2023, 11, 30), "Anna", "c", 1),
          item(ItemKind::message, utc(2024, 2, 1), "Tom", "c", 2)},
         "2 messages",
         2,
         {"Dec 2023", "Jan 2024"}},
        {{}, "Nothing", 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<Source> sources;
        for (const Evidence& evidence : c.items) {
            // Each item gets a source of the documents kind whatever it is itself, so the counts
            // can only come from the item's own kind.
            sources.push_back(source(evidence.fileID, SourceKind::documents, {evidence}));
        }
        scanned = scanOf(sources);
        auto model = makeModel();
        Settings everything = model->settings();
        // Zero does not mean no messages, as the last filled row still counts 2. It is set before
        // the folder opens, so the first selection already uses it.
        everything.messagesPerMonth = 0;
        model->setSettings(everything);
        ASSERT_TRUE(wait(model->open(scratch.path().toStdString())));
        EXPECT_EQ(model->summary(), c.summary);
        EXPECT_EQ(model->exportCount(), c.exportCount) << c.summary;
        EXPECT_EQ(model->gapMonths(), c.gaps) << c.summary;
    }
}

TEST(CommonTimeZonesTest, TheFixedZonesAndTheCurrentOneSortedOnce) {
    const std::vector<std::string> fixed = {
        "Europe/London",  "Europe/Paris",     "Europe/Berlin",   "America/New_York", "America/Chicago",
        "America/Denver", "America/Los_Angeles", "America/Toronto", "America/Vancouver", "Australia/Sydney",
        "Australia/Perth", "Asia/Shanghai",   "Asia/Hong_Kong",  "Asia/Singapore",   "Asia/Tokyo",
        "Asia/Seoul",     "Asia/Kolkata",     "Asia/Manila",     "Asia/Bangkok",     "Asia/Dubai",
        "Africa/Johannesburg", "Pacific/Auckland", "UTC"};
    const std::vector<std::string>& zones = AppModel::commonTimeZones();
    EXPECT_TRUE(std::ranges::is_sorted(zones));
    // Comparing neighbours is enough to find duplicates only because the list is sorted, as
    // checked just above.
    EXPECT_EQ(std::ranges::adjacent_find(zones), zones.end());
    for (const std::string& zone : fixed) {
        EXPECT_NE(std::ranges::find(zones, zone), zones.end()) << zone;
    }
    const bool currentIsFixed = std::ranges::find(fixed, systemTimeZoneID()) != fixed.end();
    // The fixed list has 23 zones; the system's zone adds one more only when it is not among them,
    // so the size depends on the machine.
    EXPECT_EQ(zones.size(), currentIsFixed ? 23u : 24u);
    EXPECT_NE(std::ranges::find(zones, systemTimeZoneID()), zones.end());
}

} // namespace
