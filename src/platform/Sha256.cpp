#include "platform/Sha256.h"

#include "platform/MappedFile.h"

#include <openssl/evp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace orvanta::platform {

namespace {

// Hashes the bytes in chunks; `done` sees each chunk after it was hashed.
template <typename AfterChunk> std::string digestHex(std::string_view bytes, AfterChunk done) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available.");
    }
    constexpr std::size_t chunk = 4 << 20;
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
        const std::size_t length = std::min(chunk, bytes.size() - offset);
        EVP_DigestUpdate(context.get(), bytes.data() + offset, length);
        done(bytes.data() + offset, length);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

} // namespace

std::string sha256Hex(std::string_view bytes) {
    return digestHex(bytes, [](const char*, std::size_t) {});
}

std::optional<FileDigest> sha256File(const std::filesystem::path& path) {
    auto file = MappedFile::open(path);
    if (!file) {
        return std::nullopt;
    }
    const std::string_view bytes = file->bytes();
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto release = [&](const char* data, std::size_t length) {
        // Drop the hashed pages from this process; the page cache keeps them for later readers.
        const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(pageSize - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(data) + length) & ~(pageSize - 1);
        if (file->isMapped() && end > start) {
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
        }
    };
    return FileDigest{digestHex(bytes, release), static_cast<std::int64_t>(bytes.size())};
}

} // namespace orvanta::platform
