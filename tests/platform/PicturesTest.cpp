/*
 * Writes small pictures with libvips into a scratch folder, passes them through
 * platform::thumbnail, thumbnailSize, blackedOut and jpeg, and checks sizes and sampled pixels. A
 * marked corner shows which way up a result is, and sizes are chosen so that rounding and limits
 * matter. Files that cannot be read are expected to give an empty optional, and damaged ones to
 * leave standard error silent.
 */
#include "platform/Pictures.h"
#include "platform/Vips.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <vips/vips8>

// Needs the library's own header first.
#include <vips/vector.h>

#include <filesystem>
#include <fstream>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Shared ground for the tests: libvips is started before each test body, and each test object has
// a scratch folder of its own, so file names may repeat between tests.
class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override { platform::startVips(); }

    // A picture of the size, red at the top-left corner, blue elsewhere.
    static vips::VImage marked(int width, int height) {
        // The mark is a tenth of each side but at least one pixel, since a crop of size zero would
        // fail: 2400 x 1800 gets 240 x 180.
        vips::VImage blue = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                                .new_from_image(std::vector<double>{0, 0, 255});
        vips::VImage red = blue.new_from_image(std::vector<double>{255, 0, 0})
                               .crop(0, 0, std::max(1, width / 10), std::max(1, height / 10));
        return blue.insert(red, 0, 0)
            .cast(VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    }

    // The tolerance of 40 per channel leaves room for JPEG loss and for blending while scaling,
    // yet still tells red, blue, grey and white apart.
    static bool near(const unsigned char* pixel, int r, int g, int b) {
        return std::abs(pixel[0] - r) < 40 && std::abs(pixel[1] - g) < 40 && std::abs(pixel[2] - b) < 40;
    }

    test::ScratchFolder folder{"orvanta-pictures"};
};

TEST_F(PicturesTest, ThumbnailIsUprightAndAtMostTheBound) {
    // Stored landscape, shown turned by 90 degrees clockwise (EXIF orientation 6): upright it is portrait
    // and the marked corner moves to the top right.
    vips::VImage stored = marked(2400, 1800).copy();
    // Metadata is set on a copy because libvips images may share what they hold with others.
    stored.set("orientation", 6);
    const fs::path file = folder / "photo.jpg";
    stored.jpegsave(file.c_str());

    const std::optional<platform::Picture> picture = platform::thumbnail(file, 1600);
    ASSERT_TRUE(picture);
    // Upright the picture is 1800 x 2400; fitting 2400 into 1600 scales by 2/3 and gives 1200 x
    // 1600. The mark becomes 120 wide and 160 high, covering x from 1080 at the top, so (1190, 5)
    // lies inside it.
    EXPECT_EQ(picture->width(), 1200);
    EXPECT_EQ(picture->height(), 1600);
    EXPECT_TRUE(near(picture->pixel(1190, 5), 255, 0, 0));
    EXPECT_TRUE(near(picture->pixel(5, 5), 0, 0, 255));
}

// Keeps two ways to a size in step: the one read from the header and the one a decoded thumbnail
// really has. A caller that lays out by the first and draws the second depends on them agreeing to
// the pixel.
TEST_F(PicturesTest, SizeFromTheHeaderIsThatOfTheThumbnail) {
    int file = 0;
    // Orientations 5 to 8 swap width and height, 1 to 4 do not. The odd sizes leave a fraction to
    // round: 2001 * 1600 / 3001 is about 1066.8. The last case is below the bound, so it is turned
    // but not scaled.
    for (auto [width, height, orientation] : std::vector<std::tuple<int, int, int>>{{3001, 2001, 1},
                                                                                    {3001, 2001, 6},
                                                                                    {2001, 3001, 8},
                                                                                    {1601, 1599, 5},
                                                                                    {2500, 1700, 2},
                                                                                    {2500, 1700, 3},
                                                                                    {2500, 1700, 7},
                                                                                    {100, 50, 6}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " +
                     std::to_string(orientation));
        vips::VImage stored = marked(width, height).copy();
        stored.set("orientation", orientation);
        // A new name for each case keeps libvips from answering with an earlier file it may have
        // cached under the same path.
        const fs::path path = folder / ("size" + std::to_string(file++) + ".jpg");
        stored.jpegsave(path.c_str());
        const std::optional<platform::Picture> picture = platform::thumbnail(path, 1600);
        ASSERT_TRUE(picture);
        EXPECT_EQ(platform::thumbnailSize(path, 1600),
                  (platform::PixelSize{picture->width(), picture->height()}));
    }
    const fs::path heif = fs::path(ORVANTA_TEST_DATA) / "halves.heic";
    // The picture is 128 x 64, so a bound of 64 halves it.
    EXPECT_EQ(platform::thumbnailSize(heif, 64), (platform::PixelSize{64, 32}));
    const fs::path broken = folder / "broken.png";
    std::ofstream(broken) << "not a picture";
    EXPECT_FALSE(platform::thumbnailSize(broken, 1600));
}

