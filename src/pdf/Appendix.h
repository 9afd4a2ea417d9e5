// The appendix: how the file was prepared, and the source files with their fingerprints.
#pragma once

#include "pdf/Layout.h"
#include "pdf/Piece.h"

#include <vector>

namespace orvanta {

// Starts a new page marked "appendix".
std::vector<Piece> appendix(Layout& layout);

} // namespace orvanta
