#include "model/JsonReading.h"

#include <charconv>
#include <vector>

namespace orvanta::json {

void Reader::skip(od::value& value, int depth) {
    struct Open {
        bool isObject = false;
        bool started = false;
        od::object_iterator field;
        od::object_iterator fieldsEnd;
        od::array_iterator element;
        od::array_iterator elementsEnd;
    };
    std::vector<Open> open;
    od::value current = value;
    while (true) {
        const int at = depth + static_cast<int>(open.size());
        switch (typeOf(current)) {
        case od::json_type::object: {
            enter(at);
            od::object object = take(current.get_object());
            Open entry;
            entry.isObject = true;
            entry.field = take(object.begin());
            entry.fieldsEnd = take(object.end());
            open.push_back(entry);
            break;
        }
        case od::json_type::array: {
            enter(at);
            od::array array = take(current.get_array());
            Open entry;
            entry.element = take(array.begin());
            entry.elementsEnd = take(array.end());
            open.push_back(entry);
            break;
        }
        default:
            scalar(current);
            break;
        }
        // The next value to read: the next member of the innermost open array or object.
        bool found = false;
        while (!open.empty() && !found) {
            Open& top = open.back();
            if (top.isObject) {
                if (top.started) {
                    ++top.field;
                }
                top.started = true;
                if (top.field != top.fieldsEnd) {
                    od::field field = take(*top.field);
                    key(field);
                    current = field.value();
                    found = true;
                }
            } else {
                if (top.started) {
                    ++top.element;
                }
                top.started = true;
                if (top.element != top.elementsEnd) {
                    current = take(*top.element);
                    found = true;
                }
            }
            if (!found) {
                open.pop_back();
            }
        }
        if (!found) {
            return;
        }
    }
}

void Reader::scalar(od::value& value) {
    switch (typeOf(value)) {
    case od::json_type::string:
        string(value);
        return;
    case od::json_type::number:
        take(value.get_number());
        return;
    case od::json_type::boolean: {
        // A malformed atom is reported as the full parser reports it.
        bool flag = false;
        if (value.get_bool().get(flag) != simdjson::SUCCESS) {
            fail(value.raw_json_token().front() == 't' ? simdjson::T_ATOM_ERROR : simdjson::F_ATOM_ERROR);
        }
        return;
    }
    case od::json_type::null: {
        bool null = false;
        if (value.is_null().get(null) != simdjson::SUCCESS || !null) {
            fail(simdjson::N_ATOM_ERROR);
        }
        return;
    }
    default:
        break;
    }
    fail(simdjson::TAPE_ERROR);
}

std::optional<double> Reader::optionalNumber(od::value& value, int depth) {
    if (typeOf(value) != od::json_type::number) {
        skip(value, depth);
        return std::nullopt;
    }
    std::string_view token = value.raw_json_token();
    const od::number number = take(value.get_number());
    if (number.is_double()) {
        // The parser's own value of a decimal with more than 19 significant digits is 0; the text
        // itself, read correctly rounded, gives the value a full parse gives.
        double parsed = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), parsed);
        if (error == std::errc() && end != token.data()) {
            return parsed;
        }
    }
    return number.as_double();
}

void readOther(Reader& reader, od::document& document, od::json_type type, Roots roots) {
    switch (type) {
    case od::json_type::array: {
        od::value root = take(document.get_value());
        reader.skip(root, 1);
        atEnd(document);
        return;
    }
    case od::json_type::string:
        take(document.get_string());
        break;
    case od::json_type::number:
        take(document.get_number());
        break;
    case od::json_type::boolean:
        take(document.get_bool());
        break;
    case od::json_type::null:
        if (!take(document.is_null())) {
            fail(simdjson::N_ATOM_ERROR);
        }
        break;
    default:
        fail(simdjson::TAPE_ERROR);
    }
    if (roots == Roots::objectsAndArrays) {
        fail(simdjson::TAPE_ERROR);
    }
    atEnd(document);
}

void atEnd(od::document& document) {
    const char* location = nullptr;
    if (document.current_location().get(location) == simdjson::SUCCESS) {
        fail(simdjson::TRAILING_CONTENT);
    }
}

std::string_view viewOf(const TextRef& ref, std::string_view input, const std::string& collected) {
    const std::string_view from = ref.collected ? std::string_view(collected) : input;
    return from.substr(ref.start, ref.length);
}

std::string textOf(const TextRef& ref, std::string_view input, const std::string& collected) {
    return std::string(viewOf(ref, input, collected));
}

} // namespace orvanta::json
