/*
 * Renders single items of evidence to pieces and checks both the pieces' heights and the text of
 * the PDF written from them. Each test builds an Export from an input, asks its ItemRendering for
 * pieces, and passes these through the same Layout to be paged, written and read back. Heights are
 * compared with ruleHeight, which measures the text separately, plus the padding the item adds.
 * Source numbers come from the items given to the input, not from the item rendered, so an input
 * without items yields "Source 0".
 */
#include "pdf/ItemRendering.h"

#include "ExportFixtures.h"
#include "PdfReading.h"
#include "TestSupport.h"
#include "model/Text.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using test::contains;
using test::item;
using test::utc;

// The text of the item's pieces on a page.
std::string renderedText(test::Export& exported, const Evidence& evidence) {
    // The pieces go through pagination and the full writer, so the result also holds the page's
    // footer; searches must use words that the footer lacks.
    test::PdfReading pdf(test::written(exported.layout, exported.items.pieces(evidence)));
    return pdf.text();
}

// Rendered as "3:07 PM", the time that the expected meta lines below carry.
const Date kAfternoon = utc(2024, 3, 5, 15, 7);

TEST(ItemRenderingTest, SystemLineIsACentredItalicParagraphOnly) {
    test::Export exported(test::inputOf({}));
    Layout& layout = exported.layout;
    // The empty sender is what makes this message a system line.
    const Evidence line = item(ItemKind::message, kAfternoon, "", "Ann added Bo");
    const auto pieces = exported.items.pieces(line);
    ASSERT_EQ(pieces.size(), 1u);
    // One 8.5 point italic line across the 495 point column, with 8 points of space added; no meta
    // line stands before it, hence the single piece.
    EXPECT_EQ(pieces[0].height, test::ruleHeight("Ann added Bo", 8.5, 495, false, true) + 8);
    EXPECT_FALSE(pieces[0].keepWithNext);
    test::PdfReading pdf(test::written(layout, pieces));
    EXPECT_FALSE(contains(pdf.text(), "Source"));
    const auto found = pdf.find(0, "Ann added Bo");
    ASSERT_EQ(found.size(), 1u);
    // The middle of the text must fall on the middle of the page, 297.5 on A4, within 1.5 points
    // for the side bearings of the glyphs.
    EXPECT_NEAR((found[0].left + found[0].right) / 2, layout.width / 2, 1.5);
}

TEST(ItemRenderingTest, OwnMessagesStandOnTheRight) {
    struct Case {
        std::string owner;
        std::string sender;
        bool mine;
    };
    // The owner's name is compared exactly, so "robin" is not "Robin", and an empty owner name
    // makes no message the applicant's own.
    for (const Case& c :
         std::vector<Case>{{"Robin", "Robin", true}, {"Robin", "robin", false}, {"", "Robin", false}}) {
        SCOPED_TRACE(c.sender + " / " + c.owner);
        ExportInput input = test::inputOf({});
        // Set before the Export is built, because it takes the input by value and later changes
        // would not reach it.
        input.settings.ownerName = c.owner;
        test::Export exported(input);
        Layout& layout = exported.layout;
        const Evidence message = item(ItemKind::message, kAfternoon, c.sender, "See you soon", "chat", 7);
        test::PdfReading pdf(test::written(layout, exported.items.pieces(message)));
        const auto bubble = pdf.find(0, "See you soon");
        // No source is numbered in an empty input, so the reference reads 0 while the entry is
        // still the item's position.
        const auto meta = pdf.find(0, "3:07 PM · Source 0, entry 7");
        ASSERT_EQ(bubble.size(), 1u);
        ASSERT_EQ(meta.size(), 1u);
        if (c.mine) {
            // The text ends 8 points inside the bubble, whose edge is on the 50 point margin: 595
            // - 50 - 8 = 537. The meta line has no such padding and ends at 545.
            EXPECT_NEAR(bubble[0].right, layout.width - 50 - 8, 1.5);
            EXPECT_NEAR(meta[0].right, layout.width - 50, 1.5);
        } else {
            EXPECT_NEAR(bubble[0].left, 50 + 8, 1.5);
            EXPECT_LT(meta[0].left, 100);
        }
        // The bubble's fill: outgoing blue for the applicant's own, gray for others.
        cairo_surface_t* page = pdf.image(0, 2);
        // Four points beyond the text is still within the 8 points of padding, so the sample hits
        // the fill and not a glyph or the paper.
        const double x = c.mine ? bubble[0].right + 4 : bubble[0].left - 4;
        const unsigned char* row =
            cairo_image_surface_get_data(page) +
            static_cast<int>(2 * (bubble[0].top + 4)) * cairo_image_surface_get_stride(page);
        // The page is drawn at 2 pixels per point, hence the doubled coordinates. A pixel takes 4
        // bytes, and read as one 32-bit number it holds red in bits 16 to 23 and blue in the
        // lowest 8.
        const auto pixel = *reinterpret_cast<const std::uint32_t*>(row + 4 * static_cast<int>(2 * x));
        const int red = (pixel >> 16) & 0xFF;
        const int blue = pixel & 0xFF;
        // A gray has nearly equal channels, so a lead of more than 20 for blue tells the two fills
        // apart without fixing either colour.
        EXPECT_EQ(blue > red + 20, c.mine) << red << " " << blue;
        cairo_surface_destroy(page);
    }
}

