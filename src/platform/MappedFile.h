// A whole file, memory-mapped read-only when it is large (else, or where mapping is not possible, read
// into memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

// What tells one state of a file from another: the file and its size, modification and change times.
// Any write, truncation or replacement of its bytes gives another stamp.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds
    std::int64_t changed = 0;  // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file (the last component not followed when it is a link); none for
// anything else.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

// Zero bytes that can be read after the last byte of a mapped file, for parsers that read ahead in
// blocks (simdjson wants 64).
constexpr std::size_t kReadableBeyond = 64;

// Files from this size on are mapped; smaller ones are read. Mapping and unmapping take a lock of the
// whole process that many threads opening small files at once queue for, and each unmapping interrupts
// the other cores.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

class MappedFile {
public:
    // None when the file cannot be opened or read, or is no regular file (a FIFO, a device, a
    // folder). Never changes the file or its access time where the system allows avoiding that.
    static std::optional<MappedFile> open(const std::filesystem::path& path);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // The bytes stay readable whatever happens to the file: pages that a truncation took away read
    // as zeros instead of ending the process. Whether that happened, or the file was written at all
    // since it was opened, is told by changed().
    std::string_view bytes() const { return {data_, size_}; }
    std::size_t size() const { return size_; }

    // The file's stamp when it was opened.
    const FileStamp& stamp() const { return stamp_; }
    // Whether the bytes may differ from the file as it was opened: it was written, truncated or
    // replaced in place since. Bytes read before and found unchanged afterwards are the file's.
    bool changed() const;

private:
    MappedFile() = default;
    void release();

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t reserved_ = 0; // of a mapping: its bytes and the zero bytes after them
    bool mapped_ = false;
    int fd_ = -1;    // of a mapped file, to look at it again
    int guard_ = -1; // the mapping's place among the guarded ones
    FileStamp stamp_;
    bool torn_ = false; // a read copy that changed while it was read
    std::unique_ptr<char[]> owned_; // the bytes of small or unmappable files
};

// Lets the memory pages that hold `part` of a mapped file go (they are read from the file again when
// touched): for a reader that is done with a stretch of a large file. Nothing for bytes of anything else.
void forgetPages(std::string_view part);

// How many bytes after `bytes` can be read: at least kReadableBeyond when they are (the end of) a mapped
// file's bytes, 0 for anything else.
std::size_t readableBeyond(std::string_view bytes);

// Opens a regular file for reading without updating its access time where permitted, never waiting
// on a FIFO or a device. -1 on failure and for anything that is no regular file.
int openForReading(const std::filesystem::path& path);

// The stamp of an open file.
std::optional<FileStamp> stampOf(int fd);

} // namespace orvanta::platform
