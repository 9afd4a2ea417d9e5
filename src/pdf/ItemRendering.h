// The pieces of one item: its meta line, its chat bubble, card, picture or document page.
#pragma once

#include "model/Records.h"
#include "pdf/Layout.h"
#include "pdf/PicturePieces.h"
#include "pdf/Piece.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

class ItemRendering {
public:
    ItemRendering(Layout& layout, Pictures& pictures);

    // The item's pieces in order; the last one carries the space after the item.
    std::vector<Piece> pieces(const Evidence& item);
    // "Source N" of the item's file (0 when it has no number).
    std::string sourceLabel(const Evidence& item) const;
    // A muted line that keeps with the next piece, flush left or right, laid out left to right.
    Piece meta(std::string_view text, bool right);
    // The same of before + outside + after, where outside is text from the material (a name, a file
    // name): read in its own direction, and shortened in its middle when the line would not fit.
    Piece meta(std::string_view before, std::string_view outside, std::string_view after, bool right);
    // A chat bubble, one piece per line, on the right for the applicant's own messages.
    std::vector<Piece> bubble(std::string_view text, bool mine);
    // A grey card with a bold title above the body, one piece per line.
    std::vector<Piece> card(std::string_view title, std::string_view body);

private:
    // One piece per line on a filled box of the given width, its ends rounded: padding above the first
    // line and below the last, lines drawn inset from the box's left edge, 6 more below the last of the
    // first titleLines lines.
    std::vector<Piece> filledSlices(std::vector<Layout::Line> typeset, double left, double boxWidth,
                                    const Colour& fill, double padding, double inset, std::size_t titleLines);

    Layout& layout_;
    Pictures& pictures_;
};

} // namespace orvanta