TEST(ItemRenderingTest, MessagePiecesAndSpacing) {
    // The input's item shares the file "chat" with those rendered below, which gives them all
    // source number 1.
    test::Export exported(test::inputOf({item(ItemKind::message, kAfternoon, "Ann", "x", "chat")}));
    // An empty message without a picture is its meta line alone, 6 points taller.
    const Evidence empty = item(ItemKind::message, kAfternoon, "Ann", "", "chat", 3);
    const auto alone = exported.items.pieces(empty);
    ASSERT_EQ(alone.size(), 1u);
    // The meta line is 3 points taller than its text.
    EXPECT_EQ(alone[0].height, test::ruleHeight("Ann · 3:07 PM · Source 1, entry 3", 8.5, 495) + 3 + 6);
    // The meta line keeps its flag even with no bubble after it, so it stays with whatever piece
    // the document places next.
    EXPECT_TRUE(alone[0].keepWithNext);

    // An attached picture that cannot be shown leaves its marker in the bubble.
    Evidence attached = item(ItemKind::message, kAfternoon, "Ann", "<attached: IMG_1.jpg>", "chat", 4);
    // The path leads to no picture, and the attachment's name matches the one in the marker; with
    // a picture that loads, this case would not be tested.
    attached.imageURL = "/nonexistent/IMG_1.jpg";
    attached.attachmentName = "IMG_1.jpg";
    const std::string text = renderedText(exported, attached);
    EXPECT_TRUE(contains(text, "<attached: IMG_1.jpg>")) << text;
    EXPECT_TRUE(contains(text, "Ann · 3:07 PM · Source 1, entry 4"));

    const auto pieces =
        exported.items.pieces(item(ItemKind::message, kAfternoon, "Ann", "one line", "chat", 5));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces[0].keepWithNext);
    // A bubble of one line: 5 points above and below it.
    EXPECT_EQ(pieces[1].height, test::ruleHeight("one line", 10.5, 0.68 * 495) + 10 + 6);
}

TEST(ItemRenderingTest, CallTexts) {
    test::Export exported(test::inputOf({item(ItemKind::call, kAfternoon, "", "Call", "chat")}));
    const std::string bare = renderedText(exported, item(ItemKind::call, kAfternoon, "", "Call", "chat", 9));
    EXPECT_TRUE(contains(bare, "3:07 PM · Source 1, entry 9"));
    // The line break right after the word shows that neither a sender nor a duration was added.
    EXPECT_TRUE(contains(bare, "Call\n")) << bare;
    EXPECT_FALSE(contains(bare, "from"));

    Evidence full = item(ItemKind::call, kAfternoon, "Bo", "Missed call", "chat", 10);
    // 125 seconds are two full minutes and 5 seconds over.
    full.duration = 125;
    const std::string text = renderedText(exported, full);
    EXPECT_TRUE(contains(text, "Missed call from Bo · 2 min 5 s")) << text;
    const auto pieces = exported.items.pieces(full);
    // The telephone sign is measured with the words, since a glyph from another font can change
    // the height of the line.
    EXPECT_EQ(pieces.back().height,
              test::ruleHeight("☎ Missed call from Bo · 2 min 5 s", 10.5, 0.68 * 495) + 10 + 6);
}

