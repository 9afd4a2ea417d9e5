/*
 * Writes short movies with the test helpers, opens them with VideoFile and checks length, creation
 * date and single frames. Each movie frame shows a number that can be read back, which proves that
 * the right moment was decoded and turned the right way up. Other tests hand over files that are
 * no movies, dates that do not exist and a header with an enormous claim.
 */
#include "platform/VideoFile.h"
#include "TestMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vips/vips8>

#include <fstream>
#include <sys/resource.h>

using namespace orvanta;
using platform::VideoCreationDate;
using platform::VideoFile;

namespace {

// The frame's PNG bytes written to a file, for the tests' readers of pictures.
bool writeFrame(VideoFile& video, double seconds, const std::filesystem::path& file) {
    // The file is created only if there is a frame. The result tells whether one was decoded, not
    // whether writing it succeeded.
    const auto png = video.framePng(seconds, 1600);
    if (png) {
        std::ofstream(file, std::ios::binary) << *png;
    }
    return png.has_value();
}

std::pair<int, int> pixelSize(const std::filesystem::path& picture) {
    const vips::VImage image = vips::VImage::new_from_file(picture.c_str());
    return {image.width(), image.height()};
}

} // namespace

TEST(VideoFile, LengthStreamsAndCreationDates) {
    const test::ScratchFolder folder("orvanta-video-properties");
    // Both dates name the same instant, 18:22:05 at +0100 being 17:22:05 UTC.
    test::writeMovie(folder / "both.mov", {.creationTime = "2024-03-01T17:22:05.000000Z",
                                           .quickTimeCreationDate = "2024-03-01T18:22:05+0100"});
    test::writeMovie(folder / "container.mp4",
                     {.seconds = 1.2, .creationTime = "2024-03-01T17:22:05.000000Z"});
    test::writeMovie(folder / "none.mp4", {.seconds = 4});

    auto both = VideoFile::open(folder / "both.mov");
    ASSERT_TRUE(both);
    EXPECT_NEAR(both->duration(), 2.0, 0.01);
    EXPECT_TRUE(both->hasVideo());
    // 2024-03-01 17:22:05 UTC
    const double instant = 1709313725;
    // The written date is kept with its own offset, next to the instant in Unix seconds.
    EXPECT_EQ(both->creationDate(), (VideoCreationDate{"2024-03-01T18:22:05+0100", instant}));

    auto container = VideoFile::open(folder / "container.mp4");
    ASSERT_TRUE(container);
    EXPECT_NEAR(container->duration(), 1.2, 0.01);
    // With the container's time alone there is an instant but no written date.
    EXPECT_EQ(container->creationDate(), (VideoCreationDate{std::nullopt, instant}));

    auto none = VideoFile::open(folder / "none.mp4");
    ASSERT_TRUE(none);
    EXPECT_NEAR(none->duration(), 4.0, 0.01);
    EXPECT_FALSE(none->creationDate());
}

TEST(VideoFile, ImpossibleCreationDatesNameNoInstant) {
    const test::ScratchFolder folder("orvanta-video-impossible");
    for (const char* written :
         {"2024-02-30T18:22:05+0100", "2023-02-29T10:00:00Z", "2024-03-01T25:10:00+0100",
          "2024-03-01T18:61:00+0100", "2024-03-01T18:22:60+0100", "2024-13-01T10:00:00Z",
          "2024-03-01T18:22:05+2500"}) {
        test::writeMovie(folder / "clip.mov", {.quickTimeCreationDate = written});
        const auto movie = VideoFile::open(folder / "clip.mov");
        ASSERT_TRUE(movie);
        // An impossible day, hour, minute, second, month or offset keeps the text but gives no
        // instant, instead of rolling over to a nearby date.
        EXPECT_EQ(movie->creationDate(), (VideoCreationDate{written, std::nullopt})) << written;
    }
    // Leap days that exist still read.
    test::writeMovie(folder / "leap.mov", {.quickTimeCreationDate = "2024-02-29T23:59:59-0130"});
    // 23:59:59 at -0130 is 01:29:59 UTC on the following day, 1 March.
    EXPECT_EQ(VideoFile::open(folder / "leap.mov")->creationDate()->unixSeconds, 1709256599);
}

