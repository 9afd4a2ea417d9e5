// Decoding a stored settings record from arbitrary bytes.
#include "model/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto settings = orvanta::Settings::decode(bytes)) {
        // What decodes must encode and decode back to the same record.
        auto again = orvanta::Settings::decode(settings->encode());
        if (!again || !(*again == *settings)) {
            __builtin_trap();
        }
    }
    return 0;
}
