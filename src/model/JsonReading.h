// Reading large JSON documents with simdjson's On-Demand parser: no tree of the whole document is
// built, texts are kept as places in the input, and errors are those of a full parse.
#pragma once

#include "platform/MappedFile.h"

#include <simdjson.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::json {

namespace od = simdjson::ondemand;

static_assert(platform::kReadableBeyond >= simdjson::SIMDJSON_PADDING);

// As deep as simdjson's own parser lets a document nest.
constexpr int kMaxDepth = 1024;

[[noreturn]] inline void fail(simdjson::error_code code) {
    throw simdjson::simdjson_error(code);
}

inline void check(simdjson::error_code code) {
    if (code != simdjson::SUCCESS) {
        fail(code);
    }
}

template <typename T> T take(simdjson::simdjson_result<T>&& result) {
    T value;
    check(std::move(result).get(value));
    return value;
}

inline od::json_type typeOf(od::value& value) {
    od::json_type type;
    check(value.type().get(type));
    return type;
}

// A text of the document: a stretch of the input bytes, or of the texts put together while reading.
// Both stay below 4 GB: the parser takes no larger document.
struct TextRef {
    std::uint32_t start = 0;
    std::uint32_t length : 31 = 0;
    std::uint32_t collected : 1 = 0;
};

// Reads one document. Every value is read, also those the reader has no use for, so that a
// document that is not JSON anywhere fails as it would in a full parse.
class Reader {
public:
    explicit Reader(std::string_view input) : base_(input.data()), size_(input.size()) {}

    std::string collected;

    // The text of a string value (consumed): a view of the input, or of the parser's buffer when
    // the string holds escapes.
    std::string_view string(od::value& value) {
        std::string_view token = value.raw_json_token();
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                                  token.back() == '\r')) {
            token.remove_suffix(1);
        }
        if (token.size() >= 2 && token.find('\\') == std::string_view::npos) {
            take(value.get_raw_json_string());
            return token.substr(1, token.size() - 2);
        }
        return take(value.get_string());
    }

    std::string_view key(od::field& field) {
        const char* raw = field.key().raw();
        const char* end = raw;
        while (*end != '"' && *end != '\\') {
            ++end;
        }
        if (*end == '"') {
            return {raw, static_cast<std::size_t>(end - raw)};
        }
        return take(field.unescaped_key());
    }

    // Reads a value whatever it holds. Arrays and objects are walked with a stack of their own rather
    // than by recursion, so that the depth limit holds whatever the thread's stack.
    void skip(od::value& value, int depth);
    // Reads a value that is neither an array nor an object.
    void scalar(od::value& value);

    // The text of a string value; none (the value read all the same) for any other kind.
    std::optional<std::string_view> optionalString(od::value& value, int depth) {
        if (typeOf(value) == od::json_type::string) {
            return string(value);
        }
        skip(value, depth);
        return std::nullopt;
    }

    // The value of a number as the full parser reads it; none (the value read all the same) for any
    // other kind.
    std::optional<double> optionalNumber(od::value& value, int depth);

    TextRef ref(std::string_view text) {
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        const auto begin = reinterpret_cast<std::uintptr_t>(base_);
        if (at >= begin && at + text.size() <= begin + size_) {
            return make(at - begin, text.size(), false);
        }
        return collect(text);
    }

    TextRef collect(std::string_view text) {
        const TextRef kept = make(collected.size(), text.size(), true);
        collected.append(text);
        return kept;
    }

    static TextRef make(std::size_t start, std::size_t length, bool collected) {
        if (start > UINT32_MAX || length > INT32_MAX) {
            fail(simdjson::CAPACITY);
        }
        TextRef ref;
        ref.start = static_cast<std::uint32_t>(start);
        ref.length = static_cast<std::uint32_t>(length);
        ref.collected = collected ? 1 : 0;
        return ref;
    }

    static void enter(int depth) {
        if (depth > kMaxDepth) {
            fail(simdjson::DEPTH_ERROR);
        }
    }

private:
    const char* base_;
    std::size_t size_;
};

// What may stand at the top of a document: for some formats only an object or an array.
enum class Roots { any, objectsAndArrays };

// Reads the rest of a document whose root is of the given type, not an object, for its errors; a root
// of a kind that the format does not allow there, once read, is the parser's error.
void readOther(Reader& reader, od::document& document, od::json_type type, Roots roots);
// Fails unless the document has been read to its end.
void atEnd(od::document& document);

// Reads the document's root: each field of a root object goes to field(key, value), which reads the
// value; any other root is read for its errors only. Whether the root is an object.
template <typename Field> bool readRoot(Reader& reader, od::document& document, Roots roots, Field&& field) {
    od::json_type type;
    check(document.type().get(type));
    if (type != od::json_type::object) {
        readOther(reader, document, type, roots);
        return false;
    }
    od::value root = take(document.get_value());
    Reader::enter(1);
    od::object object = take(root.get_object());
    for (auto result : object) {
        od::field member = take(std::move(result));
        const std::string_view key = reader.key(member);
        od::value value = member.value();
        field(key, value);
    }
    atEnd(document);
    return true;
}

// Reads a whole document with a DocumentReader made over it (its read(document) gives the result, its
// collected() the texts put together). A mapped file is read where it lies, as zero bytes follow it;
// other bytes through a padded copy. The copy, the parser and its index are gone when this returns.
template <typename DocumentReader> auto readDocument(std::string_view data, std::string& collected) {
    // Refused before a copy is made.
    if (data.size() > simdjson::SIMDJSON_MAXSIZE_BYTES) {
        fail(simdjson::CAPACITY);
    }
    std::optional<simdjson::padded_string> copy;
    if (platform::readableBeyond(data) < simdjson::SIMDJSON_PADDING) {
        copy.emplace(data);
        data = *copy;
    }
    od::parser parser;
    od::document document =
        take(parser.iterate(simdjson::padded_string_view(data, data.size() + simdjson::SIMDJSON_PADDING)));
    DocumentReader reader(data);
    auto found = reader.read(document);
    collected = reader.collected();
    return found;
}

// The text a reference names, in the input or in the collected texts.
std::string_view viewOf(const TextRef& ref, std::string_view input, const std::string& collected);
std::string textOf(const TextRef& ref, std::string_view input, const std::string& collected);

} // namespace orvanta::json
