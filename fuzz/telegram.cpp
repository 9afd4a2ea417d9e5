// The Telegram look test and reader over arbitrary bytes. The reader reads only part of what a
// full parse builds, yet must fail exactly when the full parser fails on the bytes after a byte-order
// mark, or finds neither an object nor an array at the top.
#include "model/Importer.h"

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    orvanta::Importer::isTelegram(bytes);
    orvanta::Importer::telegramText(bytes);
    const std::string_view json = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool isJson = parser.parse(json.data(), json.size()).get(root) == simdjson::SUCCESS &&
                        (root.is_object() || root.is_array());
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
