#include "platform/Sha256.h"

#include "platform/MappedFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace orvanta::platform {

namespace {

// Without its exit-time cleanup: worker threads that hashed and end after it (the thread pools end
// theirs when the process exits) would free their per-thread state a second time.
void startOpenSSL() {
    static std::once_flag once;
    std::call_once(once, [] { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); });
}

class Digest {
public:
    Digest() : context_((startOpenSSL(), EVP_MD_CTX_new()), EVP_MD_CTX_free) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 is not available.");
        }
    }

    void add(const char* data, std::size_t length) { EVP_DigestUpdate(context_.get(), data, length); }

    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            text += digits[digest[i] >> 4];
            text += digits[digest[i] & 0xF];
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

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
    // kernel, and resident memory stays at one buffer per thread.
    thread_local std::vector<char> buffer(1 << 20);
    Digest digest;
    std::int64_t total = 0;
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        digest.add(buffer.data(), static_cast<std::size_t>(got));
        total += got;
    }
    const bool unchanged = stampOf(fd) == stamp;
    ::close(fd);
    if (!unchanged) {
        return std::nullopt;
    }
    return FileDigest{digest.hex(), total, *stamp};
}

} // namespace orvanta::platform
