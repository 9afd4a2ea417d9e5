/*
 * Writes the example folder to disk and compares it with what the scanner, the image reader and
 * the video reader make of it. The first test follows the files through the scan to the selection,
 * the others look at drawn pixels, at the choice between shipped images and placeholders, and at
 * writing the folder a second time. The helpers find sources and items in a scan, compare colours
 * and take snapshots of folders. The environment variable for the image folder decides what is
 * written, so it has to be set before DemoFolder::make() runs.
 */
#include "app/DemoFolder.h"

#include "TestMedia.h"
#include "TestSupport.h"
#include "model/Selection.h"
#include "model/Redaction.h"
#include "platform/ImageProperties.h"
#include "platform/Pictures.h"
#include "platform/VideoFile.h"
#include "scanning/Scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

// No shipped images: the test program has no "Example" folder beside it.
struct NoImages {
    // A test that uses this declares it before it makes the folder, since the variable has to stay
    // as set while the images are looked up.
    test::EnvironmentScope folder{"OV_EXAMPLE_DIR", std::nullopt};
};

// The reference points into the scan, so the scan must outlive it and its sources must not change
// meanwhile. A missing kind throws with its name, which fails the test with a clear message
// instead of reading past the end.
const Source& sourceOf(const ScanResult& scan, SourceKind kind) {
    const auto found = std::find_if(scan.sources.begin(), scan.sources.end(),
                                    [kind](const Source& source) { return source.kind == kind; });
    if (found == scan.sources.end()) {
        throw std::runtime_error("no source of kind " + std::string(toText(kind)));
    }
    return *found;
}

// Finds the item of the given kind at a position counted among items of that kind only.
const Evidence& itemOf(const Source& source, ItemKind kind, std::size_t index = 0) {
    for (const Evidence& item : source.items) {
        // The index is counted down only when the kind matches, as && skips its right side
        // otherwise. With index 1 the first match compares 1 with 0 and goes on, and the second
        // compares 0 and is returned.
        if (item.kind == kind && index-- == 0) {
            return item;
        }
    }
    throw std::runtime_error("no such item in " + source.name);
}

// Red, green and blue of the pixel at (x, y) from the top-left corner.
std::array<int, 3> pixelAt(const platform::Picture& picture, int x, int y) {
    const unsigned char* pixel = picture.pixel(x, y);
    return {pixel[0], pixel[1], pixel[2]};
}

// Turns components from 0 to 1 into bytes by rounding to the nearest: 0.97 becomes 247.35 and so
// 247.
std::array<int, 3> bytesOf(double red, double green, double blue) {
    return {static_cast<int>(std::lround(red * 255)), static_cast<int>(std::lround(green * 255)),
            static_cast<int>(std::lround(blue * 255))};
}

// Compares each component on its own. The default tolerance of 4 levels allows for rounding and
// lossy JPEG compression; callers that look at movie frames pass 6 or 8.
void expectNear(const std::array<int, 3>& actual, const std::array<int, 3>& expected, const std::string& what,
                int tolerance = 4) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", component " << i;
    }
}

// Every regular file below the folder with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Names are relative to the folder, so snapshots from two runs can be compared. The
            // map keeps them sorted, which makes the order in which the disk lists them
            // irrelevant. A link to a file counts as a file here, with the bytes of its target.
            files[fs::relative(entry.path(), folder).string()] = test::readFile(entry.path());
        }
    }
    return files;
}

// Gives nothing when the movie cannot be opened or has no frame at that time. The frame takes the
// way through a file because thumbnail() reads from a path; the caller chooses the path, and an
// earlier frame there is overwritten.
std::optional<platform::Picture> movieFrame(const fs::path& movie, double seconds, const fs::path& png) {
    auto video = platform::VideoFile::open(movie);
    const auto frame = video ? video->framePng(seconds, 640) : std::nullopt;
    if (!frame) {
        return std::nullopt;
    }
    std::ofstream(png, std::ios::binary) << *frame;
    return platform::thumbnail(png, 640);
}

} // namespace

