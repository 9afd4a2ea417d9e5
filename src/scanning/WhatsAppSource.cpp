// A WhatsApp chat text (from a text file or an archive) to its source.
#include "scanning/ChatSources.h"

#include "model/Importer.h"
#include "model/Text.h"

namespace orvanta::Scanner {

namespace {

const Regex& attachedPattern() {
    static const Regex pattern("<attached: ([^>]+)>");
    return pattern;
}

const Regex& fileAttachedPattern() {
    static const Regex pattern(R"(^(\S.*\.\w{2,4}) \(file attached\))");
    return pattern;
}

std::optional<std::string> attachmentName(const std::string& text) {
    for (const Regex* pattern : {&attachedPattern(), &fileAttachedPattern()}) {
        if (auto match = pattern->firstMatch(text); match && match->has(1)) {
            return (*match)[1];
        }
    }
    return std::nullopt;
}

std::string withoutPrefix(std::string_view name) {
    for (std::string_view prefix :
         {"WhatsApp Chat with ", "WhatsApp Chat - ", "WhatsApp-Chat mit ", "Chat de WhatsApp con "}) {
        if (name.starts_with(prefix)) {
            return std::string(name.substr(prefix.size()));
        }
    }
    return std::string(name);
}

} // namespace

std::variant<Source, SkippedFile> whatsappSource(std::string_view text, const FileRecord& file,
                                                 std::string_view name, DateOrder order,
                                                 const std::filesystem::path& mediaDir, ConsumedSet& consumed,
                                                 const RecordFunction& record) {
    std::vector<std::string> notes;
    if (order == DateOrder::automatic) {
        if (const auto detected = Importer::detectOrder(text)) {
            order = *detected;
        } else {
            order = DateOrder::dayFirst;
            notes.emplace_back(
                "The dates could be day/month or month/day; day first was assumed. Change Date "
                "order if they look wrong.");
        }
    }
    ImportResult result;
    try {
        result = Importer::whatsapp(text, file.sha256, order);
    } catch (const std::exception& error) {
        return SkippedFile{file.path, std::string("Looks like a WhatsApp chat, but: ") + error.what()};
    }
    for (Evidence& item : result.items) {
        item.attachmentName = attachmentName(item.text);
    }
    std::vector<FileRecord> media;
    attach(result.items, folderResolver(mediaDir), consumed, record, media);
    notes.insert(notes.end(), result.notes.begin(), result.notes.end());
    return chatSource(SourceKind::whatsapp, file, std::move(media), std::move(result.items),
                      withoutPrefix(name), std::move(notes));
}

} // namespace orvanta::Scanner
