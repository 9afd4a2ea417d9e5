// A list kept behind one pointer, none while it is empty: for a field that few records fill. Used like
// the std::vector it holds, copied by value.
#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

namespace orvanta {

// Holds a vector behind an owning pointer that stays null until there is something to keep. Const
// iteration, comparison and copying go through list(), which answers with a shared empty vector
// when the pointer is null; assign() and made() allocate on the writing side. Building or
// assigning from an empty vector leaves the pointer null, and copies are deep. Indexing, front()
// and back() follow the pointer unchecked, so the element asked for must exist.
template <typename T> class BoxedList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = typename std::vector<T>::iterator;

    BoxedList() = default;
    BoxedList(std::vector<T> values) { assign(std::move(values)); }
    BoxedList(std::initializer_list<T> values) { assign(std::vector<T>(values)); }
    BoxedList(const BoxedList& other) { assign(other.list()); }
    BoxedList(BoxedList&&) noexcept = default;
    BoxedList& operator=(const BoxedList& other) {
        if (this != &other) {
            assign(other.list());
        }
        return *this;
    }
    BoxedList& operator=(BoxedList&&) noexcept = default;
    ~BoxedList() = default;

    const std::vector<T>& list() const { return values_ ? *values_ : empty_(); }
    operator const std::vector<T>&() const { return list(); }

    bool empty() const { return !values_ || values_->empty(); }
    std::size_t size() const { return values_ ? values_->size() : 0; }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    // With no vector, begin() and end() both give a value-initialized iterator; two of these
    // compare equal, so a loop runs zero times.
    iterator begin() { return values_ ? values_->begin() : iterator(); }
    iterator end() { return values_ ? values_->end() : iterator(); }
    const T& operator[](std::size_t i) const { return (*values_)[i]; }
    T& operator[](std::size_t i) { return (*values_)[i]; }
    // Goes through list(), so an index into an empty list throws std::out_of_range instead of
    // following a null pointer.
    const T& at(std::size_t i) const { return list().at(i); }
    const T& front() const { return values_->front(); }
    const T& back() const { return values_->back(); }
    void push_back(T value) { made().push_back(std::move(value)); }
    void clear() { values_.reset(); }

    friend bool operator==(const BoxedList& a, const BoxedList& b) { return a.list() == b.list(); }
    friend bool operator==(const BoxedList& a, const std::vector<T>& b) { return a.list() == b; }

private:
    static const std::vector<T>& empty_() {
        // Lives until the program ends, which lets list() return a reference even when this object
        // holds no vector.
        static const std::vector<T> nothing;
        return nothing;
    }
    // The argument is taken by value: the copy is complete before the old vector is released.
    void assign(std::vector<T> values) {
        values_ = values.empty() ? nullptr : std::make_unique<std::vector<T>>(std::move(values));
    }
    std::vector<T>& made() {
        if (!values_) {
            values_ = std::make_unique<std::vector<T>>();
        }
        return *values_;
    }

    std::unique_ptr<std::vector<T>> values_;
};

} // namespace orvanta