TEST(DemoFolder, TheScanReadsEveryFileAsTheExampleMeansIt) {
    const NoImages noImages;
    // The zone is fixed because the expected times are local ones. Under the zone of the machine
    // the test would pass in some places and fail in others.
    const test::ZoneScope zone("America/New_York");
    const test::ScratchFolder scratch("orvanta-example");
    const fs::path folder = scratch / "Orvanta Example";
    DemoFolder::make(folder);
    const Settings settings = DemoFolder::settings();
    const ScanResult scan = Scanner::scan(folder, settings.dateOrder, settings.timeZoneID, true);

    std::vector<std::string> summary;
    for (const Source& source : scan.sources) {
        summary.push_back(std::string(toText(source.kind)) + " | " + source.name + " | " + source.detail);
    }
    // The expected list fixes the order of the sources as well as their names, counts and months.
    // Its counts add up to the 30 items checked at the end: 13 + 3 + 4 + 3 + 3 and one each for
    // the screenshot, video, document and email, with calls counted as items.
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "whatsapp | Tess | WhatsApp · 13 messages · Jan 2025 – Apr 2025",
                           "line | Tess Kato | LINE · 2 messages · 1 call · Jun 2025",
                           "telegram | Tess Kato | Telegram · 3 messages · 1 call · May 2025",
                           "messenger | Tess Kato | Messenger · 2 messages · 1 call · Jun 2025",
                           "photos | Photos | 3 photos · Feb 2025 – Apr 2025",
                           "screenshots | Screenshots | 1 screenshot · Jun 2025",
                           "videos | Videos | 1 video · Jul 2025",
                           "documents | Documents | 1 document · Apr 2025",
                           "emails | Emails | 1 email · Jun 2025",
                       }));
    EXPECT_EQ(scan.skipped, (std::vector<SkippedFile>{{"todo.txt", "Text file that is not a chat export."}}));

    const Source& whatsapp = sourceOf(scan, SourceKind::whatsapp);
    EXPECT_TRUE(whatsapp.notes.empty()) << "days above 12 decide the date order";
    // The items are addressed by position, so adding or moving a message in the example shifts the
    // numbers used here and below.
    EXPECT_EQ(whatsapp.items[2].imageURL, folder / "WhatsApp Chat with Tess/00000003-PHOTO-2025-01-05-09-04-00.jpg");
    EXPECT_EQ(whatsapp.items[6].text, "I'll meet you at the station.\nBring the blue scarf, it's cold here.");
    EXPECT_EQ(whatsapp.items[12].date, test::utc(2025, 4, 2, 19, 5));

    const Source& telegram = sourceOf(scan, SourceKind::telegram);
    EXPECT_EQ(telegram.items[1].text, "So jealous. Send photos");
    EXPECT_EQ(telegram.items[2].imageURL, folder / "Telegram Export/photos/photo_1@03-05-2025_20-07-00.jpg");
    // Durations are in seconds: 25 minutes and 20 seconds are 1520.
    EXPECT_EQ(itemOf(telegram, ItemKind::call).duration, 25 * 60 + 20);

    const Source& messenger = sourceOf(scan, SourceKind::messenger);
    EXPECT_EQ(messenger.items[0].text, "Found the café from our first date ❤");
    // Dates hold the local clock time as if it were UTC. New York is four hours behind in June, so
    // 15:00 UTC is expected as 11:00.
    EXPECT_EQ(messenger.items[0].date, test::utc(2025, 6, 4, 11)) << "15:00 UTC in New York";
    EXPECT_TRUE(messenger.items[1].imageURL);
    EXPECT_EQ(itemOf(messenger, ItemKind::call).duration, 14 * 60);

    const Source& line = sourceOf(scan, SourceKind::line);
    // The line break belongs to the message: its second line must be joined to the first and not
    // be taken for a message of its own.
    EXPECT_EQ(line.items[1].text, "See you at gate 3.\nI'll bring coffee.");
    EXPECT_EQ(itemOf(line, ItemKind::call).duration, 45 * 60 + 10);

    const Evidence& email = sourceOf(scan, SourceKind::emails).items.at(0);
    EXPECT_EQ(email.date, test::utc(2025, 6, 20, 14, 2, 11));
    EXPECT_NE(email.heading.find("\nSubject: Booking confirmed – 2 guests"), std::string::npos) << email.heading;
    EXPECT_NE(email.text.find("for 4–6 July 2025"), std::string::npos) << email.text;
    const std::string emailBytes = test::readFile(folder / "Hotel booking.eml");
    // Lines of a mail end in CR LF, so both characters must occur equally often. A bare line feed
    // slipping into the text would upset the balance.
    EXPECT_EQ(std::count(emailBytes.begin(), emailBytes.end(), '\n'),
              std::count(emailBytes.begin(), emailBytes.end(), '\r'));

    const Source& photos = sourceOf(scan, SourceKind::photos);
    std::vector<std::pair<Date, bool>> photoDates;
    for (const Evidence& photo : photos.items) {
        photoDates.emplace_back(photo.date, photo.dateIsEstimated);
    }
    // The third date agrees with the file name IMG_20250412_160000.jpg and is marked as estimated,
    // while the first two count as exact.
    EXPECT_EQ(photoDates, (std::vector<std::pair<Date, bool>>{{test::utc(2025, 2, 21, 19, 30), false},
                                                               {test::utc(2025, 4, 5, 19, 5), false},
                                                               {test::utc(2025, 4, 12, 16), true}}));

    const Evidence& screenshot = sourceOf(scan, SourceKind::screenshots).items.at(0);
    EXPECT_EQ(screenshot.date, test::utc(2025, 6, 2, 21, 14));
    EXPECT_FALSE(screenshot.dateIsEstimated);
    EXPECT_TRUE(std::any_of(screenshot.textBoxes.begin(), screenshot.textBoxes.end(),
                            [&](const TextBox& box) { return box.text.find(settings.hiddenText) != std::string::npos; }))
        << "the phone number is read, so the preview masks it:\n"
        << screenshot.text;

    const Evidence& video = sourceOf(scan, SourceKind::videos).items.at(0);
    EXPECT_EQ(video.date, test::utc(2025, 7, 5, 16, 20));
    EXPECT_FALSE(video.dateIsEstimated);
    // A missing duration becomes 0 and fails the comparison, so the optional needs no check of its
    // own.
    EXPECT_NEAR(video.duration.value_or(0), 2.0, 0.01);
    EXPECT_TRUE(video.imageURL && fs::exists(*video.imageURL)) << "its preview frame";

    const Evidence& document = sourceOf(scan, SourceKind::documents).items.at(0);
    EXPECT_EQ(document.sender, "Travel");
    // Only the day is fixed, so any time from the start of 2 April up to, but not including, 3
    // April is accepted.
    EXPECT_GE(document.date, test::utc(2025, 4, 2)) << "the day printed on it";
    EXPECT_LT(document.date, test::utc(2025, 4, 3));

    // Every item is proposed, and the phone number in the chat is hidden.
    std::size_t items = 0;
    for (const Source& source : scan.sources) {
        items += source.items.size();
    }
    EXPECT_EQ(items, 30u);
    // Comparing with the number of items found shows that the example's own settings leave none of
    // them out.
    EXPECT_EQ(Selection::selected(scan, settings).size(), items);
    EXPECT_EQ(Importer::redact(whatsapp.items[9].text, settings.hiddenText),
              "My mum asked when you're visiting again. Call me on [REDACTED] after work.");
}

