#include "platform/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace orvanta::platform {

namespace {

bool isAlphabet(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The shape OpenSSL does not check on its own: it skips white space and accepts some other forms.
bool isStrictBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    const std::size_t letters = text.size() - padding;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(letters),
                       [](char c) { return isAlphabet(static_cast<unsigned char>(c)); });
}

} // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    if (!isStrictBase64(text)) {
        return std::nullopt;
    }
    std::string out;
    out.resize(text.size() / 4 * 3);
    std::size_t written = 0;
    // EVP_DecodeBlock takes int lengths: whole groups of four, a chunk at a time.
    constexpr std::size_t chunk = 1 << 20;
    for (std::size_t offset = 0; offset < text.size(); offset += chunk) {
        const std::size_t length = std::min(chunk, text.size() - offset);
        const int got = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                        reinterpret_cast<const unsigned char*>(text.data() + offset),
                                        static_cast<int>(length));
        if (got < 0) {
            return std::nullopt;
        }
        written += static_cast<std::size_t>(got);
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    const std::size_t padding =
        text.empty() ? 0 : (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
    out.resize(written - padding);
    return out;
}

} // namespace orvanta::platform
