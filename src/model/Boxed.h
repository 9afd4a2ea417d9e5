// An optional value kept on the heap: one pointer where most records hold none. Used like
// std::optional, copied by value.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <type_traits>
#include <utility>

namespace orvanta {

// Holds at most one T through an owning pointer that is null when there is no value, so an empty
// field costs one pointer and a filled one a heap allocation as well. A copy allocates its own T,
// so two boxes do not share a value, while a move hands over the pointer and leaves the source
// empty. The concept below tells plain values from optionals, so that construction and comparison
// pick the right overload.
template <typename T> class Boxed;

namespace detail {
// These traits match bare types only, which is why PlainValue strips const and references before
// it asks them.
template <typename U> struct IsOptional : std::false_type {};
template <typename U> struct IsOptional<std::optional<U>> : std::true_type {};
template <typename U> struct IsBoxed : std::false_type {};
template <typename U> struct IsBoxed<Boxed<U>> : std::true_type {};
// A value (not an optional of any kind) that a Boxed<T> takes or compares with.
template <typename U>
concept PlainValue = !IsOptional<std::remove_cvref_t<U>>::value && !IsBoxed<std::remove_cvref_t<U>>::value &&
                     !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>;
} // namespace detail

template <typename T> class Boxed {
public:
    Boxed() = default;
    Boxed(std::nullopt_t) {}
    // Without the constraint this template would win over the copy constructor for a non-const
    // Boxed, since U&& fits it better than a const reference.
    template <detail::PlainValue U>
        requires std::is_constructible_v<T, U&&>
    Boxed(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}
    Boxed(const std::optional<T>& value) : value_(value ? std::make_unique<T>(*value) : nullptr) {}
    Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) {
            // The copy is made before the old value is freed: when T's copy constructor throws,
            // this box keeps what it had.
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        }
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(std::nullopt_t) {
        value_.reset();
        return *this;
    }
    ~Boxed() = default;

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Neither this nor operator-> checks for a value: the caller must know that one is present.
    // value() throws instead.
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return value_.get(); }
    T* operator->() { return value_.get(); }
    const T& value() const {
        if (!value_) {
            throw std::bad_optional_access();
        }
        return *value_;
    }
    template <typename U> T value_or(U&& other) const {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(other));
    }
    void reset() { value_.reset(); }
    template <typename... Args> T& emplace(Args&&... args) {
        // The new T is built before the old one is destroyed, so the arguments may refer to the
        // current value.
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    std::optional<T> optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }
    operator std::optional<T>() const { return optional(); }

    friend bool operator==(const Boxed& a, const Boxed& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator==(const Boxed& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const Boxed& a, const std::optional<T>& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    template <detail::PlainValue U> friend bool operator==(const Boxed& a, const U& b) {
        return a.has_value() && *a == b;
    }
    friend std::ostream& operator<<(std::ostream& out, const Boxed& boxed) {
        if (!boxed) {
            return out << "(none)";
        }
        return out << *boxed;
    }

private:
    std::unique_ptr<T> value_;
};

} // namespace orvanta
