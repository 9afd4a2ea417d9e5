// The Telegram look test and reader over arbitrary bytes. The reader reads only part of what a
// full parse builds, yet must fail exactly when the full parser fails.
#include "model/Importer.h"

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    orvanta::Importer::isTelegram(bytes);
    orvanta::Importer::telegramText(bytes);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool isJson = parser.parse(bytes.data(), bytes.size()).get(root) == simdjson::SUCCESS;
    bool parseFailed = false;
    try {
        for (const auto& chat : orvanta::Importer::telegram(bytes, "f")) {
            if (chat.items.empty()) {
                __builtin_trap();
            }
        }
    } catch (const orvanta::EvidenceError&) {
    } catch (const simdjson::simdjson_error&) {
        parseFailed = true;
    }
    if (parseFailed == isJson) {
        __builtin_trap();
    }
    return 0;
}
