#include "scanning/ZipArchive.h"

#include "model/Text.h"
#include "platform/ConfinedFolder.h"
#include "platform/Inflate.h"
#include "platform/Jobs.h"
#include "scanning/RecordStep.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::int64_t kEndSize = 22;
constexpr std::int64_t kLargestComment = 65535;
constexpr std::int64_t kCentralSize = 46;
constexpr std::int64_t kLocalSize = 30;
// DEFLATE cannot expand by more than 1032 to 1; a declared size beyond that (with room for small
// streams) is a lie.
constexpr std::int64_t kMaxRatio = 1032;
constexpr std::int64_t kRatioSlack = 64 * 1024;
// Output piece of a streamed extraction.
constexpr std::size_t kChunk = 1 << 20;
// Free space that an extraction leaves to everything else on the file system.
constexpr std::int64_t kSpareBytes = std::int64_t{256} << 20;
// Archives with fewer bytes are unpacked on the calling thread alone.
constexpr std::int64_t kParallelBytes = 8 << 20;

// Does no bounds check: the caller must know that offset and offset + 1 lie inside the data.
// Reading byte by byte works at odd offsets and on any host byte order.
std::uint32_t u16(std::string_view data, std::int64_t offset) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + offset;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

std::uint32_t u32(std::string_view data, std::int64_t offset) {
    return u16(data, offset) + 65536u * u16(data, offset + 2);
}

[[noreturn]] void unreadable() {
    throw EvidenceError("Not a ZIP file Orvanta can read.");
}

[[noreturn]] void cannotUnpack(const ZipArchive::Entry& entry) {
    throw EvidenceError("Could not unpack " + entry.path + ".");
}

// Checked before a declared size is used, so that a tiny entry cannot ask for gigabytes. With 10
// compressed bytes the limit is 1032 * 10 + 65536 = 75856. Directory sizes are 32-bit values, so
// the product fits in 64 bits.
bool plausibleSize(const ZipArchive::Entry& entry) {
    return entry.size <= kMaxRatio * entry.compressedSize + kRatioSlack;
}

} // namespace

ZipArchive::ZipArchive(std::string_view data) : data_(data), entries_(readDirectory(data)) {}

// Relies on the members being declared as file_, data_, entries_: each is initialised from the one
// before it. A null file counts as empty data and therefore throws as unreadable.
ZipArchive::ZipArchive(std::shared_ptr<const platform::MappedFile> file)
    : file_(std::move(file)), data_(file_ ? file_->bytes() : std::string_view()),
      entries_(readDirectory(data_)) {}

std::vector<ZipArchive::Entry> ZipArchive::readDirectory(std::string_view data) {
    const auto count = static_cast<std::int64_t>(data.size());
    if (count < kEndSize) {
        unreadable();
    }
    const std::int64_t lowest = std::max<std::int64_t>(0, count - (kEndSize + kLargestComment));
    std::int64_t end = -1;
    // Searches backwards, so the signature nearest the end wins. Starting 22 bytes before the end
    // keeps the whole fixed record readable, and the search goes no further back than the longest
    // comment allows.
    for (std::int64_t offset = count - kEndSize; offset >= lowest; --offset) {
        if (u32(data, offset) == kEndSignature) {
            end = offset;
            break;
        }
    }
    if (end < 0) {
        unreadable();
    }
    const std::uint32_t total = u16(data, end + 10);
    std::int64_t position = u32(data, end + 16);
    std::vector<Entry> entries;
    entries.reserve(total);
    for (std::uint32_t index = 0; index < total; ++index) {
        // Positions and lengths come from 32-bit and 16-bit fields but are summed in 64 bits, so a
        // huge offset fails this test instead of wrapping round.
        if (position + kCentralSize > count || u32(data, position) != kCentralSignature) {
            unreadable();
        }
        const std::int64_t nameLength = u16(data, position + 28);
        const std::int64_t extraLength = u16(data, position + 30);
        const std::int64_t commentLength = u16(data, position + 32);
        // Only the name is read, so only the name is checked; the extra field and comment are
        // stepped over, and the next header gets its own check.
        if (position + kCentralSize + nameLength > count) {
            unreadable();
        }
        Entry entry;
        entry.path = repairUtf8(data.substr(static_cast<std::size_t>(position + kCentralSize),
                                            static_cast<std::size_t>(nameLength)));
        entry.method = static_cast<std::uint16_t>(u16(data, position + 10));
        entry.compressedSize = u32(data, position + 20);
        entry.size = u32(data, position + 24);
        entry.localOffset = u32(data, position + 42);
        entries.push_back(std::move(entry));
        position += kCentralSize + nameLength + extraLength + commentLength;
    }
    return entries;
}

