/*
 * Draws known sentences into pictures, has a TextRecognizer read them, and compares text and boxes
 * with what was drawn. Boxes are fractions of the upright picture measured from its lower left,
 * while the drawing helper reports ink in pixels from the top, so the checks convert between the
 * two. An empty list means that a picture was read and held no text; an empty optional means that
 * it could not be read. Further tests cover reuse of one recognizer, its threads and its size
 * limits.
 */
#include "platform/TextRecognition.h"
#include "platform/Vips.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <vips/vips8>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <thread>

using namespace orvanta;
using namespace orvanta::platform;

namespace {

// The upper line comes first, and the tests rely on it: result i is compared with entry i.
const std::vector<test::DrawnLine> kTwoLines = {{"Meet me at the station", 30, 20},
                                                {"Bring the blue folder", 30, 110}};

// Linux keeps one directory entry per thread here, so the number of entries is the number of
// threads.
std::size_t threadsOfThisProcess() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

} // namespace

TEST(TextRecognition, LinesWithLowerLeftBoxes) {
    const test::ScratchFolder folder("orvanta-ocr-platform-lines");
    const int width = 700, height = 400;
    const auto file = folder / "two.png";
    const auto ink = test::writeTextPicture(file, width, height, kTwoLines);

    TextRecognizer recognizer;
    const auto boxes = recognizer.recognize(file);
    ASSERT_TRUE(boxes);
    // The count is asserted, not merely expected, because the loop below indexes both boxes.
    ASSERT_EQ(boxes->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& box = (*boxes)[i];
        EXPECT_EQ(box.text, kTwoLines[i].text);
        // Fractions of the picture, measured from its bottom edge; a few pixels of slack.
        EXPECT_NEAR(box.x, ink[i].x / double(width), 4.0 / width) << i;
        EXPECT_NEAR(box.width, ink[i].width / double(width), 8.0 / width) << i;
        // A box starts at its lower edge. Ink from row 20 with height 30 ends at row 50 from the
        // top, which in a picture of 400 gives 1 - 50 / 400 = 0.875. Sizes get twice the slack of
        // positions, as both edges may be off.
        EXPECT_NEAR(box.y, 1.0 - (ink[i].y + ink[i].height) / double(height), 4.0 / height) << i;
        EXPECT_NEAR(box.height, ink[i].height / double(height), 8.0 / height) << i;
    }
    // The top line sits near the top: y close to 1 - height.
    EXPECT_GT((*boxes)[0].y, (*boxes)[1].y);
}

TEST(TextRecognition, TransparentAndRotatedPicturesReadUpright) {
    const test::ScratchFolder folder("orvanta-ocr-platform-forms");
    const auto drawn = folder / "drawn.png";
    test::writeTextPicture(drawn, 700, 400, kTwoLines);
    startVips();
    using vips::VImage;
    // The file is opened by this test itself, hence the call to startVips beforehand.
    const VImage upright = VImage::new_from_file(drawn.c_str());

    // Black ink on a transparent background.
    const auto transparent = folder / "transparent.png";
    VImage inkOnly = VImage::black(700, 400).new_from_image(std::vector<double>{0, 0, 0});
    // Alpha is the inverse of the drawing: white paper, 255, becomes 0 and vanishes, and black
    // ink, 0, becomes 255. The colour bands are black everywhere, so dropping alpha would leave a
    // black picture without readable lines.
    inkOnly.bandjoin(255 - upright).cast(VIPS_FORMAT_UCHAR).write_to_file(transparent.c_str());

    // Stored turned a quarter to the left, with an orientation tag that turns it back.
    const auto rotated = folder / "rotated.jpg";
    VImage turned = upright.rot270().copy();
    // Orientation 6 asks for a quarter turn clockwise, which undoes rot270. The stored picture is
    // 400 x 700.
    turned.set("orientation", 6);
    turned.write_to_file(rotated.c_str());

    TextRecognizer recognizer;
    for (const auto& file : {transparent, rotated}) {
        const auto boxes = recognizer.recognize(file);
        ASSERT_TRUE(boxes) << file;
        ASSERT_EQ(boxes->size(), 2u) << file;
        EXPECT_EQ((*boxes)[0].text, kTwoLines[0].text) << file;
        // The first line is drawn at the top left, 30 of 700 from the side, about 0.04. A box
        // reported in the stored, turned picture would miss these limits.
        EXPECT_GT((*boxes)[0].y, 0.7) << file;
        EXPECT_LT((*boxes)[0].x, 0.1) << file;
    }
}

TEST(TextRecognition, ReplacedFileIsReadAfresh) {
    const test::ScratchFolder folder("orvanta-ocr-platform-replaced");
    const auto first = folder / "first.png";
    const auto second = folder / "second.png";
    const auto file = folder / "shot.png";
    test::writeTextPicture(first, 700, 150, {{"Meet me at the station", 30, 30}});
    test::writeTextPicture(second, 700, 150, {{"Bring the blue folder", 30, 30}});
    TextRecognizer recognizer;
    std::filesystem::copy_file(first, file);
    const auto before = recognizer.recognize(file);
    // Same path, same recognizer, new content: anything remembered under the file name would bring
    // back the first sentence.
    std::filesystem::copy_file(second, file, std::filesystem::copy_options::overwrite_existing);
    const auto after = recognizer.recognize(file);
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->size(), 1u);
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ((*before)[0].text, "Meet me at the station");
    EXPECT_EQ((*after)[0].text, "Bring the blue folder");
}

