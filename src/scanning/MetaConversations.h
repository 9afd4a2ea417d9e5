// Messenger and Instagram conversations: the message files of one folder become one source.
#pragma once

#include "model/MetaReader.h"
#include "model/Records.h"
#include "scanning/Attachments.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::Scanner {

// Messenger and Instagram message files, merged per folder during one scan.
class ConversationGroups {
public:
    // A message file as the reader has read it.
    void add(const std::filesystem::path& jsonFile, const FileRecord& file, Importer::MetaFile messages,
             const std::filesystem::path& materialsFolder, ConsumedSet& consumed,
             const RecordFunction& record);

    // One source per conversation, items by date, with the note naming the zone's identifier. The
    // groups give their items up to it.
    std::vector<Source> sources(std::string_view zoneIdentifier) &&;

    bool empty() const { return order_.empty(); }

private:
    struct Group {
        SourceKind kind = SourceKind::messenger;
        std::string title;
        std::vector<FileRecord> files;
        std::vector<Evidence> items;
    };
    std::map<std::string, Group> groups_;
    std::vector<std::string> order_; // keys in the order first met
};

} // namespace orvanta::Scanner
