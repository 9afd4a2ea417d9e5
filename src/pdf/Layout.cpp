/*
 * Turns texts and shapes into pieces of known height, cuts the piece sequence into pages and draws
 * those pages to a PDF. A text is typeset into measured lines, each line becomes a piece that owns
 * its drawing function, pages() gives the pieces their tops, and write() calls the functions on
 * the canvas. Heights are therefore fixed before anything is drawn. Redactions, dates, fonts and
 * typeset texts are kept in maps in the object, so laying out the same document again reuses them.
 * One-line texts that must fit a width are cut by a binary search over their user-perceived
 * characters.
 */
#include "pdf/Layout.h"

#include "model/Dates.h"
#include "model/Redaction.h"
#include "platform/PdfCanvas.h"
#include "platform/Stopped.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace orvanta {

namespace {

double pageWidth(PaperSize paper) {
    return paper == PaperSize::letter ? 612 : 595;
}

double pageHeight(PaperSize paper) {
    return paper == PaperSize::letter ? 792 : 842;
}

// A slice rounded at both ends needs at least 18 points of width and height, or its corners
// overlap.
constexpr double kBubbleRadius = 9;

constexpr std::string_view kEllipsis = "…";

// Byte offsets of the boundaries between user-perceived characters, from 0 to the text's size.
std::vector<std::size_t> characterBoundaries(std::string_view text) {
    // Starting with 0 keeps back() valid and makes the character count one less than the number of
    // boundaries, which is 0 for an empty text.
    std::vector<std::size_t> boundaries{0};
    // One per thread: a break iterator is not to be shared.
    thread_local std::unique_ptr<icu::BreakIterator> characters = [] {
        // The root locale keeps the boundaries the same whatever the user's locale is.
        UErrorCode made = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> iterator(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), made));
        // A failed creation leaves null for the life of the thread; the code below then falls back
        // to the two ends of the text.
        return U_SUCCESS(made) ? std::move(iterator) : nullptr;
    }();
    UErrorCode status = U_ZERO_ERROR;
    // Opened as UTF-8, the text reports positions as byte offsets, so they can be used on the
    // string directly without converting from UTF-16.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (characters && U_SUCCESS(status)) {
        characters->setText(utext, status);
        for (std::int32_t at = characters->first(); U_SUCCESS(status) && at != icu::BreakIterator::DONE;
             at = characters->next()) {
            if (at > 0) {
                boundaries.push_back(static_cast<std::size_t>(at));
            }
        }
        // The iterator outlives this call but the bytes belong to the caller, so it is pointed
        // away from them before the UText is closed.
        characters->setText(icu::UnicodeString());
    }
    utext_close(utext);
    // Callers index up to the last boundary and expect the text's end there. When the iterator
    // gave nothing, a nonempty text counts as one character and is kept whole or dropped whole.
    if (boundaries.back() != text.size()) {
        boundaries.push_back(text.size());
    }
    return boundaries;
}