// Run-time compiled vector code is given back without a lock by the compiler library: pictures scaled
// on several threads at once crashed the process now and then.
TEST_F(PicturesTest, ScalingCompilesNoVectorCode) {
    EXPECT_FALSE(vips_vector_isenabled());
}

TEST_F(PicturesTest, SmallPictureIsNotEnlarged) {
    const fs::path file = folder / "small.png";
    marked(100, 50).pngsave(file.c_str());
    const std::optional<platform::Picture> picture = platform::thumbnail(file, 1600);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 100);
    EXPECT_EQ(picture->height(), 50);
}

TEST_F(PicturesTest, PictureOfMorePixelsThanTheBoundIsRefusedFromItsHeader) {
    const fs::path file = folder / "large.png";
    marked(300, 200).pngsave(file.c_str());
    // 300 x 200 is exactly 60000 pixels. The bound is inclusive: 60000 decodes, 59999 refuses.
    // Both functions must draw the line at the same place.
    for (auto [bound, decodes] : {std::pair{59999, false}, std::pair{60000, true}}) {
        SCOPED_TRACE(bound);
        EXPECT_EQ(platform::thumbnail(file, 100, bound).has_value(), decodes);
        // Fitted into 100, the height is 200 / 3 = 66.7, rounded to 67.
        EXPECT_EQ(platform::thumbnailSize(file, 100, bound),
                  decodes ? std::optional(platform::PixelSize{100, 67}) : std::nullopt);
    }
}

TEST_F(PicturesTest, HeifPhotoDecodes) {
    // 128 x 64, red on the left half and blue on the right, HEVC-coded.
    const std::optional<platform::Picture> picture =
        platform::thumbnail(fs::path(ORVANTA_TEST_DATA) / "halves.heic", 64);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 64);
    EXPECT_EQ(picture->height(), 32);
    // After halving, the colours meet at x = 32; columns 8 and 56 lie in the middle of their
    // halves.
    EXPECT_TRUE(near(picture->pixel(8, 16), 255, 0, 0));
    EXPECT_TRUE(near(picture->pixel(56, 16), 0, 0, 255));
}

TEST_F(PicturesTest, TransparencyBecomesWhiteAndGreyBecomesRgb) {
    const fs::path clear = folder / "clear.png";
    // Four bands of zero are black with alpha 0. If alpha were merely dropped, the result would be
    // black, so white proves that the picture was laid over white.
    vips::VImage::black(20, 20, vips::VImage::option()->set("bands", 4))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .pngsave(clear.c_str());
    const std::optional<platform::Picture> white = platform::thumbnail(clear, 1600);
    ASSERT_TRUE(white);
    EXPECT_TRUE(near(white->pixel(10, 10), 255, 255, 255));

    // The file has a single band of value 128, while near reads three bytes per pixel.
    const fs::path grey = folder / "grey.png";
    (vips::VImage::black(20, 10) + 128).cast(VIPS_FORMAT_UCHAR).pngsave(grey.c_str());
    const std::optional<platform::Picture> rgb = platform::thumbnail(grey, 1600);
    ASSERT_TRUE(rgb);
    EXPECT_TRUE(near(rgb->pixel(3, 3), 128, 128, 128));
}

