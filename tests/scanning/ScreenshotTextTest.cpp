/*
 * Draws pictures of known words, runs text recognition on them and compares the lines that come
 * back. recognizeText answers for one picture and keeps its answer under the fingerprint,
 * applyTextBoxes puts the lines into an item, and recognizeScreenshots does both for the unread
 * items of a ScanResult while reporting progress. The kept answers outlive a single call, so each
 * test has fingerprints of its own; a string reused within a test is meant to hit the cache.
 * Unread results are copied before a pass wherever a test compares or repeats from that state.
 */
#include "scanning/ScreenshotText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <utility>

using namespace orvanta;
using namespace orvanta::Scanner;

namespace {

// A screenshot with the given lines, one below the other.
std::filesystem::path picture(const test::ScratchFolder& folder, const std::string& name,
                              const std::vector<std::string>& lines) {
    std::vector<test::DrawnLine> drawn;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The step of 90 per line matches the growth of the height, so the lower margin stays the
        // same. Two lines start at 20 and 110 in a picture 280 high; an empty list gives a blank
        // picture 100 high.
        drawn.push_back({lines[i], 30, 20 + 90 * static_cast<int>(i)});
    }
    const auto file = folder / name;
    test::writeTextPicture(file, 700, 100 + 90 * static_cast<int>(lines.size()), drawn);
    return file;
}

Evidence screenshot(const std::string& fingerprint, std::optional<std::filesystem::path> file,
                    std::vector<TextBox> boxes = {}) {
    Evidence item;
    item.kind = ItemKind::screenshot;
    item.fileID = fingerprint;
    item.position = 1;
    // An unread item carries the file's stem as its text. Later checks such as "first" or "third"
    // rely on this to show that a pass left the text alone.
    item.text = file ? file->stem().string() : "no picture";
    item.imageURL = std::move(file);
    item.textBoxes = std::move(boxes);
    return item;
}

Source group(SourceKind kind, std::vector<Evidence> items) {
    Source source;
    // The id comes from the kind alone, so two groups of one kind share it and the tests tell them
    // apart by index.
    source.id = std::string(toText(kind));
    source.kind = kind;
    source.items = std::move(items);
    return source;
}

using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Runs the pass, checking that every report comes on the calling thread.
Reports readAll(ScanResult& result) {
    Reports reports;
    const auto caller = std::this_thread::get_id();
    recognizeScreenshots(result, [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        reports.emplace_back(done, total);
    });
    return reports;
}

// Having any text box is what marks an item as already read, so the values matter only for
// checking that they survive a pass.
const TextBox kReadBefore{"read before", 0.1, 0.5, 0.3, 0.05};

} // namespace

TEST(ScreenshotText, TwoLinesInOrderJoinedByLineFeed) {
    const test::ScratchFolder folder("orvanta-ocr-two-lines");
    const auto file = picture(folder, "two.png", {"Meet me at the station", "Bring the blue folder"});
    const auto boxes = recognizeText(file, "two-lines");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Meet me at the station");
    EXPECT_EQ(boxes[1].text, "Bring the blue folder");
    // The vertical position grows upwards: the upper line, which comes first, has the larger y.
    EXPECT_GT(boxes[0].y, boxes[1].y);

    Evidence item = screenshot("two-lines", file);
    applyTextBoxes(item, boxes);
    EXPECT_EQ(item.text, "Meet me at the station\nBring the blue folder");
    EXPECT_EQ(item.textBoxes, boxes);
    // No lines: the item keeps its text.
    Evidence blank = screenshot("blank", folder / "blank.png");
    applyTextBoxes(blank, {});
    EXPECT_EQ(blank.text, "blank");
    EXPECT_TRUE(blank.textBoxes.empty());
}

