// The composition of the document: the cover with its contents, the dated sections and, after them, the
// appendix.
#pragma once

#include "model/Records.h"
#include "pdf/ItemRendering.h"
#include "pdf/Layout.h"
#include "pdf/Piece.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

class Composition {
public:
    Composition(Layout& layout, ItemRendering& items);

    struct Section {
        std::string key;
        std::string title;
        std::vector<Evidence> items;
    };

    // Cover, timeline and appendix, in this order; the cover's contents rows show the numbers of
    // contentsPages.
    std::vector<Piece> document(const std::map<std::string, int>& contentsPages);

    std::vector<Piece> cover(const std::map<std::string, int>& contentsPages);
    // Made once (they depend on the input only) and shared by both passes.
    const std::vector<Section>& sections();
    std::vector<Piece> timeline();
    Piece daySeparator(std::string_view day);
    static std::vector<std::string> months(const std::vector<Evidence>& items);
    static std::string stats(const std::vector<Evidence>& items);

private:
    Layout& layout_;
    ItemRendering& items_;
    std::optional<std::vector<Section>> sections_;
};

} // namespace orvanta