// Lets the ellipsis follow the last visible character: "Anna Maria" cut after 5 characters gives
// "Anna…" and not "Anna …".
std::string_view withoutTrailingSpaces(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view withoutLeadingSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

// The typeset line is placed by its baseline, which lies the ascent below the top.
void Layout::Line::draw(platform::Canvas& canvas, double x, double top) const {
    canvas.setColour(colour.red, colour.green, colour.blue);
    line.draw(canvas, x, top + ascent);
}

// settings refers into the member input, so input has to be initialised first, and a copied Layout
// would refer into the other one's input. The page size comes from that member too, as the
// parameter has been moved from by then.
Layout::Layout(ExportInput exportInput, std::stop_token stop)
    : input(std::move(exportInput)), settings(input.settings), width(pageWidth(input.settings.paper)),
      height(pageHeight(input.settings.paper)), stop_(std::move(stop)) {
    // Numbers follow first use. Items with files a, b, a give a the number 1 and b the number 2;
    // an id without a file record gets none and leaves no gap.
    auto number = [this](const std::string& id) {
        if (sourceNumbers_.contains(id) || !input.files.contains(id)) {
            return;
        }
        sourceOrder_.push_back(id);
        // Taken after the push, the size is the 1-based number, so number n stands at index n - 1
        // of sourceOrder_.
        sourceNumbers_.emplace(id, static_cast<int>(sourceOrder_.size()));
    };
    for (const Evidence& item : input.items) {
        // An attachment is numbered right after the file of its own item, before the next item's
        // file.
        number(item.fileID);
        if (item.attachmentID) {
            number(*item.attachmentID);
        }
    }
}

void Layout::stopIfRequested() const {
    orvanta::stopIfRequested(stop_);
}

// The text alone is a sufficient key for the kept results because the hidden phrases cannot change
// during the life of this object.
std::string Layout::redact(std::string_view text) const {
    if (settings.hiddenText.empty()) {
        return std::string(text);
    }
    std::string key(text);
    auto found = redacted_.find(key);
    if (found == redacted_.end()) {
        std::string redacted = Importer::redact(text, settings.hiddenText);
        found = redacted_.emplace(std::move(key), std::move(redacted)).first;
    }
    return found->second;
}

// Kept by pattern first and date second, so each pair is formatted once.
std::string Layout::dateText(std::string_view pattern, Date date) {
    auto& texts = dateTexts_[std::string(pattern)];
    auto found = texts.find(date);
    if (found == texts.end()) {
        found = texts.emplace(date, Importer::formatter(pattern).format(date)).first;
    }
    return found->second;
}

platform::Font Layout::font(double size, bool bold, bool italic) {
    const auto key = std::make_tuple(size, bold, italic);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        found = fonts_.emplace(key, typesetter_.font(size, bold, italic)).first;
    }
    return found->second;
}

