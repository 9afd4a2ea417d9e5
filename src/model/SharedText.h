// Text held once and shared by its copies: a fingerprint or a sender that many items carry costs each
// of them one pointer. Immutable; compares, prints and converts like the std::string it holds.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvanta {

// A null block_ stands for the empty text and for nothing else, so empty() only tests the pointer
// and a moved-from object reads as empty. Any other text lives in a heap Block with a count of the
// SharedText objects pointing at it: a copy adds one, destruction or reassignment takes one off,
// and whoever takes off the last one deletes the block. SharedTexts builds on this by handing out
// the same block for equal texts, using views into the blocks as its keys.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : block_(text.empty() ? nullptr : new Block{{1}, std::move(text)}) {}
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    SharedText(const SharedText& other) noexcept : block_(other.block_) { retain(); }
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(const SharedText& other) noexcept {
        // Equal pointers cover self-assignment as well as two copies of one text; in both cases
        // the count is already right and stays untouched.
        if (block_ != other.block_) {
            other.retain();
            release();
            block_ = other.block_;
        }
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        if (this != &other) {
            // If both objects share one block with a count of 2, this drops it to 1 and the
            // pointer then taken from other carries that remaining reference, so the move itself
            // adds none.
            release();
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    ~SharedText() { release(); }

    // The reference stays valid only while some SharedText holds the block; the views and
    // iterators handed out below depend on it in the same way.
    const std::string& str() const { return block_ != nullptr ? block_->text : empty_(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }

    bool empty() const { return block_ == nullptr; }
    std::size_t size() const { return str().size(); }
    const char* data() const { return str().data(); }
    const char* c_str() const { return str().c_str(); }
    char operator[](std::size_t i) const { return str()[i]; }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    std::size_t find(std::string_view part, std::size_t from = 0) const { return str().find(part, from); }
    // Whether both hold the same block (then they are equal without a comparison).
    bool sameAs(const SharedText& other) const { return block_ == other.block_; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        // Equal texts built separately sit in different blocks, so differing pointers prove
        // nothing and the strings decide.
        return a.block_ == b.block_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
        return a.str().compare(b.str()) <=> 0;
    }
    friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) {
        return std::string_view(a.str()).compare(b) <=> 0;
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const std::string& b) {
        return a.str().compare(b) <=> 0;
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const char* b) {
        return a.str().compare(b) <=> 0;
    }
    friend std::string operator+(const SharedText& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const SharedText& b) { return std::string(a) + b.str(); }
    friend std::string operator+(const SharedText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const SharedText& b) { return a + b.str(); }
    friend std::string operator+(const SharedText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

private:
    struct Block {
        std::atomic<std::size_t> references;
        const std::string text;
    };

    static const std::string& empty_() {
        static const std::string nothing;
        return nothing;
    }
    void retain() const {
        if (block_ != nullptr) {
            // Relaxed order is enough because the caller already holds a reference, so the block
            // cannot go away during the increment.
            block_->references.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void release() {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
        // The acquire-release order makes the other holders' use of the block happen before the
        // delete.
        if (block_ != nullptr && block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete block_;
        }
        block_ = nullptr;
    }

    Block* block_ = nullptr;
};

// The texts a reader has met, each held once: every later equal text is the same SharedText.
class SharedTexts {
public:
    const SharedText& operator()(std::string_view text) {
        if (text.empty()) {
            return none_;
        }
        const auto found = texts_.find(text);
        if (found != texts_.end()) {
            return found->second;
        }
        // The characters belong to the Block, even for a short string stored inside std::string
        // itself. Moving kept hands over only the pointer, so the key view taken from it still
        // points at live text.
        SharedText kept{std::string(text)};
        const std::string_view key = kept.str(); // stays where it is while the map holds it
        return texts_.emplace(key, std::move(kept)).first->second;
    }

private:
    SharedText none_;
    std::unordered_map<std::string_view, SharedText> texts_;
};

} // namespace orvanta

// Hashes the characters and not the pointer, since equal texts in different blocks must land in
// the same bucket.
template <> struct std::hash<orvanta::SharedText> {
    std::size_t operator()(const orvanta::SharedText& text) const noexcept {
        return std::hash<std::string>()(text.str());
    }
};