TEST(TextRecognition, RunsOnTheCallingThreadOnly) {
    const test::ScratchFolder folder("orvanta-ocr-platform-threads");
    const auto file = folder / "two.png";
    test::writeTextPicture(file, 700, 400, kTwoLines);
    startVips();
    // Decoding happens before the measurement, so that threads started by libvips for it are not
    // counted against the recognizer.
    const vips::VImage grey = vips::VImage::new_from_file(file.c_str()).extract_band(0);
    std::size_t size = 0;
    // write_to_memory hands over a buffer that the caller must release with g_free.
    std::unique_ptr<void, decltype(&g_free)> pixels(grey.write_to_memory(&size), &g_free);

    std::size_t before = 0, after = 0, lines = 0;
    // The main thread waits in join, so the plain variables are written and read without overlap.
    // The first count is taken after the recognizer is built, so it frames the recognition alone.
    std::thread([&] {
        TextRecognizer recognizer;
        before = threadsOfThisProcess();
        // One byte per pixel and no padding make the row length equal to the width, 700.
        const auto boxes =
            recognizer.recognize(static_cast<const unsigned char*>(pixels.get()), 700, 400, 700);
        lines = boxes ? boxes->size() : 0;
        after = threadsOfThisProcess();
    }).join();
    EXPECT_EQ(lines, 2u);
    // The engine's own parallel loops would have started helper threads.
    EXPECT_LE(after, before);
}

TEST(TextRecognition, BlankAndUnreadablePictures) {
    const test::ScratchFolder folder("orvanta-ocr-platform-blank");
    const auto blank = folder / "blank.png";
    test::writeTextPicture(blank, 300, 200, {});
    const auto notPicture = folder / "notes.png";
    std::ofstream(notPicture) << "not a picture";

    TextRecognizer recognizer;
    const auto none = recognizer.recognize(blank);
    // Blank paper is a success with nothing found, unlike the three failures below.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(recognizer.recognize(notPicture));
    EXPECT_FALSE(recognizer.recognize(folder / "missing.png"));
    EXPECT_FALSE(recognizer.recognize(nullptr, 10, 10, 10));
}

TEST(TextRecognition, HugePicturesAreReadSmallerAndAbsurdOnesNotAtAll) {
    const test::ScratchFolder folder("orvanta-ocr-platform-huge");
    // Wider than the engine's coordinates reach.
    const auto wide = folder / "wide.png";
    test::writeTextPicture(wide, 33000, 160, {{"Meet me at the station", 30, 40}});
    // A header that claims 60000 x 60000 grey pixels, in a few bytes.
    const auto chunk = [](const char* type, const std::string& data) {
        // A PNG chunk is length, type, data and checksum. The checksum covers type and data but
        // not the length, so body is built first. Correct checksums leave the claimed size as the
        // thing to refuse.
        std::string body = type + data;
        const auto crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        const auto be32 = [](std::uint32_t value) {
            return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                               static_cast<char>(value >> 8), static_cast<char>(value)};
        };
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(static_cast<std::uint32_t>(crc));
    };
    // Big-endian EA60 is 60000. The braces keep the leading zero bytes, which a plain string
    // literal would end at.
    const std::string side = {'\0', '\0', '\xEA', '\x60'};
    std::ofstream(folder / "absurd.png", std::ios::binary)
        << "\x89PNG\r\n\x1A\n" + chunk("IHDR", side + side + std::string{8, 0, 0, 0, 0}) +
               chunk("IDAT", std::string("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9)) + chunk("IEND", "");

    TextRecognizer recognizer;
    const auto boxes = recognizer.recognize(wide);
    ASSERT_TRUE(boxes);
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ((*boxes)[0].text, "Meet me at the station");
    // 30 of 33000 pixels is about 0.001: the fraction is the same whether or not the picture was
    // scaled down.
    EXPECT_LT((*boxes)[0].x, 0.01);
    EXPECT_FALSE(recognizer.recognize(folder / "absurd.png"));

    EXPECT_EQ(recognitionScale(1170, 2532), 1.0);
    // Here the longer side decides: 64000 * 0.5 = 32000.
    EXPECT_DOUBLE_EQ(*recognitionScale(1170, 64000), 0.5) << "a long scrolled screenshot";
    // The scale applies to both sides, so halving the area takes the square root of one half,
    // about 0.707.
    EXPECT_NEAR(*recognitionScale(8000, 10000), std::sqrt(0.5), 1e-9) << "80 megapixels to 40";
    // 3600 megapixels and a side of zero both give no scale at all.
    EXPECT_FALSE(recognitionScale(60000, 60000));
    EXPECT_FALSE(recognitionScale(0, 100));
}