// Each paragraph goes to the typesetter by itself, and its lines are measured while they are
// collected. Colour is left at its default here; lines() sets it.
std::vector<Layout::Line> Layout::typeset(std::string_view text, double size, double wrapWidth, bool bold,
                                          bool italic, Direction direction) {
    const platform::Font typeface = font(size, bold, italic);
    // A font without leading still gets some air: at size 12 the spacing is at least 3 points.
    const double spacing = std::max(typeface.leading(), size / 4);
    std::vector<Line> result;
    std::size_t start = 0;
    // The loop runs once more than there are line breaks: "a\n\nb" gives the paragraphs "a", ""
    // and "b", and an empty text still gives one.
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string_view paragraph =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (paragraph.empty()) {
            // A single space stands in for the empty paragraph, so that the blank line gets its
            // height from the font like the others.
            paragraph = " ";
        }
        std::vector<platform::TextLine> broken;
        try {
            broken = typesetter_.lines(paragraph, typeface, wrapWidth, direction);
        } catch (const platform::TypesettingFailed&) {
            throw EvidenceError("Could not lay out a text in the PDF.");
        }
        for (platform::TextLine& line : broken) {
            Line measured;
            // The measures are read before the line is moved away below.
            measured.width = line.width();
            measured.ascent = line.ascent();
            // Rounded up once, after adding: ascent 10.2, descent 2.6 and spacing 2.75 make 15.55,
            // so the line is 16 high.
            measured.height = std::ceil(line.ascent() + line.descent() + spacing);
            measured.line = std::move(line);
            result.push_back(std::move(measured));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return result;
}

// Looks the text up by everything that affects its shape. Colour does not, so it stays out of the
// key and is set on the returned copy.
std::vector<Layout::Line> Layout::lines(std::string_view text, double size, double wrapWidth, Colour colour,
                                        bool bold, bool italic, Direction direction) {
    std::string key(text);
    key.push_back('\0');
    // The raw bytes of the five numbers form a tail of fixed length, so two different requests
    // cannot share a key, and sizes match only when they are exactly equal. A new parameter that
    // changes the typesetting must be added here.
    const double measures[] = {size, wrapWidth, bold ? 1.0 : 0.0, italic ? 1.0 : 0.0,
                               direction == Direction::leftToRight ? 1.0 : 0.0};
    key.append(reinterpret_cast<const char*>(measures), sizeof measures);
    auto found = typeset_.find(key);
    if (found == typeset_.end()) {
        found =
            typeset_.emplace(std::move(key), typeset(text, size, wrapWidth, bold, italic, direction)).first;
    }
    // A copy, so that the stored lines keep their neutral state and the caller may move its own
    // lines into pieces.
    std::vector<Line> result = found->second;
    for (Line& line : result) {
        line.colour = colour;
    }
    return result;
}

// Calls typeset() and not lines(), so the many trial texts of a search do not stay in the cache. A
// text with a line break cannot fit and is turned down without typesetting.
bool Layout::fitsOneLine(std::string_view text, double size, double wrapWidth, bool bold, bool italic) {
    return text.find('\n') == std::string_view::npos &&
           typeset(text, size, wrapWidth, bold, italic, Direction::leftToRight).size() == 1;
}

std::string Layout::isolated(std::string_view text) {
    // Text that reads left to right, or has no direction of its own, cannot move what stands around it
    // in a left-to-right line: it stays as it is (the typesetter then needs no further runs for it).
    bool reorders = false;
    // U8_NEXT moves the position past one code point, and the loop ends at the first one that can
    // reorder the line.
    for (std::int32_t at = 0; !reorders && at < static_cast<std::int32_t>(text.size());) {
        UChar32 c;
        U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), c);
        switch (u_charDirection(c)) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        // Arabic-Indic digits and the explicit direction controls count as well as right-to-left
        // letters; plain digits do not, so "Anna 12" comes back unchanged.
        case U_ARABIC_NUMBER:
        case U_LEFT_TO_RIGHT_EMBEDDING:
        case U_LEFT_TO_RIGHT_OVERRIDE:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_POP_DIRECTIONAL_FORMAT:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
        case U_FIRST_STRONG_ISOLATE:
        case U_POP_DIRECTIONAL_ISOLATE:
            reorders = true;
            break;
        default:
            break;
        }
    }
    if (!reorders) {
        return std::string(text);
    }
    // FIRST STRONG ISOLATE … POP DIRECTIONAL ISOLATE
    std::string isolate = "\u2068";
    // The two marks take no width on the line but add 6 bytes to the string, so offsets into the
    // original text do not apply to the result.
    isolate.append(text);
    isolate.append("\u2069");
    return isolate;
}

// Tries the whole line first and searches for a cut only when it breaks. Cuts are counted in
// characters across all spans, so the end of the line is lost first, whichever spans it belongs
// to.
Layout::Line Layout::ellipsized(const std::vector<Span>& spans, double size, double wrapWidth, Colour colour,
                                bool bold, bool italic) {
    std::string whole;
    for (const Span& span : spans) {
        whole += span.outside ? isolated(span.text) : span.text;
    }
    std::vector<Line> typeset = lines(whole, size, wrapWidth, colour, bold, italic, Direction::leftToRight);
    if (typeset.size() == 1) {
        return typeset.front();
    }
    std::vector<std::vector<std::size_t>> boundaries;
    std::size_t total = 0;
    for (const Span& span : spans) {
        boundaries.push_back(characterBoundaries(span.text));
        // n + 1 boundaries enclose n characters.
        total += boundaries.back().size() - 1;
    }
    // The first `kept` characters of the spans, then "…".
    auto cut = [&](std::size_t kept) {
        std::string text;
        // With the spans "Ab", " · " and "Cd", kept = 4 takes "Ab" whole, leaves 2 for the next
        // span, and gives "Ab ·…"; the third span is dropped.
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const std::size_t count = boundaries[i].size() - 1;
            if (kept < count) {
                std::string part(
                    withoutTrailingSpaces(std::string_view(spans[i].text).substr(0, boundaries[i][kept])));
                // The ellipsis is added before isolating, so it stands at the end of an outside
                // text in that text's own reading direction.
                part.append(kEllipsis);
                text += spans[i].outside ? isolated(part) : part;
                break;
            }
            text += spans[i].outside ? isolated(spans[i].text) : spans[i].text;
            // When this reaches 0 at the end of a span, the next nonempty span contributes just
            // the ellipsis: kept = 2 in the example gives "Ab…".
            kept -= count;
        }
        return text;
    };
    // The most characters that fit with the ellipsis.
    return longestFitting(total, cut, size, wrapWidth, colour, bold, italic);
}

