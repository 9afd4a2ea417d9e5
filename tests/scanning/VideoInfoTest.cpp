/*
 * Writes small movies of known length and metadata, passes them to Scanner::videoInfo with a
 * made-up fingerprint, and compares the date, length and still frame it reports. The frame's path
 * depends on the fingerprint, not on the movie's folder, and an existing frame is kept. Tests
 * therefore need fingerprints of their own and remove the frames they cause.
 */
#include "scanning/VideoInfo.h"

#include "platform/TemporaryFolder.h"

#include "TestMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

using namespace orvanta;

namespace {

// A fingerprint of this test process alone, so that frames of other runs do not count.
std::string fingerprint(const std::string& name) {
    // Sixteen hex digits and the terminating null. The hash has to fill the first 16 of the 64
    // characters, because a frame's file name is taken from just those; the zeros only make up the
    // length.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(name + std::to_string(::getpid())));
    return std::string(hex) + std::string(48, '0');
}

} // namespace

TEST(VideoInfo, CreationDates) {
    const test::ScratchFolder folder("orvanta-video-dates");
    struct Case {
        const char* zone;
        const char* name;
        test::Movie movie;
        std::optional<Date> date;
    };
    // Expected dates carry a local clock reading in UTC fields. For example, 18:22 at +02:00 is
    // 16:22 UTC, which Kolkata, at +05:30, shows as 21:52.
    const Case cases[] = {
        // The written wall-clock time, its offset cut off, whatever this machine's zone.
        {"Europe/Berlin",
         "phone.mov",
         {.creationTime = "2024-03-01T10:00:00.000000Z", .quickTimeCreationDate = "2024-03-01T18:22:05+0100"},
         test::utc(2024, 3, 1, 18, 22, 5)},
        {"Asia/Kolkata",
         "phone.mov",
         {.creationTime = "2024-03-01T10:00:00.000000Z", .quickTimeCreationDate = "2024-03-01T18:22:05+0100"},
         test::utc(2024, 3, 1, 18, 22, 5)},
        // Too short to read as a wall-clock time: its instant, in this machine's zone.
        {"Europe/Berlin",
         "minutes.mov",
         {.quickTimeCreationDate = "2024-07-01T18:22+02:00"},
         test::utc(2024, 7, 1, 18, 22)},
        {"Asia/Kolkata",
         "minutes.mov",
         {.quickTimeCreationDate = "2024-07-01T18:22+02:00"},
         test::utc(2024, 7, 1, 21, 52)},
        // The container's time is an instant (UTC), shifted into this machine's zone.
        {"Europe/Berlin",
         "camera.mp4",
         {.creationTime = "2024-03-01T17:22:05.000000Z"},
         test::utc(2024, 3, 1, 18, 22, 5)},
        {"Asia/Kolkata",
         "camera.mp4",
         {.creationTime = "2024-03-01T17:22:05.000000Z"},
         test::utc(2024, 3, 1, 22, 52, 5)},
        // An impossible written date gives no date, not the day after.
        {"Asia/Kolkata",
         "impossible.mov",
         {.quickTimeCreationDate = "2024-02-30T18:22:05+0100"},
         std::nullopt},
        {"Asia/Kolkata", "plain.mp4", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const test::ZoneScope zone(c.zone);
        const auto file = folder / c.name;
        test::writeMovie(file, c.movie);
        const auto sha = fingerprint(c.name);
        const auto info = Scanner::videoInfo(file, sha);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->date, c.date) << c.name << " in " << c.zone;
        EXPECT_NEAR(info->duration, 2.0, 0.01) << c.name;
        // Cases that share a name share a fingerprint too, so the frame of phone.mov in Berlin
        // would still be there for the Kolkata case.
        std::filesystem::remove(Scanner::framePath(sha));
    }
}

// The frame is taken at half the length or at 1 s, whichever is earlier: 1.2 s gives 0.6 s and
// frame 6, 2.0 s gives exactly 1 s and frame 10, and 4.0 s is held at 1 s, frame 10 again.
TEST(VideoInfo, FrameAtHalfTheLengthAtMostOneSecond) {
    const test::ScratchFolder folder("orvanta-video-frame-time");
    for (const double seconds : {1.2, 2.0, 4.0}) {
        const auto file = folder / ("clip-" + std::to_string(seconds) + ".mp4");
        test::writeMovie(file, {.seconds = seconds});
        const auto sha = fingerprint(file.filename().string());
        const auto info = Scanner::videoInfo(file, sha);
        ASSERT_TRUE(info && info->frame) << seconds;
        EXPECT_EQ(*info->frame, Scanner::framePath(sha));
        EXPECT_EQ(info->frame->parent_path(), platform::temporaryFolder() / "frames");
        // Exact equality, so a single permission bit for group or others fails the test.
        EXPECT_EQ(std::filesystem::status(*info->frame).permissions(), std::filesystem::perms(0600));
        EXPECT_EQ(info->frame->filename(), sha.substr(0, 16) + ".png");
        // Frame n shows n at ten frames a second.
        EXPECT_EQ(test::shownNumber(*info->frame), seconds < 2 ? 6 : 10) << seconds;
        std::filesystem::remove(*info->frame);
    }
}

TEST(VideoInfo, AFrameIsNeverWrittenTwice) {
    const test::ScratchFolder folder("orvanta-video-frame-once");
    const auto file = folder / "clip.mov";
    test::writeMovie(file, {});
    const std::string movieBytes = test::readFile(file);
    const auto sha = fingerprint("clip.mov");
    const auto first = Scanner::videoInfo(file, sha);
    ASSERT_TRUE(first && first->frame);
    // The temporary stream is closed at the end of this statement, so its bytes are written before
    // the next call. They are no PNG: finding them afterwards shows that an existing frame is
    // neither replaced nor rejected for its content.
    std::ofstream(*first->frame, std::ios::binary | std::ios::trunc) << "kept";
    const auto second = Scanner::videoInfo(file, sha);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame, first->frame);
    EXPECT_EQ(test::readFile(*second->frame), "kept");
    EXPECT_EQ(test::readFile(file), movieBytes);
    // Only the movie is in its folder: frames go to the temporary folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove(*first->frame);
}

TEST(VideoInfo, NoneForWhatIsNoVideo) {
    const test::ScratchFolder folder("orvanta-video-none");
    std::ofstream(folder / "clip.mov") << "not a movie";
    test::writeImage(folder / "picture.jpg", 10, 10);
    std::filesystem::rename(folder / "picture.jpg", folder / "picture.mp4");
    // Both inputs have a movie's extension but no movie inside, so the extension alone must not
    // decide. They share one fingerprint, which lets the single check for a leftover frame cover
    // both calls.
    EXPECT_FALSE(Scanner::videoInfo(folder / "clip.mov", fingerprint("none")));
    EXPECT_FALSE(Scanner::videoInfo(folder / "picture.mp4", fingerprint("none")));
    EXPECT_FALSE(std::filesystem::exists(Scanner::framePath(fingerprint("none"))));
}