TEST(ItemRenderingTest, PictureCaptions) {
    // The first item takes number 1 for "chat", so the photos' file is Source 2 in the captions.
    ExportInput input = test::inputOf({item(ItemKind::message, kAfternoon, "Ann", "", "chat"),
                                       item(ItemKind::photo, kAfternoon, "", "", "photo")});
    // Each line is a phrase of its own: "secret" and "Robin" are looked for separately.
    input.settings.hiddenText = "secret\nRobin";
    test::Export exported(input);

    Evidence photo = item(ItemKind::photo, kAfternoon, "", "", "photo");
    photo.dateIsEstimated = true;
    photo.imageURL = "/nonexistent/photo.jpg";
    const auto photoPieces = exported.items.pieces(photo);
    ASSERT_EQ(photoPieces.size(), 1u); // no picture, the caption alone
    // The caption is the meta line with 8 points of space in place of the 6 after a message.
    EXPECT_EQ(photoPieces[0].height,
              exported.items.meta("Photo · 3:07 PM · Source 2 · date estimated from the file", false).height +
                  8);
    EXPECT_TRUE(
        contains(renderedText(exported, photo), "Photo · 3:07 PM · Source 2 · date estimated from the file"));

    Evidence screenshot = item(ItemKind::screenshot, kAfternoon, "", "", "photo");
    // The first box matches "secret" whatever its case; "Rob in" does not match "Robin" because of
    // the space, so one line is covered.
    screenshot.textBoxes = {{"a SECRET plan", 0, 0.9, 0.5, 0.1}, {"Rob in", 0, 0.5, 0.5, 0.1}};
    EXPECT_TRUE(
        contains(renderedText(exported, screenshot), "Screenshot · 3:07 PM · Source 2 · 1 line covered\n"));
    screenshot.textBoxes.push_back({"call ROBIN later", 0, 0.2, 0.5, 0.1});
    // This box holds both phrases but is one line, so the count goes from 1 to 3 with the two
    // boxes added, not to 4.
    screenshot.textBoxes.push_back({"secret robin", 0, 0.1, 0.5, 0.1});
    EXPECT_TRUE(
        contains(renderedText(exported, screenshot), "Screenshot · 3:07 PM · Source 2 · 3 lines covered"));
    screenshot.textBoxes.clear();
    EXPECT_FALSE(contains(renderedText(exported, screenshot), "covered"));

    Evidence video = item(ItemKind::video, kAfternoon, "", "", "photo");
    // 75 seconds read as 1 min 15 s; without a duration the caption says 0 s instead of leaving it
    // out.
    video.duration = 75;
    const std::string videoText = renderedText(exported, video);
    EXPECT_TRUE(contains(videoText, "Video, 1 min 15 s · 3:07 PM · Source 2\n")) << videoText;
    // With no frame to show, a video keeps a note in its place, where a photo leaves its caption
    // alone.
    EXPECT_TRUE(contains(videoText, "(No preview frame.)"));
    video.duration.reset();
    EXPECT_TRUE(contains(renderedText(exported, video), "Video, 0 s · 3:07 PM"));
}

TEST(ItemRenderingTest, EmailBodiesAreCutAfter2500Characters) {
    test::Export exported(test::inputOf({item(ItemKind::email, kAfternoon, "Bo", "", "mail")}));
    Layout& layout = exported.layout;
    // "é" written as e and a combining accent: one character of two code points.
    std::string exact;
    for (int i = 0; i < 2500; ++i) {
        // Every 50th character is a line break, so the body has 2450 accented letters and 50
        // breaks: 2500 characters but 4950 code points. A cut that counted code points or bytes
        // would shorten this body.
        exact += (i % 50 == 49) ? "\n" : "e\u0301";
    }
    Evidence email = item(ItemKind::email, kAfternoon, "Bo", exact, "mail", 2);
    email.heading = "From: Bo\nTo: Ann\nSubject: Plans";
    std::string text = renderedText(exported, email);
    EXPECT_TRUE(contains(text, "Email · 3:07 PM · Source 1, entry 2"));
    EXPECT_TRUE(contains(text, "Subject: Plans"));
    EXPECT_FALSE(contains(text, "continues"));

    // One character more makes 2501, which is over the limit, so the last one gives way to the
    // note.
    email.text = exact + "z";
    const auto pieces = exported.items.pieces(email);
    text = test::PdfReading(test::written(layout, exported.items.pieces(email))).text();
    EXPECT_TRUE(contains(text, "\n[… continues in the original email]\n")) << text.substr(text.size() - 300);
    // The letter occurs nowhere else in the email, so its absence shows that the cut falls right
    // before it.
    EXPECT_FALSE(contains(text, "z"));
}