Layout::Line Layout::shortened(std::string_view before, std::string_view outside, std::string_view after,
                               double size, double wrapWidth, Colour colour, bool bold, bool italic) {
    auto line = [&](std::string_view middle) {
        std::string text(before);
        text += isolated(middle);
        text += after;
        return text;
    };
    std::vector<Line> typeset =
        lines(line(outside), size, wrapWidth, colour, bold, italic, Direction::leftToRight);
    if (typeset.size() == 1 || outside.empty()) {
        return typeset.front();
    }
    const std::vector<std::size_t> boundaries = characterBoundaries(outside);
    const std::size_t count = boundaries.size() - 1;
    // The first and last characters of the outside text, `kept` of them in all, around "…".
    auto cut = [&](std::size_t kept) {
        // The odd character goes to the front: of the 12 characters in "holiday.jpeg", kept = 5
        // takes 3 from the start and 2 from the end, giving "hol…eg". A file name thus keeps its
        // ending longest.
        std::string middle(withoutTrailingSpaces(outside.substr(0, boundaries[(kept + 1) / 2])));
        middle.append(kEllipsis);
        // For kept below 2 the offset is the size of the text, which substr accepts and answers
        // with an empty tail.
        middle.append(withoutLeadingSpaces(outside.substr(boundaries[count - kept / 2])));
        return line(middle);
    };
    return longestFitting(count, cut, size, wrapWidth, colour, bold, italic);
}

// Binary search in which low stands for a text that fits and high for one that does not. Neither
// starting value is tested: callers come here after the full text failed, and low = 0 is the
// fallback. With most = 10 and 6 fitting, it tries 5, 7 and 6 and ends with low = 6.
Layout::Line Layout::longestFitting(std::size_t most, const std::function<std::string(std::size_t)>& text,
                                    double size, double width, Colour colour, bool bold, bool italic) {
    std::size_t low = 0;
    std::size_t high = most;
    while (high - low > 1) {
        // The middle lies strictly between the two bounds, so the range shrinks at each step.
        const std::size_t middle = low + (high - low) / 2;
        (fitsOneLine(text(middle), size, width, bold, italic) ? low : high) = middle;
    }
    // The chosen text alone goes through the cache. front() matters when even the shortest text
    // breaks into several lines.
    return lines(text(low), size, width, colour, bold, italic, Direction::leftToRight).front();
}

std::vector<Piece> Layout::paragraph(std::string_view text, double size, Colour colour, bool bold,
                                     bool italic, double align, double spaceAfter, Direction direction) {
    std::vector<Line> typeset = lines(text, size, columnWidth(), colour, bold, italic, direction);
    std::vector<Piece> pieces;
    pieces.reserve(typeset.size());
    for (Line& line : typeset) {
        Piece piece;
        piece.height = line.height;
        // On A4 the column is 495 wide, so a centred line of width 295 starts at 50 + 0.5 * 200 =
        // 150. This must be worked out before the line is moved into the drawing function.
        const double x = margin + align * (columnWidth() - line.width);
        piece.draw = [line = std::move(line), x](platform::Canvas& canvas, double top) {
            line.draw(canvas, x, top);
        };
        pieces.push_back(std::move(piece));
    }
    if (!pieces.empty()) {
        // The space belongs to the last line's piece, so pagination counts it as part of that
        // line's height.
        pieces.back().height += spaceAfter;
    }
    return pieces;
}

