/*
 * Checks the appendix both as layout pieces and as text read back from a finished PDF. Most tests
 * build an input, have its appendix laid out and written, and look for whole sentences in the
 * joined text. The others work on the pieces themselves, to see where the heading and a long
 * source entry land when space on a page runs out. Source numbers, redaction, file sizes and the
 * wording for each setting are covered along the way.
 */
#include "pdf/Appendix.h"

#include "ExportFixtures.h"
#include "PdfReading.h"
#include "TestSupport.h"
#include "model/Selection.h"
#include "model/Text.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using test::contains;
using test::item;
using test::utc;

// The appendix's text with its wrapped lines joined again.
std::string appendixText(ExportInput input) {
    Layout layout(std::move(input));
    test::PdfReading pdf(test::written(layout, appendix(layout)));
    // Line and page breaks both become spaces, so the expected strings below run from a heading
    // straight into its paragraph and across wrapped lines.
    return replaceAll(replaceAll(pdf.text(), "\n", " "), "\f", " ");
}

// The single message belongs to the file "chat"; tests that need a certain path set it on
// files["chat"].
ExportInput someInput() {
    ExportInput input = test::inputOf({item(ItemKind::message, utc(2024, 3, 5), "Ann", "Hi", "chat", 1)});
    input.settings.timeZoneID = "Europe/London";
    return input;
}

TEST(AppendixTest, HeadingStartsAPageAndMarksIt) {
    Layout layout(someInput());
    const auto pieces = appendix(layout);
    EXPECT_TRUE(pieces.front().breakBefore);
    EXPECT_EQ(pieces.front().marker, "appendix");
    // Also when the timeline ends high on a page.
    std::vector<Piece> all = {layout.spacer(20)};
    // The spacer takes only 20 points of page 1, so the heading would fit below it. Page 2 in the
    // marker map shows that the break is made all the same.
    test::append(all, appendix(layout));
    EXPECT_EQ(layout.pages(std::move(all)).markers.at("appendix"), 2);
}

TEST(AppendixTest, TheFiveParagraphs) {
    ExportInput input = someInput();
    input.settings.messagesPerMonth = 3;
    const std::string text = appendixText(input);
    // The sampling sentence comes from Selection itself, so this test checks that it is shown, not
    // how it is worded.
    for (const std::string& part : {
             std::string("How this file was prepared"),
             "Selection " + Selection::samplingNote(input.settings),
             std::string(
                 "Dates and times Times are shown exactly as written in each source, without time-zone "
                 "conversion. Hidden text No text was hidden."),
             std::string(
                 "Source references “Source 3, entry 12” points at the source file listed below and the "
                 "position in it: the line number in text exports, the row in spreadsheets, and the message "
                 "number in Telegram, Messenger and Instagram exports. Messenger and Instagram store times "
                 "in UTC; they are shown in Europe/London time."),
             std::string(
                 "Original files The applicant’s original files were read but never changed. Each is "
                 "listed below with its SHA-256 fingerprint, which identifies the exact file that was used. "
                 "A fingerprint does not prove who made a file or that it was not edited before."),
         }) {
        EXPECT_TRUE(contains(text, part)) << part << "\n---\n" << text;
    }
}

TEST(AppendixTest, EstimatedDatesHiddenPhrasesAndZone) {
    ExportInput input = someInput();
    // Only these three photos are marked as estimated; the message from someInput() is not, hence
    // "3 item(s)".
    for (int i = 0; i < 3; ++i) {
        Evidence photo = item(ItemKind::photo, utc(2024, 3, 6 + i), "", "", "photo" + std::to_string(i));
        photo.dateIsEstimated = true;
        input.items.push_back(photo);
    }
    input.settings.timeZoneID = "America/New_York";
    // Four phrases remain: Rosa, rosa, Rosa and Lee. Lines of white space are dropped, U+2028
    // separates phrases like a line break, and repeats are counted again.
    input.settings.hiddenText = "Rosa\n  \n\t rosa \r\nRosa\u2028Lee";
    const std::string text = appendixText(input);
    EXPECT_TRUE(contains(text,
                         "without time-zone conversion. 3 item(s) have no recorded date and use the date in "
                         "the file name or the file’s own date; they are marked “date estimated”."))
        << text;
    EXPECT_TRUE(contains(text,
                         "Hidden text 4 word(s) or phrase(s) were replaced with [REDACTED] in this file; the "
                         "original wording is not present in it. In screenshots, lines where on-device text "
                         "recognition found them are covered in black in the image itself; recognition can "
                         "miss text. Photos, videos and documents are shown as they are."));
    // The underscore of the zone's identifier is shown as a space.
    EXPECT_TRUE(contains(text, "they are shown in America/New York time."));

    // Phrases made of white space alone count as none, so the paragraph says that nothing was
    // hidden.
    input.settings.hiddenText = "\n \n\t";
    input.settings.timeZoneID = "";
    const std::string blank = appendixText(input);
    EXPECT_TRUE(contains(blank, "Hidden text No text was hidden."));
    // "shown in " and " time." meet; the PDF's text shows the two spaces as one.
    EXPECT_TRUE(contains(blank, "they are shown in time.")) << blank;
}

