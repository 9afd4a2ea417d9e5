/*
 * Checks that decodeBase64 gives no value for malformed text instead of skipping over the fault,
 * and that megabytes encoded by OpenSSL decode to the original bytes.
 */
#include "platform/Base64.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

using orvanta::platform::decodeBase64;

TEST(Base64, StrictDecoding) {
    EXPECT_EQ(decodeBase64(""), "");
    EXPECT_EQ(decodeBase64("SGVsbG8="), "Hello");
    EXPECT_EQ(decodeBase64("SGVsbA=="), "Hell");
    EXPECT_EQ(decodeBase64("SGVs"), "Hel");
    // The sextets 62, 63, 62, 63 regroup into the bytes FB, FF, BF.
    EXPECT_EQ(decodeBase64("+/+/"), "\xFB\xFF\xBF");
    // In order: missing padding, a space, a line break, padding inside, too much padding, nothing
    // but padding, a character of the URL alphabet, and text after the padding.
    for (const char* bad :
         {"SGVsbG8", "SGVs bG8=", "SGVs\nbG8=", "SG=sbG8=", "SGVsb===", "====", "SGVsbG8-", "SGVsbG8=A==="}) {
        EXPECT_FALSE(decodeBase64(bad)) << bad;
    }
}

TEST(Base64, LongerThanOneChunk) {
    std::string bytes;
    // 3 MiB + 2 bytes leave a remainder of 2 when divided by 3, so the long text also ends in
    // padding.
    for (std::size_t i = 0; i < (std::size_t{3} << 20) + 2; ++i) {
        bytes += static_cast<char>(i * 7919 % 251);
    }
    // The extra byte holds the terminating NUL that EVP_EncodeBlock writes; the resize below
    // removes it.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    const auto decoded = decodeBase64(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), bytes.size());
    EXPECT_TRUE(*decoded == bytes); // not EXPECT_EQ: a diff of megabytes would not fit in memory
}