Piece Layout::spacer(double spaceHeight) const {
    Piece piece;
    piece.height = spaceHeight;
    // An empty function instead of none, so that the piece can be drawn like the others.
    piece.draw = [](platform::Canvas&, double) {};
    return piece;
}

// The outline runs up the left side, along the top, down the right side and back along the bottom.
// Ends that are not rounded are square, so slices stacked without a gap join into one bubble,
// while a one-line bubble is rounded at both ends.
Path Layout::slice(const Rect& rect, bool roundTop, bool roundBottom) const {
    const double r = kBubbleRadius;
    const double left = rect.x;
    const double right = rect.x + rect.width;
    const double top = rect.y;
    const double bottom = rect.y + rect.height;
    using Step = Path::Step;
    Path path;
    auto add = [&path](Step step, double x, double y, double cornerX = 0, double cornerY = 0,
                       double radius = 0) {
        path.elements.push_back({step, x, y, cornerX, cornerY, radius});
    };
    // For a 200 by 20 slice at (50, 100) rounded at the top only, this starts at (50, 120), and
    // the next step goes up to (50, 109), where the corner begins.
    add(Step::move, left, roundBottom ? bottom - r : bottom);
    add(Step::line, left, roundTop ? top + r : top);
    if (roundTop) {
        // A corner step holds the point where the curve ends, then the square corner it replaces,
        // then the radius.
        add(Step::corner, left + r, top, left, top, r);
        add(Step::line, right - r, top);
        add(Step::corner, right, top + r, right, top, r);
    } else {
        add(Step::line, right, top);
    }
    add(Step::line, right, roundBottom ? bottom - r : bottom);
    if (roundBottom) {
        add(Step::corner, right - r, bottom, right, bottom, r);
        add(Step::line, left + r, bottom);
        add(Step::corner, left, bottom - r, left, bottom, r);
    } else {
        add(Step::line, left, bottom);
    }
    add(Step::close, 0, 0);
    return path;
}

// Places the pieces from top to bottom in one pass and never returns to a placed one, so what must
// stay together is decided by looking ahead.
Layout::Pagination Layout::pages(std::vector<Piece> pieces) const {
    Pagination result;
    // There is a page from the start, so back() is valid and an empty sequence still gives one
    // page.
    result.pages.emplace_back();
    const double bottom = height - bottomMargin;
    // On A4 the band runs from 76 to 770 and is 694 high; on US Letter it ends at 720 and is 644
    // high.
    const double band = bottom - contentTop;
    double y = contentTop;
    auto newPage = [&] {
        result.pages.emplace_back();
        y = contentTop;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        // On a page that is still empty the break is already met, and another one would leave a
        // blank page.
        if (piece.breakBefore && !result.pages.back().empty()) {
            newPage();
        }
        // A chain of keeps needs room for itself and the piece that ends it.
        double need = piece.height;
        // Headings of 20 and 15 that keep with a line of 40 need 75 together: at y = 710 on A4
        // that reaches 785, past 770, so all three move to the next page.
        for (std::size_t next = i; next + 1 < pieces.size() && pieces[next].keepWithNext; ++next) {
            need += pieces[next + 1].height;
            if (need >= band) {
                break; // capped below: the rest of the chain changes nothing
            }
        }
        // Capping the need at the band sends an overlong piece or chain to a fresh page once. An
        // empty page takes its piece whatever the height, so a piece taller than the band runs
        // past its bottom.
        if (y + std::min(band, need) > bottom && !result.pages.back().empty()) {
            newPage();
        }
        // Recorded after the breaks above, when the page is final. If a key comes twice, the later
        // page stands.
        if (piece.marker) {
            result.markers[*piece.marker] = static_cast<int>(result.pages.size());
        }
        const double top = y;
        y += piece.height;
        result.pages.back().push_back({std::move(piece), top});
    }
    return result;
}

