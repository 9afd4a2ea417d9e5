/*
 * Checks how files are recorded: the path shown for each, its size and hash, and the entries for
 * files that are refused. The recorder remembers what it has seen, so the order of the calls
 * matters.
 */
#include "scanning/RecordStep.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvanta;
using namespace orvanta::Scanner;

TEST(RecordStep, DisplayPaths) {
    EXPECT_EQ(displayPath("/m/folder", "/m/folder/a/b.txt"), "a/b.txt");
    // A trailing slash and "." or ".." steps make no difference.
    EXPECT_EQ(displayPath("/m/folder/", "/m/folder/./a/../b.txt"), "b.txt");
    // "folder2" begins with the same letters but is another folder. Files outside the root are
    // shown by their name alone.
    EXPECT_EQ(displayPath("/m/folder", "/m/folder2/c.txt"), "c.txt");
    EXPECT_EQ(displayPath("/m/folder", "/elsewhere/d.txt"), "d.txt");
}

TEST(RecordStep, CopiesAndRepeats) {
    const test::ScratchFolder folder("orvanta-record");
    const auto first = folder.write("b/first.txt", "same bytes");
    // Sorts before b/first.txt but is recorded later, and the file recorded first is the one that
    // is kept.
    const auto copy = folder.write("a/copy.txt", "same bytes");
    const auto other = folder.write("other.txt", "other");
    Recorder recorder(folder.path());

    auto recorded = recorder.record(first);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->record.path, "b/first.txt");
    EXPECT_EQ(recorded->record.bytes, 10);
    EXPECT_EQ(recorded->record.sha256.size(), 64u);
    EXPECT_EQ(recorded->bytes(), "same bytes");

    // The same file reached again gives its record again, without an entry.
    auto again = recorder.record(first);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->record, recorded->record);

    EXPECT_FALSE(recorder.record(copy));
    // A given display path replaces the file's own.
    auto member = recorder.record(other, std::string("chat.zip › other.txt"));
    ASSERT_TRUE(member);
    EXPECT_EQ(member->record.path, "chat.zip › other.txt");
    EXPECT_FALSE(recorder.record(folder / "missing.txt"));

    // The repeated call for first.txt left nothing here; the copy and the missing file each did,
    // in the order of the calls.
    EXPECT_EQ(recorder.skipped(), (std::vector<SkippedFile>{{"a/copy.txt", "Same file as b/first.txt."},
                                                            {"missing.txt", "Could not be read."}}));
}
