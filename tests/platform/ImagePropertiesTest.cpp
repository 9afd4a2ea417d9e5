#include "platform/ImageProperties.h"
#include "TestMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace orvanta;
using platform::readImageProperties;

namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

TEST(ImageProperties, EveryImageTypeGivesItsPixelSize) {
    const test::ScratchFolder folder("orvanta-image-types");
    for (const char* extension : {"jpg", "jpeg", "heic", "heif", "png", "gif", "tif", "tiff", "webp"}) {
        const auto file = folder / (std::string("picture.") + extension);
        test::writeImage(file, 40, 20);
        const auto properties = readImageProperties(file);
        ASSERT_TRUE(properties) << extension;
        EXPECT_EQ(properties->pixelWidth, 40) << extension;
        EXPECT_EQ(properties->pixelHeight, 20) << extension;
        EXPECT_FALSE(properties->dateTimeOriginal) << extension;
    }
}

TEST(ImageProperties, ReadsDatesMakerAndCommentText) {
    const test::ScratchFolder folder("orvanta-image-exif");
    const test::Exif exif{"2024:03:01 18:22:05", "2024:03:02 09:00:00", "Apple", "Screenshot"};
    // HEIF through the decoder's EXIF block, the others through the EXIF library.
    for (const char* name : {"a.jpg", "a.png", "a.webp", "a.tif", "a.heic"}) {
        const auto file = folder / name;
        test::writeImage(file, 30, 60, exif);
        const std::string before = contents(file);
        const auto writeTime = std::filesystem::last_write_time(file);
        const auto properties = readImageProperties(file);
        ASSERT_TRUE(properties) << name;
        EXPECT_EQ(properties->dateTimeOriginal, "2024:03:01 18:22:05") << name;
        EXPECT_EQ(properties->dateTime, "2024:03:02 09:00:00") << name;
        EXPECT_EQ(properties->make, "Apple") << name;
        EXPECT_EQ(properties->userComment, "Screenshot") << name;
        EXPECT_EQ(properties->pixelWidth, 30) << name;
        EXPECT_EQ(properties->pixelHeight, 60) << name;
        EXPECT_EQ(contents(file), before) << name;
        EXPECT_EQ(std::filesystem::last_write_time(file), writeTime) << name;
    }
}

TEST(ImageProperties, NothingForWhatNoReaderOpens) {
    const test::ScratchFolder folder("orvanta-image-none");
    std::ofstream(folder / "text.jpg") << "just some text, not a picture";
    std::ofstream(folder / "empty.png");
    // The header of a JPEG and nothing after it.
    std::ofstream(folder / "cut.jpg", std::ios::binary) << std::string("\xff\xd8\xff", 3);
    EXPECT_FALSE(readImageProperties(folder / "text.jpg"));
    EXPECT_FALSE(readImageProperties(folder / "empty.png"));
    EXPECT_FALSE(readImageProperties(folder / "cut.jpg"));
    EXPECT_FALSE(readImageProperties(folder / "missing.jpg"));
    EXPECT_FALSE(readImageProperties(folder.path()));
}
