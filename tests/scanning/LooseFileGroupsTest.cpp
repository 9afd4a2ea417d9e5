/*
 * Checks the last steps that shape the scan's result: appendGroups turns the collected loose files
 * into one source per filled group, sortSources puts the sources in order, and sortSkipped does
 * the same for the skipped files. All input is built in memory.
 */
#include "scanning/LooseFileGroups.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::Scanner;

namespace {

// The kind is always photo, even in the video and email groups below. Their details still say
// "video" and "emails", so the wording comes from the group and not from its items.
Evidence dated(Date date) {
    Evidence item;
    item.kind = ItemKind::photo;
    item.date = date;
    return item;
}

Source named(SourceKind kind, std::string name) {
    Source source;
    source.kind = kind;
    source.name = std::move(name);
    return source;
}

} // namespace

TEST(LooseFileGroups, DetailsNotesAndOrder) {
    LooseFiles loose;
    // Videos are filled in before photos, yet photos must come out first: the order of the groups
    // is fixed.
    loose.videos.items = {dated(test::utc(2024, 3, 2))};
    loose.photos.items = {dated(test::utc(2024, 1, 5)), dated(test::utc(2024, 6, 1)),
                          dated(test::utc(2024, 2, 1))};
    loose.photos.files = {{"a.jpg", "f1", 1}};
    loose.photosWithoutCameraDate = 2;
    loose.emails.items = {dated(test::utc(2024, 3, 2)), dated(test::utc(2024, 3, 9))};
    std::vector<Source> sources;
    // Passes a temporary copy, so the call cannot change loose itself.
    appendGroups(LooseFiles(loose), sources);
    // Groups without items, such as documents, give no source.
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].id, "photos");
    EXPECT_EQ(sources[0].name, "Photos");
    // The photos are stored as January, June, February, so the range comes from the earliest and
    // latest dates.
    EXPECT_EQ(sources[0].detail, "3 photos · Jan 2024 – Jun 2024");
    EXPECT_EQ(sources[0].notes,
              (std::vector<std::string>{"2 photos have no camera date; marked as estimated."}));
    EXPECT_EQ(sources[0].files, (std::vector<FileRecord>{{"a.jpg", "f1", 1}}));
    EXPECT_EQ(sources[1].id, "videos");
    EXPECT_EQ(sources[1].kind, SourceKind::videos);
    EXPECT_EQ(sources[1].detail, "1 video · Mar 2024");
    EXPECT_TRUE(sources[1].notes.empty());
    // Two emails from the same month give one month, not a range.
    EXPECT_EQ(sources[2].detail, "2 emails · Mar 2024");

    // Clears the groups from above, so that the single photo is the only source and tests the
    // singular wording of the note.
    loose = {};
    loose.photos.items = {dated(0)};
    loose.photosWithoutCameraDate = 1;
    sources.clear();
    appendGroups(LooseFiles(loose), sources);
    EXPECT_EQ(sources.at(0).notes,
              (std::vector<std::string>{"1 photo has no camera date; marked as estimated."}));
}

TEST(LooseFileGroups, SourcesByGroupThenNameByCodePoints) {
    // Chats and loose groups are mixed on purpose. Chats of every service sort together by name
    // and come before the loose groups, which follow in a fixed order.
    std::vector<Source> sources = {named(SourceKind::emails, "Emails"),
                                   named(SourceKind::photos, "Photos"),
                                   named(SourceKind::whatsapp, "adam"),
                                   named(SourceKind::documents, "Documents"),
                                   named(SourceKind::telegram, "Zoe"),
                                   named(SourceKind::videos, "Videos"),
                                   named(SourceKind::screenshots, "Screenshots"),
                                   named(SourceKind::line, "Zoe"),
                                   named(SourceKind::messenger, "Zoe\u0301"),
                                   named(SourceKind::chatCSV, "Zo\u00e9")};
    sortSources(sources);
    std::vector<std::string> order;
    for (const Source& s : sources) {
        // Kinds are listed because two sources are called "Zoe" and their names could not show
        // which came first.
        order.push_back(std::string(toText(s.kind)));
    }
    // Upper case before lower case; a decomposed é sorts as the composed one; equal names keep their order.
    EXPECT_EQ(order, (std::vector<std::string>{"telegram", "line", "messenger", "chatCSV", "whatsapp",
                                               "photos", "screenshots", "videos", "documents", "emails"}));
}

TEST(LooseFileGroups, SkippedByPath) {
    std::vector<SkippedFile> skipped = {{"…", "Only the first 20000 files were read."},
                                        {"b.txt", "x"},
                                        {"B.txt", "y"},
                                        {"a/c.txt", "z"},
                                        {"b.txt", "second"}};
    sortSkipped(skipped);
    // By code point "B" comes before "a", and "…" comes after all ASCII letters, which puts the
    // note about the limit last. The two entries for b.txt keep their order.
    EXPECT_EQ(skipped, (std::vector<SkippedFile>{{"B.txt", "y"},
                                                 {"a/c.txt", "z"},
                                                 {"b.txt", "x"},
                                                 {"b.txt", "second"},
                                                 {"…", "Only the first 20000 files were read."}}));
}
