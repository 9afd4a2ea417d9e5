/*
 * Checks the wording of fileByteCount against a table of byte counts and expected texts, from zero
 * up to the largest 64-bit value. The cases sit mainly on the edges where rounding or the unit
 * changes.
 */
#include "pdf/ByteCount.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

TEST(ByteCountTest, FileStyleWording) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {12, "12 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"}, // halves go to the even number
        {2500, "2 KB"},
        {845000, "845 KB"},
        {999499, "999 KB"},
        {999500, "1 MB"}, // 1000 KB moves up a unit
        {1000000, "1 MB"},
        {1234567, "1.2 MB"},
        {1250000, "1.2 MB"},
        {1350000, "1.4 MB"},
        {12345678, "12.3 MB"},
        {999950000, "1 GB"},
        {1000000000, "1 GB"},
        {3456789012, "3.46 GB"},
        {1500000000, "1.5 GB"},
        {2000000000000, "2 TB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
    };
    // Units step by 1000. KB has no decimals, MB up to one and GB up to two, with closing zeros
    // dropped: 1500000000 gives "1.5 GB". Rounding can also lift the unit: 999950000 is 999.95 MB,
    // which rounds to 1000 and so reads "1 GB".
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(fileByteCount(bytes), text) << bytes;
    }
}

} // namespace
} // namespace orvanta
