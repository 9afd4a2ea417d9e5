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
        // Entries read one by one may repeat one large stream many times; keep those runs small.
        std::int64_t total = 0;
        for (const auto& entry : zip.entries()) {
            total += entry.method == 0 ? entry.compressedSize : entry.size;
        }
        for (const auto& entry : zip.entries()) {
            if (total > (16 << 20)) {
                break;
            }
            try {
                const std::string unpacked = zip.contents(entry);
                if (entry.method == 8 && unpacked.size() != static_cast<std::size_t>(entry.size)) {
                    __builtin_trap();
                }
            } catch (const orvanta::EvidenceError&) {
            }
        }
        // Extraction bounds itself: entries that share bytes are refused, and it never writes more than
        // 1032 times the archive's size.
        const fs::path scratch = fs::current_path() / "zip-out";
        fs::remove_all(scratch);
        try {
            zip.extract(scratch);
        } catch (const orvanta::EvidenceError&) {
        } catch (const fs::filesystem_error&) {
        }
        std::int64_t written = 0;
        if (fs::exists(scratch)) {
            for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
                if (entry.is_regular_file()) {
                    written += static_cast<std::int64_t>(entry.file_size());
                }
            }
        }
        if (written > 1032 * static_cast<std::int64_t>(bytes.size())) {
            __builtin_trap();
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
