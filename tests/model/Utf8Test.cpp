#include "model/Text.h"

#include <gtest/gtest.h>

using namespace orvanta;

TEST(Utf8, ValidityAndRepair) {
    const std::string ascii = "sixteen ascii ch"; // two whole words of the quick ASCII path
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {ascii, ascii},
        {ascii + "caf\xC3\xA9", ascii + "café"},
        {ascii + "\xFF", ascii + "\uFFFD"},
        {"abcdefgh\xC3", "abcdefgh\uFFFD"},
        {"\xC3(" + ascii, "\uFFFD(" + ascii},
        {"a\xED\xA0\x80z", "a\uFFFD\uFFFD\uFFFDz"}, // an encoded surrogate
        {"\xF0\x9F\x98\x8A" + ascii + "\x80", "\U0001F60A" + ascii + "\uFFFD"},
    };
    // Valid text must come back unchanged, so equality of the two columns doubles as the expected
    // validity. The surrogate's three bytes become three U+FFFD, one for each byte.
    for (const auto& [bytes, repaired] : cases) {
        EXPECT_EQ(isValidUtf8(bytes), bytes == repaired) << bytes;
        EXPECT_EQ(repairUtf8(bytes), repaired) << bytes;
    }
}

TEST(Utf8, LongTextsAreCheckedInStretchesWithoutCuttingACharacter) {
    // Two- and four-byte characters across every place where a long text is cut.
    std::string text;
    while (text.size() < (std::size_t{40} << 20)) {
        text += "é€😀a";
    }
    EXPECT_TRUE(isValidUtf8(text));
    for (const std::size_t at : {std::size_t{8} << 20, (std::size_t{24} << 20) + 1, text.size() - 2}) {
        std::string broken = text;
        broken[at] = '\xC3'; // a lead byte among continuation bytes
        EXPECT_FALSE(isValidUtf8(broken)) << at;
    }
}