std::string_view ZipArchive::stored(const Entry& entry) const {
    const auto count = static_cast<std::int64_t>(data_.size());
    if (entry.localOffset < 0 || entry.localOffset + kLocalSize > count ||
        u32(data_, entry.localOffset) != kLocalSignature) {
        cannotUnpack(entry);
    }
    // The local header's own name and extra lengths count here, since they may differ from the
    // directory's. With an offset of 100, a name of 8 and an extra field of 28, the data starts at
    // 100 + 30 + 8 + 28 = 166.
    const std::int64_t start = entry.localOffset + kLocalSize + u16(data_, entry.localOffset + 26) +
                               u16(data_, entry.localOffset + 28);
    if (entry.compressedSize < 0 || start + entry.compressedSize > count) {
        cannotUnpack(entry);
    }
    return data_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(entry.compressedSize));
}

std::string ZipArchive::contents(const Entry& entry) const {
    const std::string_view bytes = stored(entry);
    switch (entry.method) {
    case 8: {
        if (entry.size < 1) {
            return {};
        }
        if (!plausibleSize(entry)) {
            cannotUnpack(entry);
        }
        std::string output(static_cast<std::size_t>(entry.size), '\0');
        // Anything but exactly the declared number of bytes is a failure, so no partly filled
        // string is returned.
        if (platform::inflateRaw(bytes, output.data(), output.size()) != output.size()) {
            cannotUnpack(entry);
        }
        return output;
    }
    // For a stored entry the compressed size alone decides the length; the declared unpacked size
    // is not consulted.
    case 0:
        return std::string(bytes);
    default:
        throw EvidenceError(entry.path + " uses a ZIP compression Orvanta does not read.");
    }
}

// Follows the same rules as contents, but without holding the whole entry in memory. When it
// throws, pieces may already be in the file, so the caller must not put that file in place.
void ZipArchive::unpackTo(const Entry& entry, platform::ConfinedFolder::NewFile& file) const {
    const std::string_view bytes = stored(entry);
    switch (entry.method) {
    case 8:
        if (entry.size >= 1) {
            if (!plausibleSize(entry)) {
                cannotUnpack(entry);
            }
            const auto size = static_cast<std::size_t>(entry.size);
            const std::size_t delivered = platform::inflateRaw(
                bytes, size, [&file](std::string_view piece) { file.write(piece); }, kChunk);
            if (delivered != size) {
                cannotUnpack(entry);
            }
        }
        return;
    case 0:
        // A stored entry of 2.5 MiB is written as 1, 1 and 0.5 MiB; substr shortens the last
        // piece.
        for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
            file.write(bytes.substr(offset, kChunk));
        }
        return;
    default:
        throw EvidenceError(entry.path + " uses a ZIP compression Orvanta does not read.");
    }
}

namespace {

struct Job {
    const ZipArchive::Entry* entry = nullptr;
    std::string relative;
    std::optional<platform::ConfinedFolder::NewFile> file;
    std::exception_ptr error;
};

// The bytes of the archive that each entry takes, from its local header to the end of its stored data.
// An entry whose header lies outside the archive takes none (it fails when it is unpacked).
void refuseOverlaps(const std::vector<Job>& jobs, std::string_view data) {
    const auto count = static_cast<std::int64_t>(data.size());
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    spans.reserve(jobs.size());
    for (const Job& job : jobs) {
        const ZipArchive::Entry& entry = *job.entry;
        if (entry.localOffset < 0 || entry.localOffset + kLocalSize > count) {
            continue;
        }
        const std::int64_t start = entry.localOffset + kLocalSize + u16(data, entry.localOffset + 26) +
                                   u16(data, entry.localOffset + 28);
        spans.emplace_back(entry.localOffset, start + std::max<std::int64_t>(0, entry.compressedSize));
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second) {
            unreadable();
        }
    }
}

} // namespace