TEST(DemoFolder, TheScreenshotIsDrawnAsAPhoneShowsTheChat) {
    const test::ScratchFolder scratch("orvanta-screenshot");
    const fs::path file = scratch / "IMG_0999.png";
    // The flag of each line tells the side: false gives a grey bubble on the left, true a blue one
    // on the right. The first text is deliberately too long for a single line, which the last
    // check of this test relies on.
    DemoFolder::screenshot(file, "Tess Kato",
                           {{false, "Home. The flat feels empty without you, and it is far too quiet here"},
                            {true, "Soon ❤️"}});

    const auto properties = platform::readImageProperties(file);
    ASSERT_TRUE(properties);
    // The date is fixed in the picture itself, so the screenshot falls on the same minute in every
    // run.
    EXPECT_EQ(properties->dateTimeOriginal, "2025:06:02 21:14:00");
    EXPECT_EQ(properties->userComment, "Screenshot");
    EXPECT_FALSE(properties->make);
    EXPECT_EQ(properties->pixelWidth, 1170);
    EXPECT_EQ(properties->pixelHeight, 2532);
    // The standard chunk, once, before the pixels.
    const std::string bytes = test::readFile(file);
    // The first and the last place being equal means there is one chunk at most. Were there none,
    // both searches would give npos and still agree, but the next line would fail, as npos is not
    // below any position.
    EXPECT_EQ(bytes.find("eXIf"), bytes.rfind("eXIf"));
    EXPECT_LT(bytes.find("eXIf"), bytes.find("IDAT"));

    // The limit equals the picture's own height, so nothing is scaled and the coordinates below
    // are exact pixels.
    const auto picture = platform::thumbnail(file, 2532);
    ASSERT_TRUE(picture);
    // Rows counted from the top: 2532 - y.
    expectNear(pixelAt(*picture, 20, 20), {255, 255, 255}, "white above the header");
    // Heights are written as measured from the bottom edge, so 2200 is row 332 from the top. The
    // same holds for the rows below.
    expectNear(pixelAt(*picture, 20, 2532 - 2200), bytesOf(0.97, 0.97, 0.97), "header band");
    expectNear(pixelAt(*picture, 585, 2532 - 2300), bytesOf(0.72, 0.72, 0.72), "avatar above its initials");
    // The two bubbles are probed close to their own edge of the 1170 pixel width, at 60 on the
    // left and at 1110 on the right, so swapped sides would be noticed.
    expectNear(pixelAt(*picture, 60, 2532 - 1836), bytesOf(0.91, 0.91, 0.91), "received bubble");
    expectNear(pixelAt(*picture, 1110, 2532 - 1698), bytesOf(0.04, 0.52, 1.0), "sent bubble");
    expectNear(pixelAt(*picture, 20, 2532 - 150), bytesOf(0.97, 0.97, 0.97), "bottom bar");
    // A line too long for the widest bubble stays inside it.
    int ink = 0;
    for (int y = 2532 - 1892; y < 2532 - 1780; ++y) {
        for (int x = 955; x < 1170; ++x) {
            // Counts whatever is darker than the white background. The limit of 240 lies above the
            // bubble's grey of 232, so a bubble that is too wide is caught just like text running
            // out of it. The area covers rows 640 to 751 right of column 955.
            ink += pixelAt(*picture, x, y)[0] < 240;
        }
    }
    EXPECT_EQ(ink, 0);
}

