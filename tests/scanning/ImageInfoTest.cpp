/*
 * Writes real images with chosen names, sizes and EXIF fields and reads them back through
 * imageInfo, to settle which count as screenshots and which camera date is used. A file that is no
 * image gives no info at all, which differs from info without a date.
 */
#include "scanning/ImageInfo.h"

#include "TestMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvanta;

// Three things make a screenshot: a telling word in the name, in several languages and regardless
// of case; an EXIF comment that is exactly "Screenshot"; or a tall PNG without a camera make. Tall
// means more than 1.9 times the width: 1000 by 1900 fails and 1000 by 1901 passes. The same shape
// as JPEG or WebP is not enough.
TEST(ImageInfo, ScreenshotDecisions) {
    const test::ScratchFolder folder("orvanta-screenshots");
    struct Case {
        const char* name;
        int width;
        int height;
        test::Exif exif;
        bool screenshot;
    };
    const Case cases[] = {
        {"Screenshot 2024-03-01 at 18.22.05.png", 200, 100, {}, true},
        {"BILDSCHIRMFOTO 1.jpg", 200, 100, {}, true},
        {"截屏2024.jpeg", 200, 100, {}, true},
        {"Capture d’écran.png", 200, 100, {}, true},
        {"IMG_0001.jpg", 200, 100, {.userComment = "Screenshot"}, true},
        {"IMG_0002.jpg", 200, 100, {.userComment = "Screenshot taken"}, false},
        {"tall.png", 1170, 2532, {}, true},
        {"TALL.PNG", 1170, 2532, {}, true},
        {"tall-camera.png", 1170, 2532, {.make = "Apple"}, false},
        {"ratio.png", 1000, 1900, {}, false},
        {"just-over.png", 1000, 1901, {}, true},
        {"wide.png", 2532, 1170, {}, false},
        {"tall.jpg", 1170, 2532, {}, false},
        {"tall.webp", 1170, 2532, {}, false},
    };
    for (const Case& c : cases) {
        const auto file = folder / c.name;
        test::writeImage(file, c.width, c.height, c.exif);
        const auto info = Scanner::imageInfo(file);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->isScreenshot, c.screenshot) << c.name;
    }
}

// dateTimeOriginal goes before dateTime. If it is present but malformed there is no date at all:
// bad-exif.jpg carries a valid dateTime that is not used instead.
TEST(ImageInfo, CameraDateFromExifBeforeTiff) {
    const test::ScratchFolder folder("orvanta-image-dates");
    struct Case {
        const char* name;
        test::Exif exif;
        std::optional<Date> date;
    };
    const Case cases[] = {
        {"tiff-only.jpg", {.dateTime = "2024:03:01 18:22:05"}, test::utc(2024, 3, 1, 18, 22, 5)},
        {"both.jpg",
         {.dateTimeOriginal = "2023:12:24 10:00:00", .dateTime = "2024:03:01 18:22:05"},
         test::utc(2023, 12, 24, 10)},
        {"bad-exif.jpg", {.dateTimeOriginal = "sometime", .dateTime = "2024:03:01 18:22:05"}, std::nullopt},
        {"none.png", {.make = "Canon"}, std::nullopt},
        {"phone.heic",
         {.dateTimeOriginal = "2024:05:06 07:08:09", .make = "Apple"},
         test::utc(2024, 5, 6, 7, 8, 9)},
    };
    for (const Case& c : cases) {
        const auto file = folder / c.name;
        test::writeImage(file, 64, 48, c.exif);
        const auto info = Scanner::imageInfo(file);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->date, c.date) << c.name;
        EXPECT_FALSE(info->isScreenshot) << c.name;
    }
}

// The name alone would pass for a screenshot, but the file has to open as an image before the name
// matters.
TEST(ImageInfo, NoneForAFileThatIsNoImage) {
    const test::ScratchFolder folder("orvanta-image-unreadable");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // imageInfo opens the file.
    std::ofstream(folder / "Screenshot.png") << "not a picture";
    EXPECT_FALSE(Scanner::imageInfo(folder / "Screenshot.png"));
}
