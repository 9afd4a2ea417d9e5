#include "pdf/Layout.h"

namespace orvanta {

// Pictures and document pages are not drawn yet: every file gives no piece, as an unreadable one does.

void Layout::preparePictures() {}

std::optional<Piece> Layout::imagePiece(const std::filesystem::path&, double, double, double,
                                        const std::vector<TextBox>&) {
    return std::nullopt;
}

std::optional<Piece> Layout::documentPiece(const std::filesystem::path&) {
    return std::nullopt;
}

} // namespace orvanta