TEST(DemoFolder, PlaceholdersStandInForMissingImagesAndShippedOnesAreUsed) {
    const test::ScratchFolder scratch("orvanta-images");
    const fs::path images = scratch / "images";
    fs::create_directories(images);
    // One shipped photo and the video's image, grey pictures of their own sizes.
    test::writeImage(images / "landing.jpg", 300, 200);
    // Both pictures differ in size from the 1200 by 900 placeholders, so the width alone tells
    // which of the two was used.
    test::writeImage(images / "beach-day.jpg", 400, 300);

    struct Placeholder {
        const char* file;
        std::array<double, 3> colour;
    };
    // Six pictures with a colour each. Only the first has a shipped counterpart here, so the other
    // five must remain placeholders even in the run with images.
    const std::vector<Placeholder> placeholders = {
        {"WhatsApp Chat with Tess/00000003-PHOTO-2025-01-05-09-04-00.jpg", {0.36, 0.55, 0.80}},
        {"Photos/IMG_0412.jpg", {0.85, 0.55, 0.35}},
        {"Photos/IMG_0588.jpg", {0.40, 0.70, 0.50}},
        {"Photos/IMG_20250412_160000.jpg", {0.70, 0.45, 0.70}},
        {"Telegram Export/photos/photo_1@03-05-2025_20-07-00.jpg", {0.95, 0.75, 0.30}},
        {"facebook-jamie/your_facebook_activity/messages/inbox/tesskato_10001/photos/101.jpg", {0.55, 0.40, 0.30}},
    };
    struct Case {
        const char* what;
        std::optional<std::string> exampleDir;
        bool shipped;
    };
    // The first three runs lack the images for different reasons and must look the same. The last
    // one has only two of them, which shows that each image is looked up on its own. All four
    // write to the same folder, so a run also has to replace the pictures of the one before.
    for (const Case& run : {Case{"no folder named", std::nullopt, false},
                            Case{"a folder that does not exist", (scratch / "missing").string(), false},
                            Case{"a folder without the images", scratch.path().string(), false},
                            Case{"a folder with two of them", images.string(), true}}) {
        // Declared inside the loop, so that each run has its own value in place before make()
        // reads it.
        const test::EnvironmentScope exampleDir("OV_EXAMPLE_DIR", run.exampleDir);
        const fs::path folder = scratch / "Orvanta Example";
        DemoFolder::make(folder);
        for (const Placeholder& expected : placeholders) {
            // The limit of 2000 is above the size of each expected picture, so the widths checked
            // below are those of the files themselves.
            const auto picture = platform::thumbnail(folder / expected.file, 2000);
            ASSERT_TRUE(picture) << run.what << ": " << expected.file;
            if (run.shipped && std::string_view(expected.file).starts_with("WhatsApp")) {
                EXPECT_EQ(picture->width(), 300) << run.what;
                expectNear(pixelAt(*picture, 150, 100), {128, 128, 128}, run.what);
                continue;
            }
            const std::string what = std::string(run.what) + ": " + expected.file;
            ASSERT_EQ(picture->width(), 1200) << what;
            ASSERT_EQ(picture->height(), 900) << what;
            const auto [red, green, blue] = expected.colour;
            // White laid over the colour at 35 percent: a component of 0.36 becomes 0.35 + 0.65 *
            // 0.36 = 0.584, byte 149 instead of 92.
            const auto veiled = [](double component) { return 0.35 + 0.65 * component; };
            expectNear(pixelAt(*picture, 600, 100), bytesOf(red, green, blue), what);
            expectNear(pixelAt(*picture, 440, 900 - 370), bytesOf(veiled(red), veiled(green), veiled(blue)),
                       what + ", left circle");
            // The plain colour has to show between the circles, which tells two separate shapes
            // from one wide one.
            expectNear(pixelAt(*picture, 600, 900 - 370), bytesOf(red, green, blue), what + ", between circles");
            expectNear(pixelAt(*picture, 20, 900 - 100), bytesOf(veiled(red), veiled(green), veiled(blue)),
                       what + ", band");
        }
        // The movie shows the sun over the sky, or the image.
        const auto frame = movieFrame(folder / "Beach day.mov", 1.0, scratch / "frame.png");
        ASSERT_TRUE(frame) << run.what;
        if (run.shipped) {
            expectNear(pixelAt(*frame, 320, 20), {128, 128, 128}, std::string(run.what) + ": image", 6);
        } else {
            // The frame is 640 by 360, so row 20 lies in the sky and row 340 in the sand. The
            // sun's height is measured from the bottom: 360 - 250 is row 110.
            expectNear(pixelAt(*frame, 20, 20), bytesOf(0.30, 0.60, 0.85), std::string(run.what) + ": sky", 6);
            expectNear(pixelAt(*frame, 20, 340), bytesOf(0.95, 0.85, 0.60), std::string(run.what) + ": sand", 6);
            expectNear(pixelAt(*frame, 310, 360 - 250), {242, 245, 250}, std::string(run.what) + ": sun at 1 s", 8);
        }
    }
}

