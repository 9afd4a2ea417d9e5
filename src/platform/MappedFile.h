// A whole file, memory-mapped read-only (or read into memory where mapping is not possible).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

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

    std::string_view bytes() const { return {data_, size_}; }
    std::size_t size() const { return size_; }

private:
    MappedFile() = default;
    void release();

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::string owned_; // small or unmappable files
};

// Opens a regular file for reading without updating its access time where permitted, never waiting
// on a FIFO or a device. -1 on failure and for anything that is no regular file.
int openForReading(const std::filesystem::path& path);

} // namespace orvanta::platform