TEST(ScreenshotText, CacheByFingerprintIncludingEmptyResults) {
    const test::ScratchFolder folder("orvanta-ocr-cache");
    const auto text = picture(folder, "text.png", {"Meet me at the station"});
    const auto blank = picture(folder, "blank.png", {});

    const auto first = recognizeText(text, "cache-text");
    ASSERT_EQ(first.size(), 1u);
    // The fingerprint is the key: another file under it gets the cached lines.
    EXPECT_EQ(recognizeText(blank, "cache-text"), first);

    // Nothing recognised, or the file unreadable: an empty entry that is kept.
    EXPECT_TRUE(recognizeText(blank, "cache-blank").empty());
    EXPECT_TRUE(recognizeText(text, "cache-blank").empty());
    EXPECT_TRUE(recognizeText(folder / "missing.png", "cache-missing").empty());
    // A readable picture still gives nothing under this key, because the failed read before it was
    // kept as an empty answer.
    EXPECT_TRUE(recognizeText(text, "cache-missing").empty());
}

TEST(ScreenshotText, ScreenshotsToReadCountsOnlyUnreadScreenshots) {
    ScanResult result;
    EXPECT_EQ(screenshotsToRead(result), 0);
    result.sources.push_back(group(SourceKind::photos, {screenshot("p", "/x/p.png")}));
    // These items are screenshots by their own kind, yet they stay uncounted: the kind of the
    // source decides.
    result.sources.push_back(group(SourceKind::whatsapp, {screenshot("w", "/x/w.png")}));
    EXPECT_EQ(screenshotsToRead(result), 0);
    // From this group "a" and "c" count, "b" does not because it has a box, and "c" counts even
    // without a picture. With "d" from the next group that makes 3. None of the paths has to exist
    // for counting.
    result.sources.push_back(group(SourceKind::screenshots,
                                   {screenshot("a", "/x/a.png"), screenshot("b", "/x/b.png", {kReadBefore}),
                                    screenshot("c", std::nullopt)}));
    result.sources.push_back(group(SourceKind::screenshots, {screenshot("d", "/x/d.png")}));
    EXPECT_EQ(screenshotsToRead(result), 3);
}

TEST(ScreenshotText, PassWithoutScreenshotsReportsNothing) {
    ScanResult result;
    result.sources.push_back(group(SourceKind::photos, {screenshot("photo-only", "/missing/p.png")}));
    const ScanResult before = result;
    // With nothing to read the callback is not called at all, not even with a total of 0.
    EXPECT_TRUE(readAll(result).empty());
    EXPECT_EQ(result.sources, before.sources);
}

TEST(ScreenshotText, PassSkipsReadItemsAndCountsUpToTheTotal) {
    const test::ScratchFolder folder("orvanta-ocr-pass");
    const auto first = picture(folder, "first.png", {"Meet me at the station"});
    const auto third = picture(folder, "third.png", {});
    ScanResult result;
    result.sources.push_back(group(SourceKind::screenshots, {screenshot("pass-first", first),
                                                             screenshot("pass-second", first, {kReadBefore}),
                                                             screenshot("pass-third", third)}));
    // Three items with one read before leave a total of 2. The blank picture yields no lines but
    // still moves the count from 1 to 2.
    EXPECT_EQ(readAll(result), (Reports{{1, 2}, {2, 2}}));
    const auto& items = result.sources[0].items;
    EXPECT_EQ(items[0].text, "Meet me at the station");
    ASSERT_EQ(items[0].textBoxes.size(), 1u);
    EXPECT_EQ(items[1].textBoxes, std::vector<TextBox>{kReadBefore});
    // The item points at the same picture as the one before it, so a pass that failed to skip it
    // would have changed this text.
    EXPECT_EQ(items[1].text, "first");
    EXPECT_EQ(items[2].text, "third");
    EXPECT_TRUE(items[2].textBoxes.empty());

    // An item without a picture counts in the total but is not read.
    ScanResult partial;
    partial.sources.push_back(group(
        SourceKind::screenshots, {screenshot("pass-none", std::nullopt), screenshot("pass-first", first)}));
    // The item without a picture raises the total to 2 but never the done count, so the last
    // report may stay below the total.
    EXPECT_EQ(readAll(partial), (Reports{{1, 2}}));
}

