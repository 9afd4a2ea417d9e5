#include "platform/Sha256.h"

#include "platform/MappedFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvanta::platform {

namespace {

// Without its exit-time cleanup: worker threads that hashed and end after it (the thread pools end
// theirs when the process exits) would free their per-thread state a second time.
void startOpenSSL() {
    static std::once_flag once;
    std::call_once(once, [] { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); });
}

// Fetched once for the life of the process: fetched anew at every digest (as EVP_sha256() is), it took
// OpenSSL's locks for each file.
const EVP_MD* sha256Method() {
    static const EVP_MD* const method = (startOpenSSL(), EVP_MD_fetch(nullptr, "SHA256", nullptr));
    return method;
}

class Digest {
public:
    Digest() : context_((startOpenSSL(), EVP_MD_CTX_new()), EVP_MD_CTX_free) {
        if (!context_ || sha256Method() == nullptr ||
            EVP_DigestInit_ex(context_.get(), sha256Method(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 is not available.");
        }
    }

    void add(const char* data, std::size_t length) { EVP_DigestUpdate(context_.get(), data, length); }

    // Finishes the context, so it is called once, after the last add.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            // High half first, so the byte 0xAF becomes "af".
            text += digits[digest[i] >> 4];
            text += digits[digest[i] & 0xF];
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// Reads a file on a thread of its own into a few buffers, which the caller hashes in turn: the
// fingerprint of one large file is what a scan can wait for, and copying the bytes out of the page
// cache then takes none of the hashing thread's time.
class ReadAlongside {
public:
    explicit ReadAlongside(int fd) : fd_(fd), reader_([this] { run(); }) {}
    ~ReadAlongside() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        reader_.join();
    }
    ReadAlongside(const ReadAlongside&) = delete;
    ReadAlongside& operator=(const ReadAlongside&) = delete;

    // Adds every piece to the digest; the bytes added, or none on a read error.
    std::optional<std::int64_t> addTo(Digest& digest) {
        std::int64_t total = 0;
        for (std::size_t i = 0;; ++i) {
            std::size_t length = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return filled_ > i || ended_ || failed_; });
                if (filled_ <= i) {
                    return failed_ ? std::nullopt : std::optional(total);
                }
                length = lengths_[i % kBuffers];
            }
            digest.add(buffers_[i % kBuffers].data(), length);
            total += static_cast<std::int64_t>(length);
            {
                const std::lock_guard lock(mutex_);
                hashed_ = i + 1;
            }
            changed_.notify_all();
        }
    }

private:
    static constexpr std::size_t kBuffers = 4;

    void run() {
        for (std::size_t i = 0;; ++i) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return i - hashed_ < kBuffers || stopped_; });
                if (stopped_) {
                    return;
                }
            }
            std::vector<char>& buffer = buffers_[i % kBuffers];
            ssize_t got = 0;
            do {
                got = ::read(fd_, buffer.data(), buffer.size());
            } while (got < 0 && errno == EINTR);
            {
                const std::lock_guard lock(mutex_);
                if (got > 0) {
                    lengths_[i % kBuffers] = static_cast<std::size_t>(got);
                    filled_ = i + 1;
                } else {
                    (got < 0 ? failed_ : ended_) = true;
                }
            }
            changed_.notify_all();
            if (got <= 0) {
                return;
            }
        }
    }

    const int fd_;
    std::vector<std::vector<char>> buffers_{kBuffers, std::vector<char>(1 << 20)};
    std::size_t lengths_[kBuffers] = {};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t filled_ = 0; // buffers filled so far
    std::size_t hashed_ = 0; // of those, hashed and free again
    bool ended_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    std::thread reader_; // last: starts once the rest is made
};

// Reads through one buffer per thread.
std::optional<std::int64_t> addRead(int fd, Digest& digest) {
    thread_local std::vector<char> buffer(1 << 20);
    std::int64_t total = 0;
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return total;
        }
        digest.add(buffer.data(), static_cast<std::size_t>(got));
        total += got;
    }
}

} // namespace

std::optional<FileDigest> sha256File(const std::filesystem::path& path) {
    const int fd = openForReading(path);
    if (fd < 0) {
        return std::nullopt;
    }
    const auto stamp = stampOf(fd);
    if (!stamp) {
        ::close(fd);
        return std::nullopt;
    }
    // Read in pieces rather than mapped: threads of one process faulting in mappings contend in the
    // kernel, and resident memory stays at a few buffers.
    Digest digest;
    std::optional<ReadAlongside> alongside;
    if (stamp->size >= kReadAlongsideFrom) {
        try {
            alongside.emplace(fd);
        } catch (const std::exception&) {
            // No second thread (or no room for its buffers): read here, nothing was read yet.
        }
    }
    const std::optional<std::int64_t> total = alongside ? alongside->addTo(digest) : addRead(fd, digest);
    alongside.reset();
    const bool unchanged = total && stampOf(fd) == stamp;
    ::close(fd);
    if (!unchanged) {
        return std::nullopt;
    }
    return FileDigest{digest.hex(), *total, *stamp};
}

std::optional<FileDigest> sha256Of(const MappedFile& file) {
    Digest digest;
    digest.add(file.bytes().data(), file.size());
    if (file.changed()) {
        return std::nullopt;
    }
    return FileDigest{digest.hex(), static_cast<std::int64_t>(file.size()), file.stamp()};
}

} // namespace orvanta::platform
