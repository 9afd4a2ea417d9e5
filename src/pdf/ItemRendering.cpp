/*
 * Turns one evidence item into the pieces that pagination places. A system message becomes a
 * centred paragraph; other items get a line of details tied to what follows, then a bubble, card,
 * picture or document page where there is one. Text is measured here but painted later: each piece
 * carries its height and a closure that owns its typeset line and receives the final top position.
 * Bubbles and cards share filledSlices, which makes one piece per line so that a long text can run
 * across a page break.
 */
#include "pdf/Layout.h"

#include "model/Dates.h"
#include "model/Text.h"
#include "model/TextHelpers.h"

#include <algorithm>

namespace orvanta {

namespace {

constexpr std::size_t kEmailCharacters = 2500;
constexpr Colour kCardFill{0.965, 0.965, 0.965};
// A slice reaches this far under the next one, so that viewers show no seam between them.
constexpr double kSliceOverlap = 0.5;

void append(std::vector<Piece>& pieces, std::vector<Piece> more) {
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::string entryOf(const Evidence& item) {
    return ", entry " + std::to_string(item.position);
}

std::string estimatedOf(const Evidence& item) {
    return item.dateIsEstimated ? " · date estimated from the file" : "";
}

} // namespace

// A fileID that the constructor did not number gives "Source 0", since real numbers start at 1.
std::string Layout::sourceLabel(const Evidence& item) const {
    const auto found = sourceNumbers_.find(item.fileID);
    return "Source " + std::to_string(found == sourceNumbers_.end() ? 0 : found->second);
}

std::vector<Piece> Layout::render(const Evidence& item) {
    const double column = columnWidth();
    // Without the check for an empty owner name, items with an empty sender would count as the
    // owner's and move to the right.
    const bool mine = !s.ownerName.empty() && item.sender == s.ownerName;
    std::vector<Piece> pieces;
    double spacing = 8;
    switch (item.kind) {
    case ItemKind::message: {
        if (item.isSystem()) {
            // Returns at once because paragraph already adds the 8 points after its last line;
            // falling through would add the spacing twice.
            return paragraph(redact(item.text), 8.5, muted, false, true, 0.5, 8);
        }
        spacing = 6;
        pieces.push_back(meta(redact(item.sender) + " · " + dateText("h:mm a", item.date) + " · " +
                                  sourceLabel(item) + entryOf(item),
                              mine));
        std::string text = item.text;
        if (item.imageURL) {
            if (auto picture = imagePiece(*item.imageURL, mine ? 1 : 0, 0.5 * column, 220, {})) {
                pieces.push_back(std::move(*picture));
                // The picture stands for the attachment: its marker goes.
                if (item.attachmentName) {
                    // Both marker forms are removed from the raw text, before redaction could
                    // alter the file name inside them. When no picture was made the marker stays,
                    // so the reader still sees that something was attached.
                    text = replaceAll(text, "<attached: " + *item.attachmentName + ">", "");
                    text = replaceAll(text, *item.attachmentName + " (file attached)", "");
                }
                text = trimmed(text);
            }
        }
        // A message that held only its attachment marker is empty by now and gets no bubble, just
        // the details and the picture.
        if (!text.empty()) {
            append(pieces, bubble(redact(text), mine));
        }
        break;
    }
    case ItemKind::call: {
        spacing = 6;
        pieces.push_back(
            meta(dateText("h:mm a", item.date) + " · " + sourceLabel(item) + entryOf(item), mine));
        std::string text = "☎ " + item.text;
        if (!item.sender.empty()) {
            text += " from " + redact(item.sender);
        }
        // A missing or zero duration is left out, so such a call shows no length.
        if (item.duration && *item.duration > 0) {
            text += " · " + Importer::duration(*item.duration);
        }
        append(pieces, bubble(text, mine));
        break;
    }
    case ItemKind::photo:
    case ItemKind::screenshot:
    case ItemKind::video: {
        std::string label = item.kind == ItemKind::photo ? "Photo"
                            : item.kind == ItemKind::screenshot
                                ? "Screenshot"
                                : "Video, " + Importer::duration(item.duration.value_or(0));
        std::vector<TextBox> mask;
        // Boxes are masked for screenshots only. The same list gives the count in the label, so
        // two matching boxes read "2 lines covered".
        if (item.kind == ItemKind::screenshot) {
            mask = hiddenBoxes(item);
        }
        std::string covered;
        if (!mask.empty()) {
            covered =
                " · " + std::to_string(mask.size()) + " line" + (mask.size() == 1 ? "" : "s") + " covered";
        }
        pieces.push_back(meta(label + " · " + dateText("h:mm a", item.date) + " · " + sourceLabel(item) +
                                  estimatedOf(item) + covered,
                              false));
        std::optional<Piece> picture;
        if (item.imageURL) {
            // On an A4 page the column is 495 points, so a screenshot is at most 198 wide and a
            // photo or video frame at most 346.5.
            const double factor = item.kind == ItemKind::screenshot ? 0.4 : 0.7;
            picture = imagePiece(*item.imageURL, 0, factor * column, 320, mask);
        }
        if (picture) {
            pieces.push_back(std::move(*picture));
        } else if (item.kind == ItemKind::video) {
            append(pieces, paragraph("(No preview frame.)", 9, muted, false, false, 0, 6));
        }
        break;
    }
    case ItemKind::document: {
        pieces.push_back(meta(
            item.sender + " · " + redact(item.text) + " · " + sourceLabel(item) + estimatedOf(item), false));
        if (item.imageURL) {
            if (auto page = documentPiece(*item.imageURL)) {
                pieces.push_back(std::move(*page));
            }
        }
        break;
    }
    case ItemKind::email: {
        pieces.push_back(meta(
            "Email · " + dateText("h:mm a", item.date) + " · " + sourceLabel(item) + entryOf(item), false));
        // Cut before redaction, so that the cut does not depend on the hidden phrases.
        std::string body = item.text;
        // The limit counts graphemes, not bytes, so an accented letter or emoji is never split. A
        // body of exactly 2500 stays whole; at 2501 the last one gives way to the note.
        if (graphemeCount(body) > kEmailCharacters) {
            body = graphemePrefix(body, kEmailCharacters) + "\n[… continues in the original email]";
        }
        append(pieces, card(redact(item.heading), redact(body)));
        break;
    }
    }
    // The gap after the item goes into the height of its last piece. Each case that reaches this
    // line has pushed its details line first, so back() has a piece to work on.
    pieces.back().height += spacing;
    return pieces;
}

// Only the first typeset line is used, so the details take one line however long the text is. The
// right-hand position is worked out from that line's measured width.
Piece Layout::meta(std::string_view text, bool right) {
    const Line line = lines(text, 8.5, columnWidth(), muted, false, false).front();
    Piece piece;
    piece.height = line.height + 3;
    piece.keepWithNext = true;
    const double x = right ? width - margin - line.width : margin;
    piece.draw = [line, x](cairo_t* context, double top) { line.draw(context, x, top); };
    return piece;
}

// Heights add up to the whole box: three lines of 16 with padding 5 give slices of 21, 16 and 21,
// and a single line gives 26 with all four corners rounded.
std::vector<Piece> Layout::filledSlices(std::vector<Line> typeset, double left, double boxWidth,
                                        const Colour& fill, double padding, double inset,
                                        std::size_t titleLines) {
    std::vector<Piece> pieces;
    const std::size_t count = typeset.size();
    for (std::size_t i = 0; i < count; ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == count;
        Piece piece;
        // With two title lines, the slice at index 1 gets the 6 extra points. A titleLines of 0
        // never matches, which is how bubbles go without the gap.
        piece.height =
            typeset[i].height + (first ? padding : 0) + (last ? padding : 0) + (i + 1 == titleLines ? 6 : 0);
        // The overlap enlarges the painted outline but not the piece's height, so pagination is
        // unaffected. The last slice has nothing below it and gets none.
        const Path outline =
            slice(Rect{left, 0, boxWidth, piece.height + (last ? 0 : kSliceOverlap)}, first, last);
        // The line is moved out of typeset here, so its height has to be read beforehand, as
        // above.
        piece.draw = [line = std::move(typeset[i]), outline, fill, x = left + inset,
                      lineTop = first ? padding : 0](cairo_t* context, double top) {
            // The outline was built with its top at 0 and is shifted into place. The restore
            // undoes that shift before the text is drawn, because line.draw expects page
            // coordinates.
            cairo_save(context);
            cairo_translate(context, 0, top);
            cairo_set_source_rgb(context, fill.red, fill.green, fill.blue);
            outline.apply(context);
            cairo_fill(context);
            cairo_restore(context);
            line.draw(context, x, top + lineTop);
        };
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<Piece> Layout::bubble(std::string_view text, bool mine) {
    std::vector<Line> typeset = lines(text, 10.5, 0.68 * columnWidth(), ink, false, false);
    double widest = 0;
    for (const Line& line : typeset) {
        widest = std::max(widest, line.width);
    }
    // The box fits the widest line plus the inset of 8 on both sides. A widest line of 100 gives
    // 116, and on A4 an owner's bubble then starts at 595 - 50 - 116 = 429.
    const double bubbleWidth = widest + 16;
    const double left = mine ? width - margin - bubbleWidth : margin;
    return filledSlices(std::move(typeset), left, bubbleWidth, mine ? outgoingFill : incomingFill, 5, 8, 0);
}

std::vector<Piece> Layout::card(std::string_view title, std::string_view body) {
    const double cardWidth = 0.86 * columnWidth();
    // Wrapping at the card width less 20 leaves room for the inset of 10 on each side.
    std::vector<Line> typeset = lines(title, 9.5, cardWidth - 20, ink, true, false);
    // Counted before the body lines are appended, so filledSlices knows where the title ends.
    const std::size_t titleLines = typeset.size();
    for (Line& line : lines(body, 9.5, cardWidth - 20, ink, false, false)) {
        typeset.push_back(std::move(line));
    }
    return filledSlices(std::move(typeset), margin, cardWidth, kCardFill, 10, 10, titleLines);
}

} // namespace orvanta
