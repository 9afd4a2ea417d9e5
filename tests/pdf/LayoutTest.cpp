/*
 * Exercises Layout from measuring lines, through cutting pieces into pages, to the bytes of the
 * written PDF. Pagination is tested with blocks that have a height and flags but draw nothing, so
 * expected positions can be worked out by hand. Text, header, footer and shapes are checked on the
 * finished document instead, read back as text, character boxes or pixels. Sizes are in points
 * from the top left of the page; where a page is turned into an image, coordinates are multiplied
 * by its scale.
 */
#include "pdf/Layout.h"

#include "ExportFixtures.h"
#include "PdfReading.h"
#include "TestSupport.h"
#include "model/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace orvanta {
namespace {

// Holds no items or files; callers that need a title, names or phrases must set them before the
// Layout is built from the input.
ExportInput inputWith(PaperSize paper = PaperSize::a4) {
    ExportInput input;
    input.settings.paper = paper;
    return input;
}

Piece block(double height, bool keep = false, bool breakBefore = false,
            std::optional<std::string> marker = std::nullopt) {
    Piece piece;
    piece.height = height;
    piece.keepWithNext = keep;
    piece.breakBefore = breakBefore;
    piece.marker = std::move(marker);
    // Writing a block leaves no mark, so a page made of blocks shows just what the layout adds
    // itself.
    piece.draw = [](platform::Canvas&, double) {};
    return piece;
}

// Page index (from 0) and top of every placed piece, in placement order.
std::vector<std::pair<int, double>> placements(const Layout::Pagination& pagination) {
    std::vector<std::pair<int, double>> result;
    for (std::size_t page = 0; page < pagination.pages.size(); ++page) {
        for (const Layout::Placed& placed : pagination.pages[page]) {
            result.emplace_back(static_cast<int>(page), placed.top);
        }
    }
    return result;
}

TEST(LayoutTest, PageSizeAndDocumentInformation) {
    for (auto [paper, width, height] :
         {std::tuple{PaperSize::a4, 595.0, 842.0}, std::tuple{PaperSize::letter, 612.0, 792.0}}) {
        Layout layout(inputWith(paper));
        EXPECT_EQ(layout.width, width);
        EXPECT_EQ(layout.height, height);
        // A margin of 50 points on each side leaves 495 on A4 and 512 on letter.
        EXPECT_EQ(layout.columnWidth(), width - 100);
        const std::string bytes = layout.write(layout.pages({layout.spacer(10)}).pages);
        test::PdfReading pdf(bytes);
        ASSERT_EQ(pdf.pageCount(), 1);
        EXPECT_NEAR(pdf.pageWidth(0), width, 0.01);
        EXPECT_NEAR(pdf.pageHeight(0), height, 0.01);
        EXPECT_EQ(pdf.creator(), "Orvanta");
    }
}

TEST(LayoutTest, SourcesAreNumberedInOrderOfFirstUse) {
    ExportInput input;
    for (const char* id : {"chat", "image", "mail"}) {
        // An id is numbered only if it has a record here, which is why the third attachment below
        // gets none.
        input.files[id] = FileRecord{std::string(id) + ".txt", id, 1};
    }
    Evidence withImage;
    withImage.fileID = "chat";
    withImage.attachmentID = "image";
    Evidence unknownImage;
    unknownImage.fileID = "chat";
    unknownImage.attachmentID = "not scanned";
    Evidence mail;
    mail.fileID = "mail";
    // Traced in order: the first item gives "chat" 1 and its attachment is skipped, the second
    // finds "chat" known and gives "image" 2, the mail gets 3, and the repeat adds nothing.
    input.items = {unknownImage, withImage, mail, withImage};

    Layout layout(input);
    EXPECT_EQ(layout.sourceOrder(), (std::vector<std::string>{"chat", "image", "mail"}));
    EXPECT_EQ(layout.sourceNumbers().at("chat"), 1);
    EXPECT_EQ(layout.sourceNumbers().at("image"), 2);
    EXPECT_EQ(layout.sourceNumbers().at("mail"), 3);
    EXPECT_FALSE(layout.sourceNumbers().contains("not scanned"));
}

TEST(LayoutTest, LineHeightIsAscentDescentAndAQuarterOfTheSizeRoundedUp) {
    Layout layout(inputWith());
    for (double size : {8.0, 8.5, 9.5, 10.5, 12.0, 16.0, 24.0}) {
        SCOPED_TRACE(size);
        const auto lines = layout.lines("Height of a line", size, 400, Layout::ink, false, false);
        ASSERT_EQ(lines.size(), 1u);
        const double bare = lines[0].line.ascent() + lines[0].line.descent();
        // With the two bounds below, this fixes the height as one rounded up: it is whole, at
        // least the sum, and less than 1 point above it. At 10.5 points the quarter added is
        // 2.625.
        EXPECT_EQ(lines[0].height, std::floor(lines[0].height));
        EXPECT_GE(lines[0].height, bare + size / 4);
        EXPECT_LT(lines[0].height, bare + size / 4 + 1);
        EXPECT_EQ(lines[0].ascent, lines[0].line.ascent());
    }
}

TEST(LayoutTest, LineBreaksAndBlankParagraphs) {
    Layout layout(inputWith());
    // The empty paragraph between the two breaks must keep a line of full height, or the gap the
    // writer left would vanish.
    const auto blank = layout.lines("one\n\ntwo", 12, 400, Layout::ink, false, false);
    ASSERT_EQ(blank.size(), 3u);
    EXPECT_EQ(blank[1].height, blank[0].height);
    EXPECT_GT(blank[0].width, 0);

    std::string words;
    for (int i = 0; i < 60; ++i) {
        words += "word" + std::to_string(i) + " ";
    }
    // With no space to break at, this text must be broken inside the word to stay within 200
    // points.
    const std::string unbroken(300, 'x');
    for (const std::string& text : {words, unbroken}) {
        const auto lines = layout.lines(text, 10.5, 200, Layout::ink, false, false);
        EXPECT_GT(lines.size(), 3u);
        for (const auto& line : lines) {
            // The hundredth allows for rounding in the sum of the glyph widths.
            EXPECT_LE(line.width, 200.01);
        }
    }
}

TEST(LayoutTest, BreaksInsideLongTokensAddNoCharacter) {
    // A reference code of 700 characters without a break opportunity, and a booking link.
    std::string token;
    for (int i = 0; token.size() < 700; ++i) {
        // The varying numbers, as in "QX0QX919QX838", make a lost, doubled or moved character show
        // up when the lines are joined again.
        token += "QX" + std::to_string(i * 7919 % 1000);
    }
    token.resize(700);
    std::string link = "https://booking.example.com/reservations/confirm?";
    for (int i = 0; i < 12; ++i) {
        link += "segment-" + std::to_string(i) + "=AB-" + std::to_string(1000 + i * 37) + "&";
    }
    link += "end";
    test::Export exported(test::inputOf({}));
    Layout& layout = exported.layout;
    for (const std::string& text : {token, link}) {
        SCOPED_TRACE(text);
        // Across the column and in a chat bubble, in the bubble's size.
        std::vector<Piece> pieces = layout.paragraph(text, 10.5, Layout::ink, false, false, 0, 0);
        ASSERT_GT(pieces.size(), 1u);
        test::append(pieces, exported.items.bubble(text, false));
        test::PdfReading pdf(test::written(layout, std::move(pieces)));
        // The lines joined again are the text itself, twice over.
        const std::string joined = replaceAll(pdf.pageText(0), "\n", "");
        // Found at position 0 because a first page has no header; the footer may follow the two
        // copies. A character added at a break would spoil the match.
        EXPECT_EQ(joined.find(text + text), 0u) << pdf.pageText(0);
        // Nothing is drawn for a character but its own glyph: a hyphen drawn at a line's end would widen
        // the box of the character before it by its own width (kerning moves a box by less).
        std::map<std::string, std::pair<double, double>> widths;
        for (const auto& character : pdf.characters(0)) {
            // The footer lies in the last 60 points of the page. Its letters would widen the range
            // for the same characters in the body.
            if (character.text == "\n" || character.box.top > layout.height - 60) {
                continue; // the footer is smaller
            }
            // Starts with a minimum above and a maximum below any real width, so the first box
            // sets both ends of the range.
            auto [found, added] = widths.try_emplace(character.text, 1e9, 0);
            const double width = character.box.right - character.box.left;
            found->second = {std::min(found->second.first, width), std::max(found->second.second, width)};
        }
        ASSERT_FALSE(widths.empty());
        for (const auto& [character, range] : widths) {
            EXPECT_NEAR(range.first, range.second, 1.5) << character;
        }
    }
}

TEST(LayoutTest, ALineThatMixesFontsTakesItsOwnAscent) {
    Layout layout(inputWith());
    const auto latin = layout.lines("Dinner at eight", 12, 400, Layout::ink, false, false);
    const auto mixed = layout.lines("Dinner at eight 晚饭", 12, 400, Layout::ink, false, false);
    // Only the added characters differ, so the greater ascent comes from their font. A line placed
    // by the first font's ascent would let them rise above its top.
    EXPECT_GT(mixed[0].ascent, latin[0].ascent);
    EXPECT_GE(mixed[0].height, latin[0].height);
}

TEST(LayoutTest, EveryScriptFindsAFont) {
    Layout layout(inputWith());
    const std::vector<std::string> samples = {
        "Crème brûlée, façade, Zürich, São Paulo, Łódź",
        "Привет, как дела?",
        "Καλημέρα σας",
        "مرحبا، كيف حالك؟",
        "שלום, מה שלומך?",
        "你好，明天见",
        "こんにちは、カタカナ",
        "안녕하세요",
        "สวัสดีครับ",
        "😀 👍🏽 👨‍👩‍👧 🇬🇧 ❤️",
    };
    for (const std::string& sample : samples) {
        // Bold asks for a different face, so a script found in the regular weight has to be found
        // again.
        for (bool bold : {false, true}) {
            SCOPED_TRACE(sample);
            for (const auto& line : layout.lines(sample, 10.5, 400, Layout::ink, bold, false)) {
                // A missing glyph would print as an empty box or nothing at all, with no error
                // raised.
                EXPECT_EQ(line.line.missingGlyphs(), 0u);
                EXPECT_GT(line.width, 0);
            }
        }
    }
}

TEST(LayoutTest, ParagraphPiecesCarryTheSpaceAfterOnTheLastLine) {
    Layout layout(inputWith());
    const auto pieces = layout.paragraph("first\nsecond", 10, Layout::ink, false, false, 0, 12);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].height, test::ruleHeight("first", 10, 495));
    // The 12 points belong to the last line's piece alone; on each line they would spread the
    // paragraph out.
    EXPECT_EQ(pieces[1].height, test::ruleHeight("second", 10, 495) + 12);
    for (const Piece& piece : pieces) {
        // The lines of a paragraph are free to part at a page's foot and neither start a page nor
        // record one.
        EXPECT_FALSE(piece.keepWithNext || piece.breakBefore || piece.marker);
    }
}

