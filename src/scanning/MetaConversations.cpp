// Messenger and Instagram conversations: the message files of one folder become one source.
#include "scanning/MetaConversations.h"

#include "model/Text.h"
#include "scanning/ChatSource.h"

#include <algorithm>

namespace orvanta::Scanner {

// Merges one message file into the group of its folder. The first file of a folder fixes the
// group's kind and title; later ones add only files and items.
void ConversationGroups::add(const std::filesystem::path& jsonFile, const FileRecord& file,
                             Importer::MetaFile messages, const std::filesystem::path& materialsFolder,
                             ConsumedSet& consumed, const RecordFunction& record) {
    std::vector<Evidence>& items = messages.items;
    std::vector<FileRecord> pictures;
    attach(items, metaResolver(jsonFile, materialsFolder), consumed, record, pictures);
    const std::filesystem::path full = standardized(jsonFile);
    // The whole path is searched, in lower case, so a parent folder such as "Instagram-export" is
    // enough; anything else counts as Messenger.
    const SourceKind kind = lowercased(full.string()).find("instagram") != std::string::npos
                                ? SourceKind::instagram
                                : SourceKind::messenger;
    const std::string key = full.parent_path().string();
    auto [entry, inserted] = groups_.try_emplace(key);
    Group& group = entry->second;
    if (inserted) {
        // `order_` and `groups_` must grow together: the map sorts by path, and sources() looks up
        // every key listed here.
        order_.push_back(key);
        group.kind = kind;
        group.title = std::move(messages.title);
    }
    // The message file goes in before its pictures, so a group is never without files and its
    // first one is a message file.
    group.files.push_back(file);
    group.files.insert(group.files.end(), pictures.begin(), pictures.end());
    group.items.insert(group.items.end(), std::make_move_iterator(items.begin()),
                       std::make_move_iterator(items.end()));
}

// Callable on an expiring object only, as the groups' items are moved out. The note shows
// America/New_York as "America/New York".
std::vector<Source> ConversationGroups::sources(std::string_view zoneIdentifier) && {
    const std::string note = "Times converted from UTC to " + replaceAll(zoneIdentifier, "_", " ") +
                             ". Change Time zone if that is wrong.";
    std::vector<Source> sources;
    sources.reserve(order_.size());
    for (const std::string& key : order_) {
        Group& group = groups_.at(key);
        // By date, equal dates in their order; the items move once.
        std::vector<std::pair<Date, std::size_t>> order;
        order.reserve(group.items.size());
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            order.emplace_back(group.items[i].date, i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Evidence> items;
        items.reserve(order.size());
        for (const auto& [date, i] : order) {
            items.push_back(std::move(group.items[i]));
        }
        // Swapping with an empty vector frees the moved-from items' memory before the next group
        // is built; clear() would keep the capacity.
        std::vector<Evidence>().swap(group.items);
        // The first file is passed as the source's main record and the others as the rest; add()
        // guarantees that there is a first.
        std::vector<FileRecord> rest(group.files.begin() + 1, group.files.end());
        sources.push_back(chatSource(group.kind, group.files.front(), std::move(rest), std::move(items),
                                     group.title, {note}));
    }
    return sources;
}

} // namespace orvanta::Scanner
