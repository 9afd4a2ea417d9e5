/*
 * Checks that graphemePrefix cuts UTF-8 text after a given number of characters as a reader sees
 * them, not inside one.
 */
#include "model/Text.h"

#include <gtest/gtest.h>

using orvanta::graphemePrefix;

TEST(GraphemePrefix, CountsUserPerceivedCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one character
    EXPECT_EQ(graphemePrefix(family + "ab", 1), family);
    EXPECT_EQ(graphemePrefix(family + "ab", 2), family + "a");
    EXPECT_EQ(graphemePrefix("e\u0301x", 1), "e\u0301");
    EXPECT_EQ(graphemePrefix("short", 10), "short");
    EXPECT_EQ(graphemePrefix("", 3), "");
    EXPECT_EQ(graphemePrefix("abc", 0), "");
    // Characters longer than the first slice that is read.
    std::string marks;
    for (int i = 0; i < 20000; ++i) {
        marks += "\u0301";
    }
    // Each U+0301 is 2 bytes, so a marked letter fills 40001 bytes and both must come back whole.
    EXPECT_EQ(graphemePrefix("a" + marks + "b" + marks + "cd", 2), "a" + marks + "b" + marks);
    EXPECT_EQ(graphemePrefix(std::string(1 << 20, 'x') + "y", 5), "xxxxx");
}
