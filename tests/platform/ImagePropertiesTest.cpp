/*
 * Writes small pictures in many formats, reads back their pixel size and EXIF fields, and checks
 * that broken or foreign input gives an empty result. Input goes in either as a path or as bytes
 * in memory. The last test covers the PNG chunk check and the thumbnail functions too, and
 * measures the memory of the process to show that a false chunk length is not believed.
 */
#include "platform/ImageProperties.h"
#include "platform/Pictures.h"
#include "platform/PngChunks.h"
#include "TestMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/resource.h>
#include <sstream>

using namespace orvanta;
using platform::readImageProperties;

TEST(ImageProperties, EveryImageTypeGivesItsPixelSize) {
    const test::ScratchFolder folder("orvanta-image-types");
    for (const char* extension : {"jpg", "jpeg", "heic", "heif", "png", "gif", "tif", "tiff", "webp"}) {
        const auto file = folder / (std::string("picture.") + extension);
        // Width and height differ, so a reader that swaps them is caught. No EXIF data is passed,
        // which is why the original date has to be absent below.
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
    // Both dates differ, so that one can't pass for the other: the first is expected as
    // dateTimeOriginal, the second as dateTime.
    const test::Exif exif{"2024:03:01 18:22:05", "2024:03:02 09:00:00", "Apple", "Screenshot"};
    // HEIF through the decoder's EXIF block, the others through the EXIF library.
    for (const char* name : {"a.jpg", "a.png", "a.webp", "a.tif", "a.heic"}) {
        const auto file = folder / name;
        test::writeImage(file, 30, 60, exif);
        // Contents and write time are taken after the picture is written and before it is read;
        // comparing them afterwards shows that reading leaves the file as it was.
        const std::string before = test::readFile(file);
        const auto writeTime = std::filesystem::last_write_time(file);
        const auto properties = readImageProperties(file);
        ASSERT_TRUE(properties) << name;
        EXPECT_EQ(properties->dateTimeOriginal, "2024:03:01 18:22:05") << name;
        EXPECT_EQ(properties->dateTime, "2024:03:02 09:00:00") << name;
        EXPECT_EQ(properties->make, "Apple") << name;
        EXPECT_EQ(properties->userComment, "Screenshot") << name;
        EXPECT_EQ(properties->pixelWidth, 30) << name;
        EXPECT_EQ(properties->pixelHeight, 60) << name;
        EXPECT_EQ(test::readFile(file), before) << name;
        EXPECT_EQ(std::filesystem::last_write_time(file), writeTime) << name;
    }
}

TEST(ImageProperties, NothingForWhatNoReaderOpens) {
    const test::ScratchFolder folder("orvanta-image-none");
    std::ofstream(folder / "text.jpg") << "just some text, not a picture";
    // Opening the stream and closing it at once leaves a file of zero bytes.
    std::ofstream(folder / "empty.png");
    // The header of a JPEG and nothing after it; its start marker and a cut header.
    std::ofstream(folder / "cut.jpg", std::ios::binary) << std::string("\xff\xd8\xff", 3);
    // The length is given because the header holds zero bytes, at the first of which a plain C
    // string would end.
    std::ofstream(folder / "truncated.jpg", std::ios::binary)
        << std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00", 20);
    // A movie header that keeps a movie reader busy for long.
    const std::string movieHeader(
        "\x52\x49\x46\x46\x66\x74\x79\x70\x68\x65\x69\x78\x50\x56\x50\x34\x58\x0a\x00\x00\x00\x08\x00\x00"
        "\x00\x07\x00\x00\x07\x01\x00\x00\x00\x08\x00\x00\x00\x00\x00\x57\x45\x42\x27\x50\x56\x50\x38\x58"
        "\x0a\x22\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x46\x46\x66\x74\x79\x70\x68\x65\x69\x78\x50"
        "\x56\x50\x34\x58\x0a\x00\x00\x00\x08\x00\x00\x00\x07\x00\x00\x07\x01\x00\x00\x00\x08\x00\x00\x00"
        "\x00\x00\x57\x45\x42\x27\x50\x56\x50\x38\x58\x0a\x22\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
        120);
    // The explicit view selects the overload for bytes in memory; a std::string could also be
    // turned into a path.
    EXPECT_FALSE(readImageProperties(std::string_view(movieHeader)));
    // A one-pixel bitmap: only a loader not made for files from anywhere reads it (ImageMagick's, which
    // leaked on a 301-byte file).
    const std::string bitmap(
        "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0"
        "\x04\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\0\0\xff\0",
        58);
    EXPECT_FALSE(readImageProperties(std::string_view(bitmap)));
    // The name does not decide: each of these has a picture's extension, and the contents or their
    // absence must lead to an empty result, not an exception.
    EXPECT_FALSE(readImageProperties(folder / "text.jpg"));
    EXPECT_FALSE(readImageProperties(folder / "empty.png"));
    EXPECT_FALSE(readImageProperties(folder / "cut.jpg"));
    EXPECT_FALSE(readImageProperties(folder / "truncated.jpg"));
    EXPECT_FALSE(readImageProperties(folder / "missing.jpg"));
    EXPECT_FALSE(readImageProperties(folder.path()));
}

TEST(ImageProperties, APngWhoseChunkClaimsGigabytesIsNoPicture) {
    // 186 bytes whose second chunk claims 1.7 GB: the PNG library set that aside before reading it.
    const std::filesystem::path hostile = std::filesystem::path(ORVANTA_TEST_DATA) / "chunk-claims-gigabytes.png";
    const std::string read = test::readFile(hostile);
    const std::string_view bytes = read;
    EXPECT_FALSE(platform::pngChunksFit(bytes));
    // ru_maxrss is the highest resident size the process has reached and does not fall when memory
    // is freed, so a large block that was filled and released again still shows.
    const auto peak = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss; // KiB
    };
    const long before = peak();
    EXPECT_FALSE(readImageProperties(bytes));
    // Making a thumbnail decodes the file on its own account, so it has to refuse the file as
    // well.
    EXPECT_FALSE(platform::thumbnailSize(hostile, 1600));
    EXPECT_FALSE(platform::thumbnail(hostile, 1600));
    // The limit is 256 * 1024 KiB = 256 MiB, far below the 1.7 GB that the chunk claims but with
    // room for what the libraries need themselves.
    EXPECT_LT(peak() - before, 256 * 1024);

    // A whole PNG fits, and so does one cut short in its last chunk.
    const test::ScratchFolder folder("orvanta-png-chunks");
    const auto file = folder / "picture.png";
    test::writeImage(file, 40, 20);
    const std::string written = test::readFile(file);
    const std::string_view whole = written;
    EXPECT_TRUE(platform::pngChunksFit(whole));
    EXPECT_TRUE(platform::pngChunksFit(file));
    // A PNG ends with a 12-byte IEND chunk, so leaving out 20 bytes also takes 8 from the chunk
    // before it. That chunk now claims slightly more than is there and still has to pass: the
    // check is for wild claims, not for complete files.
    EXPECT_TRUE(platform::pngChunksFit(whole.substr(0, whole.size() - 20)));
    // Bytes that are no PNG pass too, so a true result does not mean that there is a picture.
    EXPECT_TRUE(platform::pngChunksFit(std::string_view("not a picture")));
}
