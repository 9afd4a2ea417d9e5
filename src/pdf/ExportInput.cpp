/*
 * Makes the input of one document from a selection: the shorter form selects the items and hands
 * them to the longer one, which cuts, copies and counts.
 */
#include "pdf/ExportInput.h"

#include "model/Selection.h"

#include <algorithm>
#include <set>

namespace orvanta {

ExportInput exportInput(const ScanResult& scan, const Settings& settings, std::optional<std::size_t> limit) {
    return exportInput(Selection::selected(scan, settings), scan, settings, limit);
}

ExportInput exportInput(const std::vector<Evidence>& selected, const ScanResult& scan,
                        const Settings& settings, std::optional<std::size_t> limit) {
    ExportInput input;
    // Without a limit all items are taken, and a limit above the size is lowered to it, so the end
    // stays in range: 5 items with a limit of 8 give 5.
    const std::size_t taken = std::min(selected.size(), limit.value_or(selected.size()));
    input.items.assign(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(taken));
    input.settings = settings;
    input.files = scan.files();
    // The views point into input.items, which must not change while this set is in use.
    std::set<std::string_view> conversations;
    for (const Evidence& item : input.items) {
        if (item.kind == ItemKind::message || item.kind == ItemKind::call) {
            conversations.insert(item.fileID);
        }
    }
    input.conversationCount = static_cast<std::int64_t>(conversations.size());
    return input;
}

} // namespace orvanta