TEST(ItemRenderingTest, MetaLinesKeepTheirOrderAroundRightToLeftNames) {
    const Date morning = utc(2024, 3, 5, 9, 8);
    const Evidence theirs = item(ItemKind::message, morning, "نور الهدى", "مرحبا", "chat", 208);
    const Evidence mine = item(ItemKind::message, morning, "דנה כהן", "שלום", "chat", 209);
    ExportInput input = test::inputOf({theirs, mine});
    // The same name as the second sender's, so that one message is laid out on each side of the
    // page.
    input.settings.ownerName = "דנה כהן";
    test::Export exported(input);
    std::vector<Piece> pieces = exported.items.pieces(theirs);
    test::append(pieces, exported.items.pieces(mine));
    const std::string text = test::PdfReading(test::written(exported.layout, std::move(pieces))).text();
    // The name reads in its own direction before the time; the time and the reference stay in order.
    EXPECT_TRUE(contains(text, " · 9:08 AM · Source 1, entry 208\n")) << text;
    EXPECT_TRUE(contains(text, " · 9:08 AM · Source 1, entry 209\n")) << text;
}

TEST(ItemRenderingTest, LongMetaLinesShortenTheNameInItsMiddle) {
    std::string name;
    // The loop stops at 200 bytes, after "Name29", and "Last" follows: far too long for one line,
    // with numbered words that show which part survives.
    for (int i = 0; name.size() < 200; ++i) {
        name += "Name" + std::to_string(i) + " ";
    }
    name += "Last";
    const Evidence message = item(ItemKind::message, kAfternoon, name, "", "chat", 3);
    // For a document the sender field holds the category and the text holds the name, so the part
    // to shorten stands between two fixed parts.
    Evidence document = item(ItemKind::document, kAfternoon, "Travel", name, "doc", 1);
    document.dateIsEstimated = true;
    test::Export exported(test::inputOf({message, document}));
    for (const auto& [evidence, start, end] :
         {std::tuple{message, "Name0 Name1", "Last · 3:07 PM · Source 1, entry 3\n"},
          std::tuple{document, "Travel · Name0 Name1", "Last · Source 2 · date estimated from the file\n"}}) {
        const std::string text = renderedText(exported, evidence);
        SCOPED_TRACE(text);
        // One line: the start and the end of the name around "…", then the whole reference.
        const std::size_t line = text.find(start);
        ASSERT_NE(line, std::string::npos);
        const std::size_t ellipsis = text.find("…", line);
        const std::size_t lineEnd = text.find('\n', line);
        ASSERT_LT(ellipsis, lineEnd);
        // The expected end includes the line break, so it must finish exactly one past the break's
        // position; a reference that wrapped to another line would fail.
        EXPECT_EQ(text.find(end, ellipsis) + std::string_view(end).size(), lineEnd + 1);
        // A word from the middle of the name is gone, while its first words and its last remain.
        EXPECT_FALSE(contains(text, "Name20"));
    }
}

TEST(ItemRenderingTest, BubbleAndCardPieceHeights) {
    test::Export exported(test::inputOf({}));
    Layout& layout = exported.layout;
    // The text wraps at 0.68 of the 495 point column, 336.6 points, whichever side the bubble
    // stands on.
    const double bubbleWidth = 0.68 * layout.columnWidth();
    const auto one = exported.items.bubble("Short", false);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].height, test::ruleHeight("Short", 10.5, bubbleWidth) + 10);

    const std::string three = "first line\nsecond line\nthird line";
    const auto bubble = exported.items.bubble(three, true);
    ASSERT_EQ(bubble.size(), 3u);
    // The 10 points of padding are split over the first and last lines; the middle line gets none,
    // so the slices meet without a gap.
    EXPECT_EQ(bubble[0].height, test::ruleHeight("first line", 10.5, bubbleWidth) + 5);
    EXPECT_EQ(bubble[1].height, test::ruleHeight("second line", 10.5, bubbleWidth));
    EXPECT_EQ(bubble[2].height, test::ruleHeight("third line", 10.5, bubbleWidth) + 5);
    for (const Piece& piece : bubble) {
        // The lines are not chained, so a long bubble may break between any two of them at a
        // page's foot.
        EXPECT_FALSE(piece.keepWithNext);
    }

    const auto card = exported.items.card("Title", "Body");
    // The card takes 0.86 of the column, 425.7 points, and loses 10 on each side: its text wraps
    // at 405.7.
    const double cardWidth = 0.86 * layout.columnWidth() - 20;
    ASSERT_EQ(card.size(), 2u);
    // 10 points of padding above the title and below the body, 6 between them.
    EXPECT_EQ(card[0].height, test::ruleHeight("Title", 9.5, cardWidth, true) + 16);
    EXPECT_EQ(card[1].height, test::ruleHeight("Body", 9.5, cardWidth) + 10);
    // An empty title and body still make a card of two blank lines.
    EXPECT_EQ(exported.items.card("", "").size(), 2u);
}

