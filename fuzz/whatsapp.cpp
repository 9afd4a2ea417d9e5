// The WhatsApp look test and reader over arbitrary bytes: a result or the reader's own error.
#include "model/Importer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvanta::Importer::looksLikeWhatsApp(text);
    for (const auto order : {orvanta::DateOrder::dayFirst, orvanta::DateOrder::monthFirst}) {
        try {
            const auto result = orvanta::Importer::whatsapp(text, "f", order);
            if (result.items.empty()) {
                __builtin_trap();
            }
        } catch (const orvanta::EvidenceError&) {
        }
    }
    return 0;
}
