// Builds ZIP archives in memory for tests, with every field open to tampering.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::test {

// Raw DEFLATE (no zlib header or trailer) of the bytes.
std::string deflateRaw(const std::string& bytes);

struct ZipMember {
    ZipMember(std::string name, std::string data, std::uint16_t method = 8,
              std::optional<std::uint32_t> declaredSize = std::nullopt,
              std::optional<std::uint32_t> declaredCompressedSize = std::nullopt,
              std::optional<std::uint32_t> localOffset = std::nullopt)
        : name(std::move(name)), data(std::move(data)), method(method), declaredSize(declaredSize),
          declaredCompressedSize(declaredCompressedSize), localOffset(localOffset) {}

    std::string name;
    std::string data; // unpacked bytes
    std::uint16_t method = 8;
    // Overrides of what the central directory declares.
    std::optional<std::uint32_t> declaredSize;
    std::optional<std::uint32_t> declaredCompressedSize;
    std::optional<std::uint32_t> localOffset;
    // Replaces the stored (compressed) bytes.
    std::optional<std::string> stored;
};

std::string zipArchive(const std::vector<ZipMember>& members, const std::string& comment = {});

} // namespace orvanta::test
