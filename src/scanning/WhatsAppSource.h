// A WhatsApp chat text (from a text file or an archive) to its source.
#pragma once

#include "model/Records.h"
#include "scanning/Attachments.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta::Scanner {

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

} // namespace orvanta::Scanner
