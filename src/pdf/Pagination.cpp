/*
 * Stacks pieces downwards into pages and notes the page on which each marker lands. The pieces are
 * built in reading order, then placed in a single pass that moves each into its page. They are
 * built anew on every call, so they pick up contents numbers and picture sizes that changed since
 * the last one.
 */
#include "pdf/Layout.h"

#include <algorithm>

namespace orvanta {

Layout::Pagination Layout::pages(std::vector<Piece> pieces) const {
    Pagination result;
    result.pages.emplace_back();
    const double bottom = height - bottomMargin;
    const double band = bottom - contentTop;
    double y = contentTop;
    auto newPage = [&] {
        result.pages.emplace_back();
        y = contentTop;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (piece.breakBefore && !result.pages.back().empty()) {
            newPage();
        }
        // A chain of keeps needs room for itself and the piece that ends it.
        double need = piece.height;
        // With 20 left on the page, a piece of 15 kept with one of 30 needs 45, so both go to the
        // next page.
        for (std::size_t next = i; next + 1 < pieces.size() && pieces[next].keepWithNext; ++next) {
            need += pieces[next + 1].height;
            if (need >= band) {
                break; // capped below: the rest of the chain changes nothing
            }
        }
        // An empty page takes whatever comes: a piece taller than the band overflows it rather
        // than leaving a blank page before it.
        if (y + std::min(band, need) > bottom && !result.pages.back().empty()) {
            newPage();
        }
        // Noted after the breaks, so the number, counted from 1, is the page the piece lands on.
        if (piece.marker) {
            result.markers[*piece.marker] = static_cast<int>(result.pages.size());
        }
        const double top = y;
        y += piece.height;
        result.pages.back().push_back({std::move(piece), top});
    }
    return result;
}

Layout::Pagination Layout::paginate(const std::map<std::string, int>& contentsPages) {
    std::vector<Piece> pieces = cover(contentsPages);
    for (std::vector<Piece> part : {timeline(), appendix()}) {
        pieces.insert(pieces.end(), std::make_move_iterator(part.begin()),
                      std::make_move_iterator(part.end()));
    }
    return pages(std::move(pieces));
}

} // namespace orvanta