TEST(DemoFolder, RunningAgainReplacesTheFolderWithoutFollowingLinks) {
    const NoImages noImages;
    const test::ScratchFolder scratch("orvanta-again");
    const fs::path folder = scratch / "Orvanta Example";
    // This file lies outside the example and stands for the user's own data. The last line of the
    // test checks that it is unchanged and still alone.
    scratch.write("outside/kept.txt", "kept");
    // A link where the folder goes, and later links and strays inside it.
    fs::create_directory_symlink(scratch / "outside", folder);
    // The link itself has to give way to a real folder. If it were followed, the example would be
    // written into the folder it points to.
    DemoFolder::make(folder);
    EXPECT_FALSE(fs::is_symlink(folder));
    const auto first = filesBelow(folder);
    EXPECT_EQ(first.size(), 15u);

    scratch.write("Orvanta Example/stale.txt", "from an older run");
    fs::create_directory_symlink(scratch / "outside", folder / "Photos" / "linked");
    fs::remove(folder / "todo.txt");
    // A link under the name of a file that make() writes: opening it for writing would put the
    // example's text into kept.txt.
    fs::create_symlink(scratch / "outside/kept.txt", folder / "todo.txt");
    DemoFolder::make(folder);
    const auto second = filesBelow(folder);
    std::vector<std::string> firstNames;
    std::vector<std::string> secondNames;
    for (const auto& [name, bytes] : first) {
        firstNames.push_back(name);
        if (name != "Flight booking April.pdf") { // it carries the moment it was made
            // A name missing from the second run is compared as empty text, which reports a
            // failure with the name, where at() alone would throw and end the test.
            EXPECT_EQ(second.count(name) ? second.at(name) : "", bytes) << name;
        }
    }
    for (const auto& [name, bytes] : second) {
        secondNames.push_back(name);
    }
    // Equal lists mean that stale.txt is gone and that the removed files are back under their
    // names.
    EXPECT_EQ(secondNames, firstNames);
    // Comparing the whole map covers both dangers at once: changed contents of the file, and new
    // files written beside it.
    EXPECT_EQ(filesBelow(scratch / "outside"), (std::map<std::string, std::string>{{"kept.txt", "kept"}}));
}

TEST(DemoFolder, AFolderThatCannotBeMadeIsAnError) {
    const NoImages noImages;
    const test::ScratchFolder scratch("orvanta-unwritable");
    // An empty file takes the place of the parent folder, so no folder can be made below it,
    // whoever runs the test. The exception has to reach the caller, which needs it to tell the
    // user.
    scratch.write("file", "");
    EXPECT_THROW(DemoFolder::make(scratch / "file" / "Orvanta Example"), fs::filesystem_error);
}