TEST(LayoutTest, PaginationKeepsChainsTogetherAndBreaksBeforeMarkedPieces) {
    Layout layout(inputWith()); // content band 76 to 770
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        // Pairs of page index and top: {1, 86} is the second page, 10 points below the start of
        // the band.
        std::vector<std::pair<int, double>> expected;
    };
    // The band is 694 points high. In the first case 680 ends at 756 and the heading would end at
    // 766, but with its next piece at 786, past 770, so both move. In the chain that is too tall,
    // 10 and 800 move together to a new page, then 800 alone does not fit below 86 and moves
    // again. In the last case 684 ends at 760 and 10 more reach 770 exactly, which still fits.
    const std::vector<Case> cases = {
        {"a heading at the foot moves with its next piece",
         {block(680), block(10, true), block(20)},
         {{0, 76}, {1, 76}, {1, 86}}},
        {"without the keep the heading stays and the next piece moves",
         {block(680), block(10), block(20)},
         {{0, 76}, {0, 756}, {1, 76}}},
        {"a chain runs on while the following pieces keep too",
         {block(650), block(10, true), block(10, true), block(30)},
         {{0, 76}, {1, 76}, {1, 86}, {1, 96}}},
        {"a break before the first piece leaves no empty page",
         {block(10, false, true), block(10, false, true)},
         {{0, 76}, {1, 76}}},
        {"a break before a piece that would move anyway starts one page",
         {block(690), block(30, false, true)},
         {{0, 76}, {1, 76}}},
        {"a piece taller than the band stands alone at the top of its page",
         {block(900), block(10), block(1000), block(10)},
         {{0, 76}, {1, 76}, {2, 76}, {3, 76}}},
        {"a chain taller than the band breaks once, then each piece is tested on its own",
         {block(100), block(10, true), block(800), block(10)},
         {{0, 76}, {1, 76}, {2, 76}, {3, 76}}},
        {"a piece that ends exactly at the bottom limit fits", {block(684), block(10)}, {{0, 76}, {0, 760}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pagination = layout.pages(c.pieces);
        EXPECT_EQ(placements(pagination), c.expected);
        for (const auto& page : pagination.pages) {
            // A break asked for where a page has just begun must not leave that page blank.
            EXPECT_FALSE(page.empty());
        }
    }
    // No pieces still give one page, so a document is never without one.
    EXPECT_EQ(layout.pages({}).pages.size(), 1u);
}

TEST(LayoutTest, MarkersRecordTheirPageCountedFromOne) {
    Layout layout(inputWith());
    // "cover" is on page 1 and the break puts "2024-03" on page 2. The block of 700 is taller than
    // the band and takes page 3 alone, so the last two markers land on page 4.
    const auto pagination =
        layout.pages({block(10, false, false, "cover"), block(10, false, true, "2024-03"), block(700),
                      block(10, false, false, "appendix"), block(10, false, false, "2024-03")});
    // A later piece with the same key overwrites the page.
    EXPECT_EQ(pagination.markers,
              (std::map<std::string, int>{{"cover", 1}, {"2024-03", 4}, {"appendix", 4}}));
}

TEST(LayoutTest, BubbleSlicesAreRoundedOnlyWhereAsked) {
    Layout layout(inputWith());
    Piece slices;
    // The top passed in is ignored: the slices stand at fixed places, so the pixels below can be
    // read at known coordinates.
    slices.draw = [&layout](platform::Canvas& canvas, double) {
        canvas.setColour(0, 0, 0);
        // Each slice is 40 high and starts where the last one ends, at 10, 50 and 90, making one
        // shape from 10 to 130 and from x 10 to 110.
        for (auto [top, roundTop, roundBottom] :
             {std::tuple{10.0, true, false}, std::tuple{50.0, false, false}, std::tuple{90.0, false, true}}) {
            layout.slice(Rect{10, top, 100, 40}, roundTop, roundBottom).apply(canvas);
            canvas.fill();
        }
    };
    // One pixel per point, so pixel and page coordinates are the same here.
    cairo_surface_t* image = test::PdfReading(test::written(layout, {slices})).image(0, 1);
    // The three slices make one shape, rounded at its top and bottom corners only.
    EXPECT_EQ(test::grayAt(image, 11, 11), 255);
    EXPECT_EQ(test::grayAt(image, 108, 11), 255);
    EXPECT_EQ(test::grayAt(image, 11, 128), 255);
    EXPECT_EQ(test::grayAt(image, 108, 128), 255);
    // These points are just past the curve of a corner, on either side of the seams at 50 and 90,
    // and inside the shape. White at a seam would mean a slice rounded where it should join the
    // next.
    for (auto [x, y] : {std::pair{19, 11}, std::pair{11, 19}, std::pair{11, 49}, std::pair{11, 51},
                        std::pair{108, 89}, std::pair{60, 70}, std::pair{100, 128}}) {
        EXPECT_EQ(test::grayAt(image, x, y), 0) << x << "," << y;
    }
    cairo_surface_destroy(image);
}

// A document of `count` pages, each holding one small piece.
std::string pagesDocument(Layout& layout, int count) {
    std::vector<Piece> pieces;
    for (int i = 0; i < count; ++i) {
        // Every block asks for a new page, but the first adds none because its page is still
        // empty, so the pages equal the count.
        pieces.push_back(block(10, false, true));
    }
    return layout.write(layout.pages(pieces).pages);
}

TEST(LayoutTest, FooterOnEveryPageHeaderAndRuleFromTheSecond) {
    for (PaperSize paper : {PaperSize::a4, PaperSize::letter}) {
        ExportInput input = inputWith(paper);
        input.settings.title = "Our story";
        input.settings.applicant = "Ann Lee";
        input.settings.partner = "Bo Chen";
        input.settings.reference = "REF-42";
        Layout layout(input);
        test::PdfReading pdf(pagesDocument(layout, 12));
        ASSERT_EQ(pdf.pageCount(), 12);
        for (int i = 0; i < 12; ++i) {
            const std::string text = pdf.pageText(i);
            EXPECT_NE(text.find("Selected by the applicant · not a complete history"), std::string::npos);
            EXPECT_NE(text.find("Page " + std::to_string(i + 1) + " of 12"), std::string::npos);
            // The first page must lack the header just as surely as later ones must have it, so
            // one comparison covers both.
            EXPECT_EQ(text.find("Our story · Ann Lee & Bo Chen") != std::string::npos, i > 0) << i;
            EXPECT_EQ(text.find("REF-42") != std::string::npos, i > 0) << i;
        }
        // The rule runs from x 50 to W − 50, 66 points below the top, from the second page on.
        const double end = layout.width - 50;
        // Drawn at 4 pixels per point, which gives the thin rule enough pixels to be found; hence
        // the factor 4 in each coordinate.
        cairo_surface_t* second = pdf.image(1, 4);
        // Below 250 means some ink, however light; 255 means bare paper. Sampling 1 point inside
        // and outside each end fixes where the rule starts and stops.
        EXPECT_LT(test::grayAt(second, 4 * 51, 4 * 66), 250);
        EXPECT_LT(test::grayAt(second, static_cast<int>(4 * (end - 1)), 4 * 66), 250);
        EXPECT_EQ(test::grayAt(second, static_cast<int>(4 * (end + 1)), 4 * 66), 255);
        EXPECT_EQ(test::grayAt(second, 4 * 49, 4 * 66), 255);
        cairo_surface_destroy(second);
        cairo_surface_t* first = pdf.image(0, 4);
        // The same height on the first page is bare, so the rule goes with the header and not with
        // the page.
        EXPECT_EQ(test::grayAt(first, 4 * 100, 4 * 66), 255);
        cairo_surface_destroy(first);
    }
}

TEST(LayoutTest, RunningHeaderTexts) {
    struct Case {
        std::string title, applicant, partner, reference, hidden;
        // The header must contain the first text and the page must not contain the second, such as
        // an "&" when one name is missing or a separator after a title that stands alone.
        std::string header;
        std::string absent;
    };
    std::string longTitle;
    for (int i = 0; i < 30; ++i) {
        longTitle += "Chapter" + std::to_string(i) + " ";
    }
    // Stands at the very end of a title too long for the line, so its absence proves that the end
    // was cut.
    longTitle += "Finale";
    const std::string surname = "Montgomery-Villanueva de la Cruz y Fernández-Castellanos";
    // An empty title falls back to a standard one, and the hidden phrase "vidal" is replaced
    // whatever its case in the title, the names and the reference.
    const std::vector<Case> cases = {
        {"", "", "", "", "", "Relationship evidence", "Relationship evidence ·"},
        {"Our story", "Ann", "", "", "", "Our story · Ann", "&"},
        {"Our story", "", "Bo", "", "", "Our story · Bo", "&"},
        {"Rosa Vidal and me", "Ann Vidal", "Bo", "VIDAL-7", "vidal",
         "Rosa [REDACTED] and me · Ann [REDACTED] & Bo", "Vidal"},
        {"Rosa", "", "", "Ref VIDAL-7", "vidal", "Ref [REDACTED]-7", "VIDAL"},
        // A title in another direction leaves the names after it.
        {"قصتنا", "Ann", "Bo", "", "", " · Ann & Bo\n", "Bo ·"},
        // What does not fit ends in "…" at a character boundary.
        {longTitle, "", "", "", "", "Chapter0 Chapter1", "Finale"},
        {"Our story", "Ann Lee", "Bo " + surname, "", "", "Our story · Ann Lee & Bo Montgomery-Villanueva",
         "Castellanos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        ExportInput input = inputWith();
        input.settings.title = c.title;
        input.settings.applicant = c.applicant;
        input.settings.partner = c.partner;
        input.settings.reference = c.reference;
        input.settings.hiddenText = c.hidden;
        Layout layout(input);
        // Two pages are needed, since the header first appears on the second.
        test::PdfReading pdf(pagesDocument(layout, 2));
        const std::string text = pdf.pageText(1);
        EXPECT_NE(text.find(c.header), std::string::npos) << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
        // The header is the first line of the page's text, so the ending is tested on it alone.
        const std::string header = text.substr(0, text.find('\n'));
        // The two long cases are known by the word they must lose; the others fit and must not end
        // in "…".
        EXPECT_EQ(header.ends_with("…"), c.absent == "Finale" || c.absent == "Castellanos") << header;
    }
}

TEST(LayoutTest, ColourEmojiArePaintedAsSharpBitmaps) {
    Layout layout(inputWith());
    Piece piece;
    const auto lines = layout.lines("Love 😀 and 😀 and 👍🏽", 10.5, 400, Layout::ink, false, false);
    piece.height = lines[0].height;
    // The piece holds its own copy of the line, so it can be drawn later without the list it came
    // from.
    piece.draw = [line = lines[0]](platform::Canvas& canvas, double top) { line.draw(canvas, 50, top); };
    test::PdfReading pdf(test::written(layout, {piece}));
    // Each emoji stands as an image of 8 pixels per point.
    const auto resolutions = pdf.imageResolutions(0);
    // Three images for four code points: the thumb and its skin tone are one emoji and must be
    // painted as one.
    ASSERT_EQ(resolutions.size(), 3u);
    for (double resolution : resolutions) {
        EXPECT_NEAR(resolution, 8, 0.5);
    }
    // The words around the emoji stay real text that can be searched, not part of an image.
    EXPECT_NE(pdf.pageText(0).find("Love"), std::string::npos);
}

} // namespace
} // namespace orvanta
