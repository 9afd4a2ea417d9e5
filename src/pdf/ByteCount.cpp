/*
 * Words a byte count as a short decimal size, with whole-number arithmetic throughout so that no
 * floating-point error can tip a rounding. The size is matched to a unit, rounded to a scaled
 * integer with that unit's decimals, and the decimal point is then put back.
 */
#include "pdf/ByteCount.h"

#include <array>
#include <string_view>

namespace orvanta {

namespace {

struct Unit {
    std::string_view name;
    int decimals;
};

// The order matters: exponents are computed from the index, with entry 0 at 10^3 and each next one
// 3 higher.
constexpr std::array<Unit, 6> kUnits{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

// The result fits 64 bits up to exponent 19; the highest used here is 18.
std::uint64_t power10(int exponent) {
    std::uint64_t value = 1;
    for (int i = 0; i < exponent; ++i) {
        value *= 10;
    }
    return value;
}

// bytes / 10^exponent to the nearest whole number, halves to even, in exact integers.
std::uint64_t rounded(std::uint64_t bytes, int exponent) {
    const std::uint64_t divisor = power10(exponent);
    const std::uint64_t quotient = bytes / divisor;
    const std::uint64_t remainder = bytes % divisor;
    // Comparing with what is left of the divisor finds the half without doubling the remainder.
    // With exponent 3, 2500 stays at 2 and 3500 goes to 4.
    if (remainder > divisor - remainder || (remainder == divisor - remainder && quotient % 2 == 1)) {
        return quotient + 1;
    }
    return quotient;
}

std::string decimal(std::uint64_t scaled, int decimals) {
    std::string whole = std::to_string(scaled / power10(decimals));
    if (decimals == 0) {
        return whole;
    }
    std::string fraction = std::to_string(scaled % power10(decimals));
    // Restores zeros lost in the conversion: 305 with two decimals has the fraction "5", which
    // must become "05" to read 3.05.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    return fraction.empty() ? whole : whole + "." + fraction;
}

} // namespace

std::string fileByteCount(std::int64_t bytes) {
    if (bytes == 0) {
        return "Zero KB";
    }
    const bool negative = bytes < 0;
    // Negating the lowest 64-bit value directly would overflow, so it is moved by one before the
    // sign change and back after it.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(bytes + 1)) + 1 : static_cast<std::uint64_t>(bytes);
    const std::string sign = negative ? "-" : "";
    if (magnitude < 1000) {
        return sign + std::to_string(magnitude) + (magnitude == 1 ? " byte" : " bytes");
    }
    std::size_t unit = 0;
    // 1,234,567 reaches 10^6 but not 10^9, so it is in MB; rounded with exponent 5 it is 12, shown
    // as "1.2 MB".
    while (unit + 1 < kUnits.size() && magnitude >= power10(3 * static_cast<int>(unit + 2))) {
        ++unit;
    }
    while (true) {
        const int decimals = kUnits[unit].decimals;
        const std::uint64_t scaled = rounded(magnitude, 3 * static_cast<int>(unit + 1) - decimals);
        if (scaled >= 1000 * power10(decimals) && unit + 1 < kUnits.size()) {
            ++unit; // 999,999 bytes read as 1 MB, not 1000 KB
            continue;
        }
        return sign + decimal(scaled, decimals) + " " + std::string(kUnits[unit].name);
    }
}

} // namespace orvanta
