#include "platform/MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace orvanta::platform {

int openForReading(const std::filesystem::path& path) {
    // Without blocking: opening a FIFO for reading would wait for a writer, and a device may wait too.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        // O_NOATIME is only allowed for the file's owner.
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Reads of a regular file then behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<MappedFile> MappedFile::open(const std::filesystem::path& path) {
    const int fd = openForReading(path);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    MappedFile file;
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > 0) {
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (address != MAP_FAILED) {
            file.data_ = static_cast<const char*>(address);
            file.size_ = size;
            file.mapped_ = true;
            ::madvise(address, size, MADV_SEQUENTIAL);
        }
    }
    if (!file.mapped_) {
        // Files that cannot be mapped (or report size 0, like some virtual files) are read.
        char buffer[1 << 16];
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ::close(fd);
                return std::nullopt;
            }
            if (got == 0) {
                break;
            }
            file.owned_.append(buffer, static_cast<std::size_t>(got));
        }
        file.data_ = file.owned_.data();
        file.size_ = file.owned_.size();
    }
    ::close(fd);
    return file;
}

MappedFile::MappedFile(MappedFile&& other) noexcept {
    *this = std::move(other);
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        release();
        mapped_ = std::exchange(other.mapped_, false);
        size_ = std::exchange(other.size_, 0);
        owned_ = std::move(other.owned_);
        data_ = mapped_ ? other.data_ : owned_.data();
        other.data_ = nullptr;
        other.owned_.clear();
    }
    return *this;
}

MappedFile::~MappedFile() {
    release();
}

void MappedFile::release() {
    if (mapped_ && data_ != nullptr) {
        ::munmap(const_cast<char*>(data_), size_);
    }
    mapped_ = false;
    data_ = nullptr;
    size_ = 0;
}

} // namespace orvanta::platform
