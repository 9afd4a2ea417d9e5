// The items of an e-mail file.
#include "scanning/EmailItems.h"

#include "model/Importer.h"

namespace orvanta::Scanner {

std::vector<Evidence> emailItems(std::string_view text, const FileRecord& file, const std::stop_token& stop) {
    std::vector<Evidence> items;
    std::int64_t position = 0;
    const SharedText fileID(file.sha256);
    Importer::EmailSplitter messages(text);
    while (const auto message = messages.next()) {
        stopIfRequested(stop);
        // Every message uses up its number, also one without a readable date.
        if (auto item = Importer::email(*message, fileID, ++position)) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

} // namespace orvanta::Scanner