// Wrong content and a missing file end the same way, in an empty optional and not in an exception.
TEST_F(PicturesTest, UnreadableFilesGiveNoPicture) {
    const fs::path broken = folder / "broken.jpg";
    std::ofstream(broken) << "not a picture at all";
    EXPECT_FALSE(platform::thumbnail(broken, 1600));
    EXPECT_FALSE(platform::thumbnail(folder / "missing.png", 1600));
}

TEST_F(PicturesTest, DamagedPicturesSayNothingOnStandardError) {
    const fs::path whole = folder / "whole.jpg";
    marked(800, 600).gaussnoise(800, 600).cast(VIPS_FORMAT_UCHAR).jpegsave(whole.c_str());
    const std::string bytes = test::readFile(whole);
    const fs::path cut = folder / "cut.jpg";
    // Half the bytes keep the header intact, so decoding begins and breaks off inside the pixel
    // data. The text file fails earlier, when its format is looked for.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const fs::path text = folder / "text.png";
    std::ofstream(text) << "not a picture";
    // The capture starts after the files are written, so it holds just what the three calls below
    // print. It redirects the descriptor itself and so also catches what C libraries write. Their
    // results do not matter here.
    testing::internal::CaptureStderr();
    platform::thumbnail(cut, 1600);
    platform::thumbnail(text, 1600);
    platform::thumbnailSize(text, 1600);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "");
}

TEST_F(PicturesTest, BlackedOutCoversWholePixelsFromTheLowerLeft) {
    const fs::path file = folder / "white.png";
    (vips::VImage::black(100, 200, vips::VImage::option()->set("bands", 3)) + 255)
        .cast(VIPS_FORMAT_UCHAR)
        .pngsave(file.c_str());
    const std::optional<platform::Picture> picture = platform::thumbnail(file, 1600);
    ASSERT_TRUE(picture);
    // x 10.5 to 20.2, y 180.5 to 210 from the bottom: columns 10 to 20, rows 0 to 19 from the top.
    const std::optional<platform::Picture> covered =
        platform::blackedOut(*picture, {{10.5, 180.5, 9.7, 29.5}, {-50, -50, 10, 10}});
    ASSERT_TRUE(covered);
    // Rectangles are x, y, width and height. The right edge 10.5 + 9.7 = 20.2 touches column 20,
    // and the lower edge is 200 - 180.5 = 19.5 from the top, touching row 19; a pixel touched in
    // part is covered whole. The part above 200 is cut off, and the second rectangle lies outside
    // the picture. The uncovered samples are just beyond the edges: columns 9 and 21, row 20.
    for (auto [x, y, black] : std::vector<std::tuple<int, int, bool>>{
             {10, 0, true}, {20, 19, true}, {15, 10, true}, {9, 5, false}, {21, 5, false}, {15, 20, false}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(covered->pixel(x, y)[0] == 0, black);
    }
    // The original is unchanged.
    EXPECT_EQ(picture->pixel(15, 10)[0], 255);
}

TEST_F(PicturesTest, JpegHasTheQualityAndNoMetadata) {
    vips::VImage stored = marked(400, 300).copy();
    stored.set("orientation", 1);
    const fs::path file = folder / "tagged.jpg";
    stored.jpegsave(file.c_str());
    const std::optional<platform::Picture> picture = platform::thumbnail(file, 1600);
    ASSERT_TRUE(picture);
    // Quality runs from 0 to 1 here, so 0.8 is the encoder's 80.
    const std::optional<std::string> bytes = platform::jpeg(*picture, 0.8);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 4u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(bytes->substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(bytes->find("Exif"), std::string::npos);
    vips::VImage decoded = vips::VImage::new_from_buffer(bytes->data(), bytes->size(), "");
    EXPECT_EQ(decoded.width(), 400);
    EXPECT_EQ(decoded.height(), 300);
    EXPECT_EQ(decoded.bands(), 3);
    // The first luminance quantiser of the standard table (16) scaled for quality 80: 16 * 40 / 100.
    const std::size_t table = bytes->find("\xFF\xDB");
    ASSERT_NE(table, std::string::npos);
    // After the two marker bytes come two of length and one of precision and table number, so the
    // first entry is at offset 5. 16 * 40 / 100 is 6.4, stored as 6.
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[table + 5]), 6);
}

} // namespace
} // namespace orvanta