void ZipArchive::extract(const std::filesystem::path& destination, const std::stop_token& stop) const {
    extractTo(nullptr, destination, stop);
}

void ZipArchive::extract(const platform::ConfinedFolder& destination, const std::stop_token& stop) const {
    extractTo(&destination, destination.path(), stop);
}

void ZipArchive::extractTo(const platform::ConfinedFolder* given, const std::filesystem::path& destination,
                           const std::stop_token& stop) const {
    // Names are resolved as paths below a root of their own, whatever the destination.
    const std::string prefix = "/r/";
    std::optional<platform::ConfinedFolder> made; // outlives the jobs' files
    std::vector<Job> jobs;
    for (const Entry& entry : entries_) {
        if (entry.path.ends_with('/') || entry.path.starts_with("__MACOSX")) {
            continue;
        }
        // A NUL would cut the name short when it reaches the system.
        if (entry.path.find('\0') != std::string::npos) {
            continue;
        }
        // The entry's path is appended as it stands (a leading "/" does not make it absolute).
        const std::string target = Scanner::standardized(prefix + entry.path).string();
        if (!target.starts_with(prefix)) {
            continue;
        }
        jobs.push_back({&entry, target.substr(prefix.size()), std::nullopt, nullptr});
    }
    if (jobs.empty()) {
        return;
    }
    // Before anything is written: entries that share bytes of the archive (one stream named by
    // thousands of entries) are refused, and so is an archive that would unpack to more than DEFLATE
    // makes of its bytes, or to more than its destination can hold and keep a margin free.
    refuseOverlaps(jobs, data_);
    std::int64_t total = 0;
    for (const Job& job : jobs) {
        total += job.entry->method == 0 ? job.entry->compressedSize : job.entry->size;
    }
    if (total > kMaxRatio * static_cast<std::int64_t>(data_.size())) {
        unreadable();
    }
    if (!given) {
        made.emplace(Scanner::standardized(destination));
    }
    const platform::ConfinedFolder& folder = given ? *given : *made;
    if (const auto free = folder.freeBytes(); free && total > *free - kSpareBytes) {
        throw std::filesystem::filesystem_error("Not enough free space", destination,
                                                std::make_error_code(std::errc::no_space_on_device));
    }

    // Entries are unpacked each into a hidden file of its own and put in place one by one in directory
    // order, so that the outcome is that of writing them in turn: a later entry replaces an earlier one,
    // and the first failure leaves exactly the entries before it.
    const auto unpack = [&](Job& job) {
        if (stop.stop_requested()) {
            return;
        }
        try {
            auto file = folder.create();
            unpackTo(*job.entry, file);
            job.file.emplace(std::move(file));
        } catch (...) {
            job.error = std::current_exception();
        }
    };
    const auto commit = [&](Job& job) {
        stopIfRequested(stop);
        const auto place = folder.place(job.relative); // folders first, as for one entry at a time
        if (job.error) {
            std::rethrow_exception(job.error);
        }
        folder.put(*job.file, place);
        job.file.reset();
    };
    if (total < kParallelBytes || jobs.size() == 1) {
        for (Job& job : jobs) {
            unpack(job);
            commit(job);
        }
        return;
    }
    // Larger archives are unpacked on the shared workers, in order, while this thread puts each entry in
    // place as soon as it is ready (unpacking it here when no worker has begun it).
    platform::Jobs unpacking(jobs.size(), [&](std::size_t i) { unpack(jobs[i]); });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        unpacking.finish(i);
        commit(jobs[i]);
    }
}

} // namespace orvanta
