// The items of an e-mail file.
#include "scanning/EmailItems.h"

#include "model/Importer.h"
#include "platform/Jobs.h"
#include "platform/MappedFile.h"

#include <algorithm>

namespace orvanta::Scanner {

namespace {

constexpr std::size_t kStretchBytes = std::size_t{1} << 20;

struct Stretch {
    std::vector<Evidence> items;
    std::int64_t messages = 0;
};

} // namespace

std::vector<Evidence> emailItems(std::string_view text, const FileRecord& file, const std::stop_token& stop) {
    return emailItems(text, file, stop, kStretchBytes);
}

std::vector<Evidence> emailItems(std::string_view text, const FileRecord& file, const std::stop_token& stop,
                                 std::size_t stretchBytes) {
    const SharedText fileID(file.sha256);
    // A large mailbox is read in stretches of whole messages on all workers; each numbers its messages
    // from 1, and the numbers go on from the stretches before.
    std::vector<std::size_t> cuts;
    if (text.size() >= 2 * stretchBytes) {
        cuts = Importer::mailboxCuts(text, std::min(text.size() / stretchBytes, 4 * (platform::workerCount() + 1)));
    }
    std::vector<Stretch> stretches(cuts.size() + 1);
    platform::parallelFor(stretches.size(), [&](std::size_t k) {
        const std::size_t begin = k == 0 ? 0 : cuts[k - 1] + 1;
        const std::size_t end = k < cuts.size() ? cuts[k] : text.size();
        Importer::EmailSplitter messages = cuts.empty() ? Importer::EmailSplitter(text)
                                                        : Importer::EmailSplitter(text, begin, end);
        Stretch& out = stretches[k];
        while (const auto message = messages.next()) {
            stopIfRequested(stop);
            // Every message uses up its number, also one without a readable date.
            if (auto item = Importer::email(*message, fileID, message->position)) {
                out.items.push_back(std::move(*item));
            }
        }
        out.messages = messages.count();
        if (!cuts.empty()) {
            platform::forgetPages(text.substr(begin, end - begin));
        }
    });
    if (stretches.size() == 1) {
        return std::move(stretches.front().items);
    }
    std::size_t total = 0;
    for (const Stretch& stretch : stretches) {
        total += stretch.items.size();
    }
    std::vector<Evidence> items;
    items.reserve(total);
    std::int64_t before = 0;
    for (Stretch& stretch : stretches) {
        for (Evidence& item : stretch.items) {
            item.position += before;
            items.push_back(std::move(item));
        }
        before += stretch.messages;
        std::vector<Evidence>().swap(stretch.items);
    }
    return items;
}

} // namespace orvanta::Scanner
