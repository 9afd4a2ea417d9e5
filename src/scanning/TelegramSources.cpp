// One source per chat of a Telegram export.
#include "scanning/TelegramSources.h"

#include "scanning/ChatSource.h"

namespace orvanta::Scanner {

// Each chat becomes one source, in the order of the export. The consumed set is passed by
// reference through every round, so what one chat's attach call puts in it is there for the next.
std::vector<Source> telegramSources(std::vector<Importer::TelegramChat> chats, const FileRecord& file,
                                    const std::filesystem::path& jsonFile, ConsumedSet& consumed,
                                    const RecordFunction& record) {
    std::vector<Source> sources;
    sources.reserve(chats.size());
    for (auto& chat : chats) {
        std::vector<FileRecord> pictures;
        attach(chat.items, telegramResolver(jsonFile), consumed, record, pictures);
        Source source =
            chatSource(SourceKind::telegram, file, std::move(pictures), std::move(chat.items), chat.name, {});
        // Every chat is built from the same file record, so the name is what tells their sources
        // apart.
        source.id += ":" + chat.name;
        sources.push_back(std::move(source));
    }
    return sources;
}

} // namespace orvanta::Scanner
