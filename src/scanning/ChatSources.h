// Chat sources of the scan: WhatsApp archives and texts, attachments, Telegram chats, Messenger and
// Instagram conversations, the common source builder and e-mail items.
//
// The scan hands over two pieces of its state:
// - `consumed`, the standardized absolute paths of files that belong to a chat already read; the
//   scan passes over them without an entry. The operations here add to it.
// - its record step (RecordStep.h): given a file and an optional display path, the file's record and
//   bytes, or none after the step itself has reported the file as unreadable or as a copy.
#pragma once

#include "model/MetaReader.h"
#include "model/Records.h"
#include "model/TelegramReader.h"
#include "scanning/RecordStep.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta::Scanner {

using ConsumedSet = std::set<std::string>;

// An attachment name to the file it names, or none.
using AttachmentResolver = std::function<std::optional<std::filesystem::path>(const std::string& name)>;

// The temporary folder of an extracted archive: <temporary directory>/Orvanta/<first 16 characters
// of the fingerprint>. Made once per archive content and reused by later scans.
std::filesystem::path archiveFolder(std::string_view fingerprint);

// Extracts a WhatsApp archive into its temporary folder (only when the chat file is not there yet)
// and returns the extracted chat file; none when the archive holds no readable WhatsApp chat.
// Concurrent calls for the same archive, also from other processes, do not disturb each other.
std::optional<std::filesystem::path> extractWhatsAppZip(const std::filesystem::path& archive,
                                                        std::string_view fingerprint);

// The record step for members of an extracted archive: each member's display path is the archive's
// display path, " › " and the member's file name.
RecordFunction archiveMemberRecord(RecordFunction record, std::string archiveDisplayPath);

// A WhatsApp chat text to its source, or to the skipped main file when the reader rejects it.
// Attachment names are looked up in `mediaDir`.
std::variant<Source, SkippedFile> whatsappSource(std::string_view text, const FileRecord& file,
                                                 std::string_view name, DateOrder order,
                                                 const std::filesystem::path& mediaDir, ConsumedSet& consumed,
                                                 const RecordFunction& record);

// The two halves of whatsappSource: reading the text (pure, on any thread) and making the source, which
// links the attachments.
struct WhatsAppReading {
    std::optional<ImportResult> result; // none when the reader refused the text
    std::string error;                  // the reader's message then
    std::vector<std::string> notes;     // the undecided-order note, when there is one
};
WhatsAppReading readWhatsApp(std::string_view text, std::string_view fileID, DateOrder order);
std::variant<Source, SkippedFile> whatsappSource(WhatsAppReading reading, const FileRecord& file,
                                                 std::string_view name, const std::filesystem::path& mediaDir,
                                                 ConsumedSet& consumed, const RecordFunction& record);

// Links the pictures that the items name: every named file that exists is consumed; pictures are
// recorded, added to `records` once, and set as the items' images.
void attach(std::vector<Evidence>& items, const AttachmentResolver& resolve, ConsumedSet& consumed,
            const RecordFunction& record, std::vector<FileRecord>& records);

// Names relative to a folder (WhatsApp's media folder).
AttachmentResolver folderResolver(const std::filesystem::path& folder);
// Names relative to the folder of the export file.
AttachmentResolver telegramResolver(const std::filesystem::path& jsonFile);
// Names written from the root of the download: tried from the file's folder upwards, the materials
// folder last.
AttachmentResolver metaResolver(const std::filesystem::path& jsonFile,
                                const std::filesystem::path& materialsFolder);

// One source per chat of a Telegram export file; identities are the fingerprint, ":" and the name.
std::vector<Source> telegramSources(std::vector<Importer::TelegramChat> chats, const FileRecord& file,
                                    const std::filesystem::path& jsonFile, ConsumedSet& consumed,
                                    const RecordFunction& record);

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

// The source of a chat: identity, name (the senders when the given one is unusable) and detail.
Source chatSource(SourceKind kind, const FileRecord& main, std::vector<FileRecord> media,
                  std::vector<Evidence> items, std::string name, std::vector<std::string> notes);

// " · " and the months of the first and last item ("Jan 2024 – Jun 2025"); empty without items.
std::string range(const Source& source);

// The dated messages of an e-mail file, numbered by their place among all its messages.
std::vector<Evidence> emailItems(std::string_view text, const FileRecord& file);

} // namespace orvanta::Scanner
