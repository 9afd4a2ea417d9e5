/*
 * Steps from chunk header to chunk header by the declared lengths, until IEND, a chunk that
 * overruns the bytes, or too few bytes for another header.
 */
#include "platform/PngChunks.h"

#include "platform/MappedFile.h"

#include <cstdint>

namespace orvanta::platform {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::uint64_t kMostBeyondEnd = std::uint64_t{16} << 20;

std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

} // namespace

bool pngChunksFit(std::string_view bytes) {
    if (!bytes.starts_with(kSignature)) {
        return true;
    }
    std::uint64_t at = kSignature.size();
    // Each chunk: length, type, data, check sum.
    while (at + 8 <= bytes.size()) {
        const std::uint64_t length = bigEndian(bytes, static_cast<std::size_t>(at));
        // The 12 is length, type and check sum, 4 bytes each; in 64 bits a length near 4 GiB
        // cannot wrap.
        const std::uint64_t end = at + 12 + length;
        if (end > bytes.size()) {
            // In 100 bytes, a chunk at 8 declaring 1000 ends at 1020, 920 beyond, and passes.
            return end - bytes.size() <= kMostBeyondEnd;
        }
        if (bytes.substr(static_cast<std::size_t>(at) + 4, 4) == "IEND") {
            return true;
        }
        at = end;
    }
    return true;
}

bool pngChunksFit(const std::filesystem::path& file) {
    const auto mapped = MappedFile::open(file);
    return !mapped || pngChunksFit(mapped->bytes());
}

} // namespace orvanta::platform
