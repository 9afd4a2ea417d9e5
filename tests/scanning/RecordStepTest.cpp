/*
 * Checks the step that turns a file into a record of display path, size and SHA-256 and refuses
 * bytes already seen under another path. The recorder remembers what it has recorded and lists
 * what it skipped, so the order of the record() calls decides which of two equal files is kept.
 */
#include "scanning/RecordStep.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

using namespace orvanta;
using namespace orvanta::Scanner;

// A path inside the folder is shown relative to it once "." and ".." are resolved; a path
// elsewhere shrinks to its file name. /m/folder2 begins with the same characters as /m/folder but
// is not inside it, so whole components have to be compared.
TEST(RecordStep, DisplayPaths) {
    EXPECT_EQ(displayPath("/m/folder", "/m/folder/a/b.txt"), "a/b.txt");
    EXPECT_EQ(displayPath("/m/folder/", "/m/folder/./a/../b.txt"), "b.txt");
    EXPECT_EQ(displayPath("/m/folder", "/m/folder2/c.txt"), "c.txt");
    EXPECT_EQ(displayPath("/m/folder", "/elsewhere/d.txt"), "d.txt");
}

TEST(RecordStep, CopiesAndRepeats) {
    const test::ScratchFolder folder("orvanta-record");
    const auto first = folder.write("b/first.txt", "same bytes");
    // Would come before b/first.txt by name, yet it is the one refused, because it is recorded
    // second.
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

    // Both a copy and a file that cannot be read make record() return nothing; the reason listed
    // here tells them apart.
    EXPECT_EQ(recorder.skipped(), (std::vector<SkippedFile>{{"a/copy.txt", "Same file as b/first.txt."},
                                                            {"missing.txt", "Could not be read."}}));
}

// The lookup offers a fingerprint taken earlier, while truncated.txt was still whole, and offers
// it for both paths. Both files have changed since, so the recorder must hash them again or its
// records would describe bytes that are gone.
TEST(RecordStep, AFingerprintTakenBeforeTheFileChangedIsNotUsed) {
    const test::ScratchFolder folder("orvanta-record-changes");
    const std::string bytes(3 * 4096, 'a');
    const auto truncated = folder.write("truncated.txt", bytes);
    const auto picture = folder.write("picture.jpg", bytes);
    const auto before = platform::sha256File(truncated);
    ASSERT_TRUE(before);
    usleep(20000); // past the coarse clock's tick
    // Cuts 12288 bytes down to 100, a change that the size gives away.
    ASSERT_EQ(::truncate(truncated.c_str(), 100), 0);
    // Opening for input and output together keeps the content, so one byte is overwritten and the
    // size stays 12288. The size cannot reveal this change.
    std::ofstream(picture, std::ios::in | std::ios::out | std::ios::binary).write("b", 1);
    Recorder recorder(folder.path());
    recorder.setFingerprintLookup([&](const std::filesystem::path&) { return before; });
    // With its bytes, and without them (a picture whose fingerprint the read-ahead knew).
    const auto withBytes = recorder.record(truncated);
    const auto withoutBytes = recorder.record(picture, std::nullopt, false);
    ASSERT_TRUE(withBytes && withoutBytes);
    EXPECT_EQ(withBytes->record.sha256, platform::sha256File(truncated)->sha256);
    EXPECT_EQ(withBytes->record.bytes, 100);
    EXPECT_EQ(withBytes->bytes(), std::string(100, 'a'));
    EXPECT_EQ(withoutBytes->record.sha256, platform::sha256File(picture)->sha256);
    EXPECT_EQ(withoutBytes->stamp, platform::stampOf(picture));
    // Had the old hash been used for both files, the second would have counted as a copy of the
    // first and been listed here.
    EXPECT_TRUE(recorder.skipped().empty());
}
