// The LINE reader and day-header test over arbitrary bytes.
#include "model/Importer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Tries the first line as a day header, then reads the whole input as a chat, which must either
// hold items or be refused with EvidenceError.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvanta::Importer::lineDay(text.substr(0, text.find('\n')));
    try {
        const auto chat = orvanta::Importer::line(text, "f");
        if (chat.items.empty()) {
            __builtin_trap();
        }
    } catch (const orvanta::EvidenceError&) {
    }
    return 0;
}
