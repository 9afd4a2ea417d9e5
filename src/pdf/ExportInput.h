// What one evidence PDF is made from.
#pragma once

#include "model/Records.h"
#include "model/Settings.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvanta {

struct ExportInput {
    // The items of the document, in selection order (date, file, position).
    std::vector<Evidence> items;
    Settings settings;
    // Every file record of the scan by fingerprint; items' fileID and attachmentID are keys.
    std::map<std::string, FileRecord> files;
    // Distinct fileID values among the message and call items.
    std::int64_t conversationCount = 0;

    bool operator==(const ExportInput&) const = default;
};

} // namespace orvanta
