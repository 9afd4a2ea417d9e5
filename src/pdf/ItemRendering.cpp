/*
 * Turns one item into the pieces that show it: a small line with its details, then a bubble, a
 * picture, a page or a card, depending on the kind. Bubbles and cards are cut into one slice per
 * line of text, so that a long one can run over a page break. Layout measures the text and knows
 * the source numbers; Pictures may have no picture to give, and then the item is shown without
 * one.
 */
#include "pdf/ItemRendering.h"

#include "model/Duration.h"
#include "model/Text.h"
#include "pdf/HiddenBoxes.h"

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

ItemRendering::ItemRendering(Layout& layout, Pictures& pictures) : layout_(layout), pictures_(pictures) {}

// A file without a number in the layout's table is shown as "Source 0".
std::string ItemRendering::sourceLabel(const Evidence& item) const {
    const auto found = layout_.sourceNumbers().find(item.fileID);
    return "Source " + std::to_string(found == layout_.sourceNumbers().end() ? 0 : found->second);
}

std::vector<Piece> ItemRendering::pieces(const Evidence& item) {
    Layout& layout = layout_;
    const double column = layout.columnWidth();
    const Settings& settings = layout.settings;
    // The check for an empty owner name matters: without it, items with no sender would count as
    // the owner's whenever no name is set.
    const bool mine = !settings.ownerName.empty() && item.sender == settings.ownerName;
    std::vector<Piece> pieces;
    double spacing = 8;
    switch (item.kind) {
    case ItemKind::message: {
        if (item.isSystem()) {
            return layout.paragraph(layout.redact(item.text), 8.5, Layout::muted, false, true, 0.5, 8);
        }
        spacing = 6;
        pieces.push_back(meta(
            "", layout.redact(item.sender),
            " · " + layout.dateText("h:mm a", item.date) + " · " + sourceLabel(item) + entryOf(item), mine));
        // The text stays unredacted until the bubble is made. If it were redacted first, a hidden
        // phrase inside the file name could change the marker, and the replacements below would no
        // longer find it.
        std::string text = item.text;
        if (item.imageURL) {
            // Without a picture the marker stays in the text, so that the reader still sees that
            // something was attached.
            if (auto picture = pictures_.imagePiece(*item.imageURL, mine ? 1 : 0, 0.5 * column, 220, {})) {
                pieces.push_back(std::move(*picture));
                // The picture stands for the attachment: its marker goes.
                if (item.attachmentName) {
                    text = replaceAll(text, "<attached: " + *item.attachmentName + ">", "");
                    text = replaceAll(text, *item.attachmentName + " (file attached)", "");
                }
                text = trimmed(text);
            }
        }
        // A message that was nothing but a marker, such as "a.jpg (file attached)", is empty by
        // now and gets no bubble under its picture.
        if (!text.empty()) {
            append(pieces, bubble(layout.redact(text), mine));
        }
        break;
    }
    case ItemKind::call: {
        spacing = 6;
        pieces.push_back(
            meta(layout.dateText("h:mm a", item.date) + " · " + sourceLabel(item) + entryOf(item), mine));
        std::string text = "☎ " + item.text;
        if (!item.sender.empty()) {
            text += " from " + layout.redact(item.sender);
        }
        // A call of unknown or zero length shows no duration.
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
        // Only screenshots are masked; for photos and videos the mask stays empty, and so does the
        // note on covered lines.
        std::vector<TextBox> mask;
        if (item.kind == ItemKind::screenshot) {
            mask = hiddenBoxes(item, settings.hiddenText);
        }
        std::string covered;
        if (!mask.empty()) {
            covered =
                " · " + std::to_string(mask.size()) + " line" + (mask.size() == 1 ? "" : "s") + " covered";
        }
        pieces.push_back(meta(label + " · " + layout.dateText("h:mm a", item.date) + " · " +
                                  sourceLabel(item) + estimatedOf(item) + covered,
                              false));
        std::optional<Piece> picture;
        if (item.imageURL) {
            // Screenshots are given less of the column than photos and video frames: with a column
            // of 500, 200 against 350.
            const double factor = item.kind == ItemKind::screenshot ? 0.4 : 0.7;
            picture = pictures_.imagePiece(*item.imageURL, 0, factor * column, 320, mask);
        }
        if (picture) {
            // Only a video says in words that its picture is missing; a photo or screenshot then
            // shows just its detail line.
            pieces.push_back(std::move(*picture));
        } else if (item.kind == ItemKind::video) {
            append(pieces, layout.paragraph("(No preview frame.)", 9, Layout::muted, false, false, 0, 6));
        }
        break;
    }
    case ItemKind::document: {
        // For a document, sender is the category and text the name, which is passed as a part of
        // its own so that the layout can tell it from the words around it.
        pieces.push_back(meta(item.sender + " · ", layout.redact(item.text),
                              " · " + sourceLabel(item) + estimatedOf(item), false));
        if (item.imageURL) {
            if (auto page = pictures_.documentPiece(*item.imageURL)) {
                pieces.push_back(std::move(*page));
            }
        }
        break;
    }
    case ItemKind::email: {
        pieces.push_back(meta("Email · " + layout.dateText("h:mm a", item.date) + " · " + sourceLabel(item) +
                                  entryOf(item),
                              false));
        // Cut before redaction, so that the cut does not depend on the hidden phrases.
        std::string body = item.text;
        // Counted in characters as the reader sees them, so the cut cannot split an accented
        // letter or an emoji. A body of exactly 2500 is kept whole; one of 2501 is cut to 2500 and
        // gets the note.
        if (graphemeCount(body) > kEmailCharacters) {
            body = graphemePrefix(body, kEmailCharacters) + "\n[… continues in the original email]";
        }
        append(pieces, card(layout.redact(item.heading), layout.redact(body)));
        break;
    }
    }
    // The gap is added to the last piece, not made a piece of its own. A fill does not grow with
    // it, as its outline was fixed earlier from the height before. back() is valid because every
    // case that gets here has added its detail line first; a new kind must do so too.
    pieces.back().height += spacing;
    return pieces;
}

