// An optional real number in the space of one: none is a NaN of its own bit pattern. Used like
// std::optional<double>.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// Stores one double and marks emptiness by a reserved bit pattern, which default construction,
// nullopt and reset() write and has_value() looks for. Comparison, printing and conversion to
// std::optional ask has_value() first, so the marker does not pass for a number there.
class OptionalNumber {
public:
    OptionalNumber() = default;
    OptionalNumber(std::nullopt_t) {}
    OptionalNumber(double value) : value_(value) {}
    OptionalNumber(const std::optional<double>& value) : value_(value ? *value : none()) {}

    // Bits are compared because a NaN is unequal even to itself. A NaN with other bits counts as a
    // present value.
    bool has_value() const { return std::bit_cast<std::uint64_t>(value_) != kNone; }
    explicit operator bool() const { return has_value(); }
    const double& operator*() const { return value_; }
    double value_or(double other) const { return has_value() ? value_ : other; }
    void reset() { value_ = none(); }
    std::optional<double> optional() const { return has_value() ? std::optional<double>(value_) : std::nullopt; }
    operator std::optional<double>() const { return optional(); }

    // Two nones are equal here, though their stored NaNs would compare unequal as doubles. A none
    // never equals a number.
    friend bool operator==(const OptionalNumber& a, const OptionalNumber& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || a.value_ == b.value_);
    }
    friend bool operator==(const OptionalNumber& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalNumber& a, const std::optional<double>& b) {
        return a == OptionalNumber(b);
    }
    friend bool operator==(const OptionalNumber& a, double b) { return a.has_value() && a.value_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const OptionalNumber& number) {
        return number ? out << number.value_ : out << "(none)";
    }

private:
    static constexpr std::uint64_t kNone = 0x7FF8'0000'DEAD'0001;
    static double none() { return std::bit_cast<double>(kNone); }
    double value_ = none();
};

} // namespace orvanta
