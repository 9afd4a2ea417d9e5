/*
 * Builds ZIP archives byte by byte in memory. zipArchive writes local headers and data into one
 * string while collecting the matching central records in a second, then appends that directory
 * and the end record. Overrides in a ZipMember change only the central record, so it can
 * contradict the local header.
 */
#include "ZipBuilder.h"

#include <zlib.h>

#include <stdexcept>

namespace orvanta::test {

namespace {

// Writes the low byte first, as ZIP requires, and drops bits above 16: 65536 is written as 0.
void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

std::string deflateRaw(const std::string& bytes) {
    z_stream stream{};
    // Negative window bits select raw DEFLATE, the form ZIP entries hold; a positive value would
    // add a zlib header and trailer.
    if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound gives room for the whole result, so one Z_FINISH call must reach the end of the
    // stream; another return code is an error.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        deflateEnd(&stream);
        throw std::runtime_error("deflate");
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string zipArchive(const std::vector<ZipMember>& members, const std::string& comment) {
    std::string out;
    std::string central;
    for (const ZipMember& member : members) {
        // Replacement bytes are taken as they are, even for method 8. Without them, only method 8
        // compresses; other methods store data unchanged.
        const std::string stored =
            member.stored ? *member.stored : (member.method == 8 ? deflateRaw(member.data) : member.data);
        const auto offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034B50);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, member.method);
        put32(out, 0); // time and date
        put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                                                    static_cast<uInt>(member.data.size()))));
        put32(out, static_cast<std::uint32_t>(stored.size()));
        put32(out, static_cast<std::uint32_t>(member.data.size()));
        put16(out, static_cast<std::uint32_t>(member.name.size()));
        put16(out, 0);
        out += member.name;
        out += stored;

        put32(central, 0x02014B50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, member.method);
        put32(central, 0);
        // The central CRC stays zero; only the local header carries the real one, taken over the
        // unpacked data.
        put32(central, 0);
        // An override of 0 still counts, because value_or tests for presence, not for a nonzero
        // value.
        put32(central, member.declaredCompressedSize.value_or(static_cast<std::uint32_t>(stored.size())));
        put32(central, member.declaredSize.value_or(static_cast<std::uint32_t>(member.data.size())));
        put16(central, static_cast<std::uint32_t>(member.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, member.localOffset.value_or(offset));
        central += member.name;
    }
    // Must be taken before the directory is appended, while the size of out is still where the
    // directory starts.
    const auto directory = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(members.size()));
    put16(out, static_cast<std::uint32_t>(members.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, directory);
    // The length wraps above 65535, but the comment is appended in full.
    put16(out, static_cast<std::uint32_t>(comment.size() & 0xFFFF));
    out += comment;
    return out;
}

} // namespace orvanta::test
