// Linking the files that chat messages name as their attachments.
//
// The scan hands over two pieces of its state:
// - `consumed`, the standardized absolute paths of files that belong to a chat already read; the
//   scan passes over them without an entry. The operations of the chat sources add to it.
// - its record step (RecordStep.h): given a file and an optional display path, the file's record and
//   bytes, or none after the step itself has reported the file as unreadable or as a copy.
#pragma once

#include "model/Records.h"
#include "scanning/RecordStep.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvanta::Scanner {

using ConsumedSet = std::set<std::string>;

// An attachment name to the file it names, or none.
using AttachmentResolver = std::function<std::optional<std::filesystem::path>(const std::string& name)>;

// Links the pictures that the items name: every named file that exists is consumed; pictures are
// recorded, added to `records` once, and set as the items' images.
void attach(std::vector<Evidence>& items, const AttachmentResolver& resolve, ConsumedSet& consumed,
            const RecordFunction& record, std::vector<FileRecord>& records);

// The folder joined with a name, when the result stays below the folder and no part of the way below
// it is a symbolic link: a name never climbs out of the folder it is looked up in, nor follows a link.
std::optional<std::filesystem::path> below(const std::filesystem::path& folder, const std::string& name);

// Names relative to a folder (WhatsApp's media folder).
AttachmentResolver folderResolver(const std::filesystem::path& folder);
// Names relative to the folder of the export file.
AttachmentResolver telegramResolver(const std::filesystem::path& jsonFile);
// Names written from the root of the download: tried from the file's folder upwards, the materials
// folder last.
AttachmentResolver metaResolver(const std::filesystem::path& jsonFile,
                                const std::filesystem::path& materialsFolder);

} // namespace orvanta::Scanner