TEST(ItemRenderingTest, AnEmailCardNearAPageFootMovesWhole) {
    Evidence email = item(ItemKind::email, kAfternoon, "Rosa", "Dear both, the keys are ready.", "mail", 4);
    email.heading = "From: Rosa <rosa@example.com>\nTo: Ann <ann@example.com>\nSubject: Keys";
    test::Export exported(test::inputOf({email}));
    Layout& layout = exported.layout;
    std::vector<Piece> card = exported.items.pieces(email);
    ASSERT_EQ(card.size(), 5u); // the meta line, three heading lines and the body's line
    // Room at the foot of the first page for the meta line and the heading, not for the body.
    const double heading = card[0].height + card[1].height + card[2].height + card[3].height;
    const double band = layout.height - Layout::bottomMargin - Layout::contentTop;
    // The spacer leaves the heading's height and 1 point, so the first four pieces would fit on
    // the page. They move only because each keeps with the next, up to the body's line that does
    // not fit.
    std::vector<Piece> pieces{layout.spacer(band - heading - 1)};
    test::append(pieces, std::move(card));
    test::PdfReading pdf(test::written(layout, std::move(pieces)));
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_FALSE(contains(pdf.pageText(0), "Email")) << pdf.pageText(0);
    for (const char* part :
         {"Email · 3:07 PM · Source 1, entry 4", "From: Rosa", "Subject: Keys", "Dear both"}) {
        EXPECT_TRUE(contains(pdf.pageText(1), part)) << part;
    }
}

TEST(ItemRenderingTest, RedactionWhereTheMaterialSpeaks) {
    ExportInput input = test::inputOf({});
    // Three phrases, two of which are also words the program itself prints, a call's text and a
    // document's category.
    input.settings.hiddenText = "Rosa\ncall\ntravel";
    test::Export exported(input);
    Layout& layout = exported.layout;
    Evidence message = item(ItemKind::message, kAfternoon, "Rosa Lee", "Tell Rosa hi", "chat", 1);
    Evidence attached = item(ItemKind::message, kAfternoon, "Bo", "<attached: rosa.jpg>", "chat", 2);
    attached.attachmentName = "rosa.jpg";
    Evidence call = item(ItemKind::call, kAfternoon, "Rosa", "Call", "chat", 3);
    Evidence document = item(ItemKind::document, kAfternoon, "Travel", "Rosa tickets", "doc", 1);
    Evidence email = item(ItemKind::email, kAfternoon, "Rosa", "Dear Rosa", "mail", 1);
    email.heading = "From: Rosa <rosa@example.com>";
    Evidence system = item(ItemKind::message, kAfternoon, "", "Rosa left", "chat", 4);

    std::vector<Piece> pieces;
    // Joining all six kinds in one document lets a single search cover senders, bodies, headings,
    // names and the attachment's marker.
    for (const Evidence& evidence : {message, attached, call, document, email, system}) {
        test::append(pieces, exported.items.pieces(evidence));
    }
    const std::string text = test::PdfReading(test::written(layout, std::move(pieces))).text();
    // Lowercased first, because a phrase must be hidden in whatever case it appears, as in
    // "rosa.jpg".
    EXPECT_FALSE(contains(lowercased(text), "rosa")) << text;
    EXPECT_TRUE(contains(text, "[REDACTED] Lee · 3:07 PM"));
    EXPECT_TRUE(contains(text, "Tell [REDACTED] hi"));
    EXPECT_TRUE(contains(text, "<attached: [REDACTED].jpg>"));
    // A call's own text and a document's category are not the material's words.
    EXPECT_TRUE(contains(text, "Call from [REDACTED]")) << text;
    EXPECT_TRUE(contains(text, "Travel · [REDACTED] tickets · Source 0")) << text;
    // The name is replaced inside the address as well, up to the "@"; the rest of the address
    // stays readable.
    EXPECT_TRUE(contains(text, "From: [REDACTED] <[REDACTED]@example.com>"));
    EXPECT_TRUE(contains(text, "Dear [REDACTED]"));
    EXPECT_TRUE(contains(text, "[REDACTED] left"));
}

} // namespace
} // namespace orvanta