TEST(ScreenshotText, ManyScreenshotsAtOnceEachGetTheirOwnLines) {
    const test::ScratchFolder folder("orvanta-ocr-many");
    const std::vector<std::string> words = {"apple",  "river",  "garden", "window",
                                            "pencil", "yellow", "market"};
    ScanResult result;
    result.sources.push_back(group(SourceKind::screenshots, {}));
    result.sources.push_back(group(SourceKind::screenshots, {}));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto file = picture(folder, words[i] + ".png", {"The word is " + words[i]});
        // Words alternate between the two sources: word i lands in source i % 2 at index i / 2.
        // "yellow", i = 5, is item 2 of source 1. The check after the pass uses the same
        // arithmetic.
        result.sources[i % 2].items.push_back(screenshot("many-" + words[i], file));
    }
    // Same bytes as the first file under another name.
    std::filesystem::copy_file(folder / "apple.png", folder / "apple copy.png");
    // Shares the fingerprint of the first word's item, and makes the eighth unread item behind the
    // totals of 8 below.
    result.sources[1].items.push_back(screenshot("many-apple", folder / "apple copy.png"));
    const ScanResult unread = result;

    Reports expected;
    for (std::int64_t done = 1; done <= 8; ++done) {
        expected.emplace_back(done, 8);
    }
    // The done count must climb by one per report, in order, however the reading itself is spread
    // out.
    EXPECT_EQ(readAll(result), expected);
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(result.sources[i % 2].items[i / 2].text, "The word is " + words[i]);
    }
    EXPECT_EQ(result.sources[1].items.back().textBoxes, result.sources[0].items[0].textBoxes);

    // A second pass over the unread copy is answered from the cache: the files may be gone.
    std::filesystem::remove_all(folder.path());
    ScanResult again = unread;
    EXPECT_EQ(readAll(again), expected);
    EXPECT_EQ(again.sources, result.sources);
}

TEST(ScreenshotText, FailingProgressStopsThePass) {
    const test::ScratchFolder folder("orvanta-ocr-throw");
    ScanResult result;
    result.sources.push_back(group(SourceKind::screenshots, {}));
    // Each literal becomes a std::string here, so that "throw-" + name joins text instead of
    // adding two pointers.
    for (const std::string name : {"one", "two", "three"}) {
        result.sources[0].items.push_back(
            screenshot("throw-" + name, picture(folder, name + ".png", {name})));
    }
    // An exception from the callback must reach the caller of the pass with its type intact.
    EXPECT_THROW(
        recognizeScreenshots(result, [](std::int64_t, std::int64_t) { throw std::runtime_error("stop"); }),
        std::runtime_error);
}

TEST(ScreenshotText, StoppedPassLeavesTheResultAsItWas) {
    const test::ScratchFolder folder("orvanta-ocr-stop");
    ScanResult result;
    result.sources.push_back(group(SourceKind::screenshots, {}));
    for (const std::string name : {"north", "south", "east", "west"}) {
        result.sources[0].items.push_back(
            screenshot("stop-" + name, picture(folder, name + ".png", {"Go " + name})));
    }
    const ScanResult unread = result;
    std::stop_source stop;
    std::int64_t reports = 0;
    EXPECT_THROW(recognizeScreenshots(
                     result,
                     [&](std::int64_t, std::int64_t) {
                         ++reports;
                         // The stop is requested from inside the first report, so the pass is
                         // halted with four items pending and one counted.
                         stop.request_stop();
                     },
                     stop.get_token()),
                 Stopped);
    EXPECT_EQ(reports, 1);
    // Even the picture that was reported as done must not show its lines: a stopped pass changes
    // no item.
    EXPECT_EQ(result.sources, unread.sources);
    // A token stopped before the call: nothing is read.
    EXPECT_THROW(recognizeScreenshots(result, nullptr, stop.get_token()), Stopped);
    EXPECT_EQ(result.sources, unread.sources);
    EXPECT_STREQ(Stopped().what(), "Stopped.");
}

TEST(ScreenshotText, WarmUpIgnoresFailures) {
    EXPECT_NO_THROW(warmUpTextRecognition());
}
