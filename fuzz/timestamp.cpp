// The timestamp parser: its fixed forms must answer exactly as the date patterns do.
#include "model/Dates.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto order : {orvanta::DateOrder::dayFirst, orvanta::DateOrder::monthFirst}) {
        if (orvanta::Importer::date(text, order) != orvanta::Importer::detail::dateByPatterns(text, order)) {
            __builtin_trap();
        }
    }
    return 0;
}
