// Builds ZIP archives for the tests and benchmarks, with every field open to tampering.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::test {

// Raw DEFLATE (no zlib header or trailer) of the bytes, at a zlib level from 1 to 9.
std::string deflateRaw(const std::string& bytes, int level = 6);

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
    int level = 6; // of DEFLATE
};

// Writes an archive member by member, without holding the members: the directory is kept and written
// after the last.
class ZipWriter {
public:
    explicit ZipWriter(std::ostream& out) : out_(out) {}
    void add(const ZipMember& member);
    // The directory and its end record, with the archive's comment.
    void finish(const std::string& comment = {});

private:
    std::ostream& out_;
    std::string central_;
    std::uint64_t offset_ = 0;
    std::uint32_t count_ = 0;
};

// A whole archive in memory.
std::string zipArchive(const std::vector<ZipMember>& members, const std::string& comment = {});

} // namespace orvanta::test