TEST(VideoFile, RefusesWhatIsNoMovie) {
    const test::ScratchFolder folder("orvanta-video-refused");
    std::ofstream(folder / "text.mov") << "not a movie at all";
    std::ofstream(folder / "empty.mp4");
    // A container that phones do not write, under a movie's name.
    test::writeMovie(folder / "clip.mkv", {});
    // The container's content decides, not the extension: the renamed file is still refused.
    std::filesystem::rename(folder / "clip.mkv", folder / "clip.mp4");
    EXPECT_FALSE(VideoFile::open(folder / "text.mov"));
    EXPECT_FALSE(VideoFile::open(folder / "empty.mp4"));
    EXPECT_FALSE(VideoFile::open(folder / "clip.mp4"));
    EXPECT_FALSE(VideoFile::open(folder / "missing.mov"));
}

TEST(VideoFile, AHeaderClaimingMillionsOfEntriesTakesNoGigabytes) {
    // A movie whose metadata keys claim 167 million entries in a file of 1,778 bytes.
    const auto peak = [] {
        // ru_maxrss is the highest use so far and never falls, so the difference is how far
        // opening the movie raised the peak.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss; // KiB
    };
    const long before = peak();
    VideoFile::open(std::filesystem::path(ORVANTA_TEST_DATA) / "million-keys.mov");
    // In KiB this is 256 MiB. Whether the movie opens or is refused does not matter here.
    EXPECT_LT(peak() - before, 256 * 1024);
}

TEST(VideoFile, FrameAtATimeTurnedAndFitted) {
    const test::ScratchFolder folder("orvanta-video-frames");
    test::writeMovie(folder / "small.mov", {.seconds = 4});
    auto small = VideoFile::open(folder / "small.mov");
    ASSERT_TRUE(small);
    for (const double seconds : {0.0, 0.6, 1.0, 2.5}) {
        const auto png = folder / ("small-" + std::to_string(seconds) + ".png");
        ASSERT_TRUE(writeFrame(*small, seconds, png)) << seconds;
        // The movie shows ten numbers a second: 0.6 s is 6 and 2.5 s is 25. Rounding matters
        // because a product just below a whole number would be cut to the one before.
        EXPECT_EQ(test::shownNumber(png), static_cast<int>(std::lround(seconds * 10))) << seconds;
        EXPECT_EQ(pixelSize(png), std::make_pair(128, 16)) << "never enlarged";
    }

    // Stored as 128 × 16 and shown a quarter turn clockwise: the leftmost block ends at the top.
    for (const int turns : {1, 2, 3}) {
        const auto movie = folder / ("turned-" + std::to_string(turns) + ".mov");
        test::writeMovie(movie, {.seconds = 1, .quarterTurns = turns});
        auto turned = VideoFile::open(movie);
        ASSERT_TRUE(turned);
        const auto png = folder / ("turned-" + std::to_string(turns) + ".png");
        ASSERT_TRUE(writeFrame(*turned, 0.5, png));
        // An odd number of quarter turns swaps the sides.
        EXPECT_EQ(pixelSize(png), turns % 2 ? std::make_pair(16, 128) : std::make_pair(128, 16)) << turns;
        // Turning the picture on by 4 - turns completes the circle, so the number is read upright;
        // 0.5 s shows 5.
        EXPECT_EQ(test::shownNumber(png, 4 - turns), 5) << turns;
    }

    // Fitted into 1600 × 1600 as shown.
    test::writeMovie(folder / "large.mov", {.width = 1800, .height = 240, .seconds = 1, .quarterTurns = 1});
    auto large = VideoFile::open(folder / "large.mov");
    ASSERT_TRUE(large);
    ASSERT_TRUE(writeFrame(*large, 0.5, folder / "large.png"));
    // Turned, the movie is 240 x 1800. Fitting 1800 into 1600 makes the width 240 * 1600 / 1800 =
    // 213.3, so 213.
    EXPECT_EQ(pixelSize(folder / "large.png"), std::make_pair(213, 1600));
    EXPECT_EQ(test::shownNumber(folder / "large.png", 3), 5);
}
