// What one evidence PDF is made from.
#pragma once

#include "model/Records.h"
#include "model/Settings.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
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

// The input of a document of the selected items (Selection::selected), or of their first `limit`: a copy
// of the settings, every file record of the scan, and the conversations among the items taken.
ExportInput exportInput(const ScanResult& scan, const Settings& settings,
                        std::optional<std::size_t> limit = std::nullopt);
// The same from items already selected, so that a caller holding them does not select again.
ExportInput exportInput(const std::vector<Evidence>& selected, const ScanResult& scan,
                        const Settings& settings, std::optional<std::size_t> limit = std::nullopt);

} // namespace orvanta