Piece ItemRendering::meta(std::string_view text, bool right) {
    return meta(text, "", "", right);
}

Piece ItemRendering::meta(std::string_view before, std::string_view outside, std::string_view after,
                          bool right) {
    const Layout::Line line =
        layout_.shortened(before, outside, after, 8.5, layout_.columnWidth(), Layout::muted, false, false);
    Piece piece;
    piece.height = line.height + 3;
    // Keeps the line from being left at the foot of a page, apart from what it describes.
    piece.keepWithNext = true;
    // On the right the line has to end at the margin, so its start depends on its width: with a
    // page 600 wide, a margin of 50 and a line of 120, it starts at 430.
    const double x = right ? layout_.width - Layout::margin - line.width : Layout::margin;
    piece.draw = [line, x](platform::Canvas& canvas, double top) { line.draw(canvas, x, top); };
    return piece;
}

// Makes one piece per line, and stacked they look like a single filled box. The slices are told
// whether they are first or last, as only the ends have padding; a single line is both, so a
// height of 13 with a padding of 5 gives 23. No lines give no pieces.
std::vector<Piece> ItemRendering::filledSlices(std::vector<Layout::Line> typeset, double left,
                                               double boxWidth, const Colour& fill, double padding,
                                               double inset, std::size_t titleLines) {
    std::vector<Piece> pieces;
    const std::size_t count = typeset.size();
    for (std::size_t i = 0; i < count; ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == count;
        Piece piece;
        // The extra 6 sets the last line of a title off from the body. With titleLines at 0, as
        // for bubbles, it is never added.
        piece.height =
            typeset[i].height + (first ? padding : 0) + (last ? padding : 0) + (i + 1 == titleLines ? 6 : 0);
        // A card's title stays with the first line of its body.
        piece.keepWithNext = i < titleLines;
        // The overlap enlarges only the fill, not the height of the piece, so the lines keep their
        // distance: a slice of 13 is filled to 13.5. The last slice has nothing below it and gets
        // none.
        const Path outline =
            layout_.slice(Rect{left, 0, boxWidth, piece.height + (last ? 0 : kSliceOverlap)}, first, last);
        // The line is moved out of the list here, so its height has to be read before this point.
        piece.draw = [line = std::move(typeset[i]), outline, fill, x = left + inset,
                      lineTop = first ? padding : 0](platform::Canvas& canvas, double top) {
            // The outline was built with its top at 0, so the origin is shifted for the fill
            // alone. After restore the text is placed by its full position again; inside the
            // shift, top would count twice.
            canvas.save();
            canvas.translate(0, top);
            canvas.setColour(fill.red, fill.green, fill.blue);
            outline.apply(canvas);
            canvas.fill();
            canvas.restore();
            line.draw(canvas, x, top + lineTop);
        };
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// The box shrinks to its widest line. With a column of 500 the text wraps at 340; if the widest
// line is 200, the box is 216 wide, which is 8 on either side. The owner's bubbles end at the
// right margin, the others start at the left one.
std::vector<Piece> ItemRendering::bubble(std::string_view text, bool mine) {
    std::vector<Layout::Line> typeset =
        layout_.lines(text, 10.5, 0.68 * layout_.columnWidth(), Layout::ink, false, false);
    double widest = 0;
    for (const Layout::Line& line : typeset) {
        widest = std::max(widest, line.width);
    }
    const double bubbleWidth = widest + 16;
    const double left = mine ? layout_.width - Layout::margin - bubbleWidth : Layout::margin;
    return filledSlices(std::move(typeset), left, bubbleWidth,
                        mine ? Layout::outgoingFill : Layout::incomingFill, 5, 8, 0);
}

// Unlike a bubble, a card has a fixed width, and the 20 taken off for the text is the inset of 10
// on both sides. Title and body are typeset apart because only the title is bold, then joined into
// one list so that they share a single box; titleLines marks where the body begins.
std::vector<Piece> ItemRendering::card(std::string_view title, std::string_view body) {
    const double cardWidth = 0.86 * layout_.columnWidth();
    std::vector<Layout::Line> typeset = layout_.lines(title, 9.5, cardWidth - 20, Layout::ink, true, false);
    const std::size_t titleLines = typeset.size();
    for (Layout::Line& line : layout_.lines(body, 9.5, cardWidth - 20, Layout::ink, false, false)) {
        typeset.push_back(std::move(line));
    }
    return filledSlices(std::move(typeset), Layout::margin, cardWidth, kCardFill, 10, 10, titleLines);
}

} // namespace orvanta
