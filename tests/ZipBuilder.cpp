/*
 * Streams each member's local header and bytes to the output at once and gathers the matching
 * directory entries in memory. finish() appends those entries and the end record, so it comes
 * once, after the last add(). The declared sizes and offset of a member change its directory entry
 * alone; the local header keeps the real lengths.
 */
#include "ZipBuilder.h"

#include <zlib.h>

#include <sstream>
#include <stdexcept>

namespace orvanta::test {

namespace {

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low byte first, as ZIP wants it: 0x04034B50 comes out as 50 4B 03 04.
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

std::string deflateRaw(const std::string& bytes, int level) {
    z_stream stream{};
    // Negative window bits make zlib leave out its header and trailer, which ZIP members do not
    // have.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound() gives room for the worst case, so a single call with Z_FINISH has to reach
    // the end of the stream.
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

void ZipWriter::add(const ZipMember& member) {
    // Given stored bytes win over packing; otherwise method 8 is deflated and any other method
    // number gets the data unchanged.
    const std::string stored =
        member.stored ? *member.stored
                      : (member.method == 8 ? deflateRaw(member.data, member.level) : member.data);
    // Taken over the unpacked data, even when `stored` replaces the packed bytes.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(member.data.size())));
    std::string local;
    put32(local, 0x04034B50);
    put16(local, 20);
    // Flag bit 11 marks the name as UTF-8.
    put16(local, 0x0800);
    put16(local, member.method);
    put32(local, 0); // time and date
    put32(local, crc);
    put32(local, static_cast<std::uint32_t>(stored.size()));
    put32(local, static_cast<std::uint32_t>(member.data.size()));
    put16(local, static_cast<std::uint32_t>(member.name.size()));
    put16(local, 0);
    local += member.name;

    put32(central_, 0x02014B50);
    put16(central_, 20);
    put16(central_, 20);
    put16(central_, 0x0800);
    put16(central_, member.method);
    put32(central_, 0);
    put32(central_, crc);
    put32(central_, member.declaredCompressedSize.value_or(static_cast<std::uint32_t>(stored.size())));
    put32(central_, member.declaredSize.value_or(static_cast<std::uint32_t>(member.data.size())));
    put16(central_, static_cast<std::uint32_t>(member.name.size()));
    put16(central_, 0);
    put16(central_, 0);
    put16(central_, 0);
    put16(central_, 0);
    put32(central_, 0);
    // offset_ still points at this member's local header, since it advances after the write below.
    // A first member named "a" with 10 stored bytes takes 30 + 1 + 10 bytes, so the second one
    // starts at 41.
    put32(central_, member.localOffset.value_or(static_cast<std::uint32_t>(offset_)));
    central_ += member.name;

    out_ << local << stored;
    offset_ += local.size() + stored.size();
    ++count_;
}

void ZipWriter::finish(const std::string& comment) {
    std::string end;
    put32(end, 0x06054B50);
    put16(end, 0);
    put16(end, 0);
    put16(end, count_);
    put16(end, count_);
    put32(end, static_cast<std::uint32_t>(central_.size()));
    // No member follows, so offset_ is now where the directory begins.
    put32(end, static_cast<std::uint32_t>(offset_));
    put16(end, static_cast<std::uint32_t>(comment.size() & 0xFFFF));
    out_ << central_ << end << comment;
}

std::string zipArchive(const std::vector<ZipMember>& members, const std::string& comment) {
    std::ostringstream out;
    ZipWriter writer(out);
    for (const ZipMember& member : members) {
        writer.add(member);
    }
    writer.finish(comment);
    return std::move(out).str();
}

} // namespace orvanta::test
