// The Messenger and Instagram look test, reader and text repair over arbitrary bytes. The reader reads
// only part of what a full parse builds, yet must fail exactly when the full parser fails on the bytes
// after a byte-order mark.
#include "model/Importer.h"

#include <simdjson.h>
#include <unicode/timezone.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    orvanta::Importer::isMeta(bytes);
    orvanta::Importer::fixMeta(bytes);
    const std::string_view json = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool isJson = parser.parse(json.data(), json.size()).get(root) == simdjson::SUCCESS;
    bool parseFailed = false;
    try {
        const auto file = orvanta::Importer::meta(bytes, "f", *zone);
        std::int64_t previous = 0;
        for (const auto& item : file.items) {
            // Positions count up from the last element.
            if (item.position <= previous) {
                __builtin_trap();
            }
            previous = item.position;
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
