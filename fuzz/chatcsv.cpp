// The CSV tokenizer, header test and chat-table reader over arbitrary bytes.
#include "model/Importer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvanta::Importer::csvHeader(text);
    try {
        for (const auto& record : orvanta::Importer::csvRows(text)) {
            // The tokenizer keeps no record of empty cells only.
            bool filled = false;
            for (const auto& cell : record) {
                filled = filled || !cell.empty();
            }
            if (!filled) {
                __builtin_trap();
            }
        }
    } catch (const orvanta::EvidenceError&) {
    }
    try {
        orvanta::Importer::csv(text, "f", orvanta::DateOrder::dayFirst);
    } catch (const orvanta::EvidenceError&) {
    }
    return 0;
}
