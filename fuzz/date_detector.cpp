// Dates in free text and in file names, and document categories, from arbitrary bytes.
#include "platform/DateDetector.h"
#include "scanning/FileCategory.h"
#include "scanning/LooseFileDates.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const auto detector = orvanta::platform::DateDetector::make();
    std::size_t previousEnd = 0;
    for (const auto& match : detector->matches(text)) {
        // In text order, not overlapping, never empty.
        if (match.begin < previousEnd || match.end <= match.begin ||
            match.text.size() != match.end - match.begin) {
            __builtin_trap();
        }
        if (match.unixSeconds && !std::isfinite(*match.unixSeconds)) {
            __builtin_trap();
        }
        previousEnd = match.end;
    }
    orvanta::Scanner::firstDate(text);
    orvanta::Scanner::dateInName(text);
    orvanta::Scanner::category(text, text);
    return 0;
}