// The header and footer are typeset once before the loop, except for the page number, which
// differs on each page.
std::string Layout::write(const std::vector<Page>& pages) {
    std::unique_ptr<platform::PdfCanvas> canvas;
    try {
        canvas = std::make_unique<platform::PdfCanvas>(width, height, "Orvanta");
    } catch (const std::runtime_error&) {
        throw EvidenceError("Could not create the PDF.");
    }
    const double column = columnWidth();
    auto firstLine = [this](std::string_view text, double size, double wrap) {
        return lines(text, size, wrap, muted, false, false, Direction::leftToRight).front();
    };

    // The title and the names, each read in its own direction, the whole line left to right.
    const std::string title = settings.title.empty() ? "Relationship evidence" : settings.title;
    std::vector<Span> header{{title, true}};
    std::vector<std::string> names;
    for (const std::string* name : {&settings.applicant, &settings.partner}) {
        if (!name->empty()) {
            names.push_back(*name);
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first name present gets the dot and the second the ampersand: "Relationship evidence
        // · Anna & Ben", or with one name "Relationship evidence · Ben".
        header.push_back({i == 0 ? " · " : " & ", false});
        header.push_back({names[i], true});
    }
    // Redacted as one text; a phrase that runs across the parts leaves them one outside text.
    std::string plain;
    std::string redactedParts;
    for (Span& span : header) {
        // The unredacted text is collected before the span is overwritten, as the comparison below
        // needs both forms.
        plain += span.text;
        if (span.outside) {
            span.text = redact(span.text);
        }
        redactedParts += span.text;
    }
    // A hidden phrase such as "Anna & Ben" is in none of the parts but in the joined text. The two
    // results then differ, and the redacted whole replaces the spans.
    if (const std::string whole = redact(plain); whole != redactedParts) {
        header = {{whole, true}};
    }
    // Redaction comes before shortening, since a cut could split a phrase so that it would no
    // longer be found. The shares of 0.6 and 0.38 leave a gap between the two sides: 9.9 points on
    // A4.
    const Line headerLeft = ellipsized(header, 8.5, 0.6 * column, muted, false, false);
    std::optional<Line> headerRight;
    if (!settings.reference.empty()) {
        headerRight =
            ellipsized({{redact(settings.reference), true}}, 8.5, 0.38 * column, muted, false, false);
    }
    const Line footerLeft = firstLine("Selected by the applicant · not a complete history", 8, 0.7 * column);

    platform::Canvas& page = canvas->canvas();
    const std::string count = std::to_string(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        stopIfRequested();
        page.setColour(1, 1, 1);
        page.rectangle(0, 0, width, height);
        page.fill();
        // The first page goes without the header and its rule.
        if (i >= 1) {
            headerLeft.draw(page, margin, 50);
            if (headerRight) {
                headerRight->draw(page, width - margin - headerRight->width, 50);
            }
            page.setColour(rule.red, rule.green, rule.blue);
            page.setLineWidth(0.5);
            page.moveTo(margin, 66);
            page.lineTo(width - margin, 66);
            page.stroke();
        }
        for (const Placed& placed : pages[i]) {
            // Saving and restoring around each piece keeps its clip, colour and line width from
            // reaching the next piece or the footer.
            page.save();
            if (placed.piece.draw) {
                placed.piece.draw(page, placed.top);
            }
            page.restore();
        }
        footerLeft.draw(page, margin, height - 50);
        const Line pageLine = firstLine("Page " + std::to_string(i + 1) + " of " + count, 8, 120);
        pageLine.draw(page, width - margin - pageLine.width, height - 50);
        canvas->endPage();
    }
    try {
        return canvas->finish();
    } catch (const std::runtime_error&) {
        throw EvidenceError("Could not create the PDF.");
    }
}

} // namespace orvanta
