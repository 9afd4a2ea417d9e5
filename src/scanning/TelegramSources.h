// One source per chat of a Telegram export.
#pragma once

#include "model/Records.h"
#include "model/TelegramReader.h"
#include "scanning/Attachments.h"

#include <filesystem>
#include <vector>

namespace orvanta::Scanner {

// One source per chat of a Telegram export file; identities are the fingerprint, ":" and the name.
std::vector<Source> telegramSources(std::vector<Importer::TelegramChat> chats, const FileRecord& file,
                                    const std::filesystem::path& jsonFile, ConsumedSet& consumed,
                                    const RecordFunction& record);

} // namespace orvanta::Scanner
