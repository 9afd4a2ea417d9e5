#include "platform/MappedFile.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace orvanta::platform {

namespace {

FileStamp stampFrom(const struct stat& info) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

// Mapped files whose vanished pages are replaced by zeros. A page of a mapping that lies beyond the
// end of its file (one truncated after it was mapped) raises SIGBUS when it is touched; for a mapping
// listed here the handler maps zeros over the rest of it, notes the damage and lets the access go on.
struct Guarded {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<std::uintptr_t> readableEnd{0}; // the zero pages after the file's, to the reservation's end
    std::atomic<bool> damaged{false};
};
constexpr int kGuarded = 4096;
Guarded guarded[kGuarded];
struct sigaction previousAction {};
std::uintptr_t pageSize = 4096;

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guarded& slot : guarded) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.end.load(std::memory_order_acquire)) {
            continue;
        }
        const std::uintptr_t page = address & ~(pageSize - 1);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            slot.damaged.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not one of ours: what would have happened without this handler.
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        // The access faults again on return and ends the process as usual.
        ::signal(SIGBUS, SIG_DFL);
    }
}

// The place of a new mapping among the guarded ones; -1 when there is none.
int guard(const void* data, std::size_t size, std::size_t reserved) {
    static std::once_flag installed;
    static bool active = false;
    std::call_once(installed, [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        active = ::sigaction(SIGBUS, &action, &previousAction) == 0;
    });
    if (!active) {
        return -1;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + ((size + pageSize - 1) & ~(pageSize - 1));
    for (int i = 0; i < kGuarded; ++i) {
        bool expected = false;
        if (guarded[i].used.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            guarded[i].damaged.store(false, std::memory_order_relaxed);
            guarded[i].end.store(end, std::memory_order_release);
            guarded[i].readableEnd.store(begin + reserved, std::memory_order_release);
            guarded[i].begin.store(begin, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void unguard(int i) {
    guarded[i].begin.store(0, std::memory_order_release);
    guarded[i].end.store(0, std::memory_order_release);
    guarded[i].readableEnd.store(0, std::memory_order_release);
    guarded[i].used.store(false, std::memory_order_release);
}

} // namespace

void forgetPages(std::string_view part) {
    const auto begin = reinterpret_cast<std::uintptr_t>(part.data());
    const std::uintptr_t end = begin + part.size();
    // Only whole pages inside the part: the bytes around it may still be read.
    const std::uintptr_t first = (begin + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t last = end & ~(pageSize - 1);
    if (part.empty() || last <= first) {
        return;
    }
    for (const Guarded& slot : guarded) {
        const std::uintptr_t from = slot.begin.load(std::memory_order_acquire);
        if (from != 0 && from <= begin && end <= slot.end.load(std::memory_order_acquire)) {
            // A private read-only mapping: its pages come back from the file (or as the zeros that
            // stand for a truncated part) when touched again.
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
            return;
        }
    }
}

std::size_t readableBeyond(std::string_view bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t end = begin + bytes.size();
    for (const Guarded& slot : guarded) {
        const std::uintptr_t from = slot.begin.load(std::memory_order_acquire);
        if (from != 0 && from <= begin && begin < slot.end.load(std::memory_order_acquire)) {
            const std::uintptr_t readable = slot.readableEnd.load(std::memory_order_acquire);
            return end <= readable ? readable - end : 0;
        }
    }
    return 0;
}

std::optional<FileStamp> stampOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return stampFrom(info);
}

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return stampFrom(info);
}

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
    const auto stamp = stampOf(fd);
    if (!stamp) {
        ::close(fd);
        return std::nullopt;
    }
    MappedFile file;
    file.stamp_ = *stamp;
    const auto size = static_cast<std::size_t>(stamp->size);
    if (size >= kMappedFrom && size < SIZE_MAX / 2) {
        // Zero pages reserved first, the file mapped over their start: at least kReadableBeyond zero
        // bytes follow its last byte (the rest of its last page, then the reservation's).
        const std::size_t reserved = size + kReadableBeyond;
        void* region = ::mmap(nullptr, reserved, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        void* address = region == MAP_FAILED
                            ? MAP_FAILED
                            : ::mmap(region, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
        if (address == MAP_FAILED && region != MAP_FAILED) {
            ::munmap(region, reserved);
        }
        if (address != MAP_FAILED) {
            file.guard_ = guard(address, size, reserved);
            if (file.guard_ < 0) {
                // Unguarded, a truncation could end the process: read the file instead.
                ::munmap(address, reserved);
            } else {
                file.data_ = static_cast<const char*>(address);
                file.size_ = size;
                file.reserved_ = reserved;
                file.mapped_ = true;
                file.fd_ = fd;
                ::madvise(address, size, MADV_SEQUENTIAL);
                return file;
            }
        }
    }
    // Small files, and files that cannot be mapped (or report size 0, like some virtual files), are read.
    // Into memory that is not cleared first: it is written over at once. One byte more than the file
    // holds, so that the read that finds its end needs no larger buffer.
    std::size_t filled = 0;
    std::size_t capacity = std::min<std::size_t>(size, kMappedFrom) + 1;
    file.owned_ = std::make_unique_for_overwrite<char[]>(capacity);
    while (true) {
        if (filled == capacity) {
            // A file longer than it said, or one that could not be mapped: room doubles.
            capacity = std::max(2 * capacity, capacity + (std::size_t{1} << 16));
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            std::memcpy(larger.get(), file.owned_.get(), filled);
            file.owned_ = std::move(larger);
        }
        const ssize_t got = ::read(fd, file.owned_.get() + filled, capacity - filled);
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
        filled += static_cast<std::size_t>(got);
    }
    file.data_ = file.owned_.get();
    file.size_ = filled;
    file.torn_ = stampOf(fd) != file.stamp_;
    ::close(fd);
    return file;
}

bool MappedFile::changed() const {
    if (!mapped_) {
        return torn_;
    }
    return guarded[guard_].damaged.load(std::memory_order_acquire) || stampOf(fd_) != stamp_;
}

MappedFile::MappedFile(MappedFile&& other) noexcept {
    *this = std::move(other);
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        release();
        mapped_ = std::exchange(other.mapped_, false);
        size_ = std::exchange(other.size_, 0);
        reserved_ = std::exchange(other.reserved_, 0);
        fd_ = std::exchange(other.fd_, -1);
        guard_ = std::exchange(other.guard_, -1);
        stamp_ = other.stamp_;
        torn_ = other.torn_;
        owned_ = std::move(other.owned_);
        data_ = mapped_ ? other.data_ : owned_.get();
        other.data_ = nullptr;
    }
    return *this;
}

MappedFile::~MappedFile() {
    release();
}

void MappedFile::release() {
    if (mapped_ && data_ != nullptr) {
        // No longer guarded before the pages go, so that no later mapping at this address is taken
        // for this one.
        unguard(guard_);
        ::munmap(const_cast<char*>(data_), reserved_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    mapped_ = false;
    data_ = nullptr;
    size_ = 0;
    reserved_ = 0;
    fd_ = -1;
    guard_ = -1;
}

} // namespace orvanta::platform
