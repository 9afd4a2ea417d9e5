// The items of an e-mail file.
#include "scanning/EmailItems.h"

#include "model/Importer.h"

namespace orvanta::Scanner {

std::vector<Evidence> emailItems(std::string_view text, const FileRecord& file) {
    std::vector<Evidence> items;
    std::int64_t position = 0;
    for (const auto& message : Importer::emails(text)) {
        // Every message uses up its number, also one without a readable date.
        if (auto item = Importer::email(message, file.sha256, ++position)) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

} // namespace orvanta::Scanner
