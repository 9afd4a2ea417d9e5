// Reading a ZIP archive from arbitrary bytes: its directory, every entry, and extraction into a
// scratch folder below the current directory.
#include "scanning/ZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const orvanta::ZipArchive zip(bytes);
        // Overlapping entries can repeat one large stream many times; keep each run small.
        std::int64_t total = 0;
        for (const auto& entry : zip.entries()) {
            total += entry.method == 0 ? entry.compressedSize : entry.size;
        }
        if (total > (16 << 20)) {
            return 0;
        }
        for (const auto& entry : zip.entries()) {
            try {
                const std::string unpacked = zip.contents(entry);
                if (entry.method == 8 && unpacked.size() != static_cast<std::size_t>(entry.size)) {
                    __builtin_trap();
                }
            } catch (const orvanta::EvidenceError&) {
            }
        }
        const fs::path scratch = fs::current_path() / "zip-out";
        fs::remove_all(scratch);
        try {
            zip.extract(scratch);
        } catch (const orvanta::EvidenceError&) {
        } catch (const fs::filesystem_error&) {
        }
        // Nothing may appear beside the destination.
        for (const auto& entry : fs::directory_iterator(fs::current_path())) {
            if (entry.path().filename() != "zip-out") {
                __builtin_trap();
            }
        }
        fs::remove_all(scratch);
    } catch (const orvanta::EvidenceError&) {
    }
    return 0;
}