TEST(AppendixTest, SourceFilesInNumberOrderWithFingerprintsAndSizes) {
    ExportInput input;
    Evidence message = item(ItemKind::message, utc(2024, 3, 5), "Ann", "Hi", "c", 1);
    message.attachmentID = "i";
    // Numbers follow first use: the chat is 1, the image attached to its first message 2 and the
    // mailbox 3. The later message from the same chat takes no new number.
    input.items = {message, item(ItemKind::email, utc(2024, 3, 6), "Bo", "x", "m", 1),
                   item(ItemKind::message, utc(2024, 3, 7), "Ann", "Hi", "c", 2)};
    const std::string chatPrint(64, 'c');
    const std::string imagePrint = std::string(63, 'e') + "f";
    // Sizes use decimal units: 845000 bytes are 845 KB, where steps of 1024 would give 825, and
    // 1234567 bytes become 1.2 MB. The file "unused" belongs to no item and must not be listed.
    input.files["c"] = {"Chats/Rosa and Ann.txt", chatPrint, 845000};
    input.files["i"] = {"Chats/IMG_0001.jpg", imagePrint, 1234567};
    input.files["m"] = {"Mail/inbox.mbox", std::string(64, 'd'), 12};
    input.files["unused"] = {"Other/unused.txt", std::string(64, '0'), 1};
    input.settings.hiddenText = "rosa";
    const std::string text = appendixText(input);
    const std::size_t one =
        text.find("Source 1 · Chats/[REDACTED] and Ann.txt SHA-256 " + chatPrint + " · 845 KB");
    const std::size_t two = text.find("Source 2 · Chats/IMG_0001.jpg SHA-256 " + imagePrint + " · 1.2 MB");
    const std::size_t three =
        text.find("Source 3 · Mail/inbox.mbox SHA-256 " + std::string(64, 'd') + " · 12 bytes");
    // These checks must come before the comparisons: npos is larger than any position, so a
    // missing last entry would otherwise pass as being in order.
    ASSERT_NE(one, std::string::npos) << text;
    ASSERT_NE(two, std::string::npos) << text;
    ASSERT_NE(three, std::string::npos) << text;
    EXPECT_LT(text.find("Source files"), one);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_FALSE(contains(text, "unused"));
    EXPECT_FALSE(contains(lowercased(text), "rosa"));
}

TEST(AppendixTest, APathKeepsItsNamesInOrder) {
    // A folder or an archive named in Arabic before a file whose name starts with digits.
    for (const std::string separator : {"/", " › "}) {
        // Under the Unicode bidirectional rules, digits after Arabic letters are drawn as part of
        // the right-to-left run, which would place the start of the file name on the wrong side of
        // the folder. The Arabic word itself is not compared, only the text on both sides of it.
        ExportInput input = someInput();
        input.files["chat"].path =
            "Chats/WhatsApp Chat with نور" + separator + "00000012-PHOTO-2024-03-05.jpg";
        const std::string text = appendixText(input);
        EXPECT_TRUE(contains(text, "Source 1 · Chats/WhatsApp Chat with ")) << text;
        EXPECT_TRUE(contains(text, separator + "00000012-PHOTO-2024-03-05.jpg SHA-256 ")) << text;
    }
}

TEST(AppendixTest, AnEntryNearAPageFootMovesWhole) {
    ExportInput input = someInput();
    std::string path = "Photos";
    // Twelve long folder names make the path wrap over several lines.
    for (int i = 0; i < 12; ++i) {
        path += "/Trip to the coast with the family, part " + std::to_string(i);
    }
    input.files["chat"].path = path + "/IMG_2044.jpg";
    Layout layout(input);
    const std::vector<Piece> all = appendix(layout);
    // The entry is the last pieces: its source lines, then its fingerprint line.
    const std::size_t lines =
        layout
            .lines("Source 1 · " + Layout::isolated(input.files["chat"].path), 9.5, layout.columnWidth(),
                   Layout::ink, true, false, Layout::Direction::leftToRight)
            .size();
    ASSERT_GE(lines, 3u);
    // One piece for each source line, plus one for the fingerprint.
    std::vector<Piece> entry(all.end() - static_cast<std::ptrdiff_t>(lines + 1), all.end());
    double sourceLines = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        sourceLines += entry[i].height;
    }
    // Room at the foot of the first page for the source lines but not for the fingerprint.
    const double band = layout.height - Layout::bottomMargin - Layout::contentTop;
    // The spacer leaves the height of the source lines plus 1 point. Kept together, the entry has
    // to move as a whole; if it could split, its path would stay on the first page.
    std::vector<Piece> pieces{layout.spacer(band - sourceLines - 1)};
    test::append(pieces, std::move(entry));
    test::PdfReading pdf(test::written(layout, std::move(pieces)));
    // An assertion, because the second page is read below.
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_FALSE(contains(pdf.pageText(0), "Photos")) << pdf.pageText(0);
    const std::string second = replaceAll(pdf.pageText(1), "\n", " ");
    EXPECT_TRUE(contains(second, "Source 1 · Photos/Trip to the coast")) << second;
    EXPECT_TRUE(contains(second, "/IMG_2044.jpg SHA-256 ")) << second;
}

} // namespace
} // namespace orvanta
