/*
 * Writes the settings by hand as one JSON object and reads them back through simdjson. encode()
 * appends the keys in a fixed order, while decode() looks each one up by name, so their order in
 * the stored text does not matter, and gives up at the first that fails. The two key lists must
 * stay in step: once decode() asks for a new key, records stored without it are refused.
 */
#include "model/Settings.h"

#include "model/Text.h"

#include <simdjson.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvanta {

// createDefault() hands over a new object, which the unique_ptr frees.
std::string systemTimeZoneID() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string result;
    id.toUTF8String(result);
    return result;
}

// rangeEnd copies rangeStart, so the clock is read once and both are equal. This relies on
// rangeStart being declared before rangeEnd in the struct.
Settings::Settings() : rangeStart(now()), rangeEnd(rangeStart), timeZoneID(systemTimeZoneID()) {}

namespace {

// Invalid UTF-8 is written as U+FFFD: the strict reader would refuse the whole record otherwise.
void appendQuoted(std::string& out, std::string_view raw) {
    const std::string text = repairUtf8(raw);
    out += '"';
    // Unsigned, since a signed char would make UTF-8 bytes from 0x80 up negative and send them
    // into the branch for control characters.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Shortest text that reads back as exactly the same double. Beyond the 64-bit integers the fixed form
// would read as an integer too large to parse, so such values are written with an exponent.
void appendNumber(std::string& out, double value) {
    std::array<char, 64> buffer{};
    // The limit lies just below 2^63, about 9.22e18. A whole value under it may be written without
    // a fraction, 5.0 as "5", which is why readDate() takes integers too.
    const bool huge = std::fabs(value) >= 9.0e18;
    auto [end, ec] = huge ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::scientific)
                          : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), ec == std::errc() ? end : buffer.data());
}

// Puts a comma before every key but the first, when the text is still just the opening brace, one
// character long. The text must therefore already begin with that brace.
void appendKey(std::string& out, std::string_view key) {
    if (out.size() > 1) {
        out += ',';
    }
    appendQuoted(out, key);
    out += ':';
}

// A std::set is walked in sorted order, so equal sets give the same text.
void appendSet(std::string& out, const std::set<std::string>& values) {
    out += '[';
    bool first = true;
    for (const std::string& value : values) {
        if (!first) {
            out += ',';
        }
        first = false;
        appendQuoted(out, value);
    }
    out += ']';
}

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// A null value counts as missing, so the readers refuse it just like an absent key.
std::optional<element> field(const object& obj, std::string_view key) {
    element value;
    if (obj.at_key(key).get(value) != simdjson::SUCCESS || value.type() == element_type::NULL_VALUE) {
        return std::nullopt;
    }
    return value;
}

// Like the other readers, leaves out untouched when it returns false.
bool readText(const object& obj, std::string_view key, std::string& out) {
    auto value = field(obj, key);
    if (!value || value->type() != element_type::STRING) {
        return false;
    }
    // The view points into the parser's memory, so the text is copied out.
    out = std::string(std::string_view(*value));
    return true;
}

bool readBool(const object& obj, std::string_view key, bool& out) {
    auto value = field(obj, key);
    if (!value || value->type() != element_type::BOOL) {
        return false;
    }
    out = bool(*value);
    return true;
}

bool readInteger(const object& obj, std::string_view key, std::int64_t& out) {
    auto value = field(obj, key);
    if (!value) {
        return false;
    }
    switch (value->type()) {
    case element_type::INT64:
        out = std::int64_t(*value);
        return true;
    case element_type::DOUBLE: {
        // An integral number written with a fraction or exponent still counts.
        const double number = double(*value);
        // Both bounds are powers of two that a double holds exactly: -2^63 fits the result, 2^63
        // does not. So 5.0 gives 5, while 5.5 and 1e19 are refused. Without the range test the
        // cast below could be undefined.
        if (std::trunc(number) != number || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0) {
            return false;
        }
        out = static_cast<std::int64_t>(number);
        return true;
    }
    // This also refuses UINT64, the type simdjson gives to integers above the signed range.
    default:
        return false;
    }
}

// Any JSON number will do. An integer is widened to double, which may round it beyond 2^53.
bool readDate(const object& obj, std::string_view key, Date& out) {
    auto value = field(obj, key);
    if (!value) {
        return false;
    }
    switch (value->type()) {
    case element_type::INT64:
        out = static_cast<double>(std::int64_t(*value));
        return true;
    case element_type::UINT64:
        out = static_cast<double>(std::uint64_t(*value));
        return true;
    case element_type::DOUBLE:
        out = double(*value);
        return true;
    default:
        return false;
    }
}

// An unknown name fails the read instead of falling back to the default, and with it the whole
// record in decode().
template <typename Enum> bool readChoice(const object& obj, std::string_view key, Enum& out) {
    std::string text;
    if (!readText(obj, key, text)) {
        return false;
    }
    auto value = fromText<Enum>(text);
    if (!value) {
        return false;
    }
    out = *value;
    return true;
}

bool readSet(const object& obj, std::string_view key, std::set<std::string>& out) {
    auto value = field(obj, key);
    if (!value || value->type() != element_type::ARRAY) {
        return false;
    }
    // Filled apart from out, so a member that is not text leaves the caller's set as it was.
    // Repeated members merge into one.
    std::set<std::string> result;
    for (element member : simdjson::dom::array(*value)) {
        if (member.type() != element_type::STRING) {
            return false;
        }
        result.emplace(std::string_view(member));
    }
    out = std::move(result);
    return true;
}

} // namespace

std::string Settings::encode() const {
    // The opening brace has to be there before the first appendKey(), which judges by the length
    // whether a comma is due.
    std::string out = "{";
    auto text = [&](std::string_view key, const std::string& value) {
        appendKey(out, key);
        appendQuoted(out, value);
    };
    auto integer = [&](std::string_view key, std::int64_t value) {
        appendKey(out, key);
        out += std::to_string(value);
    };
    auto date = [&](std::string_view key, Date value) {
        appendKey(out, key);
        appendNumber(out, value);
    };
    auto set = [&](std::string_view key, const std::set<std::string>& values) {
        appendKey(out, key);
        appendSet(out, values);
    };
    text("title", title);
    text("applicant", applicant);
    text("partner", partner);
    text("reference", reference);
    text("ownerName", ownerName);
    appendKey(out, "limitDates");
    out += limitDates ? "true" : "false";
    date("rangeStart", rangeStart);
    date("rangeEnd", rangeEnd);
    integer("messagesPerMonth", messagesPerMonth);
    integer("photosPerMonth", photosPerMonth);
    text("hiddenText", hiddenText);
    appendKey(out, "paper");
    appendQuoted(out, toText(paper));
    appendKey(out, "arrangement");
    appendQuoted(out, toText(arrangement));
    integer("maxFileMB", maxFileMB);
    appendKey(out, "dateOrder");
    appendQuoted(out, toText(dateOrder));
    text("timeZoneID", timeZoneID);
    set("excludedSources", excludedSources);
    set("excludedItems", excludedItems);
    set("addedItems", addedItems);
    out += '}';
    return out;
}

std::optional<Settings> Settings::decode(std::string_view json) {
    // Owns the memory that root and obj point into, so it must live until the last read below. The
    // returned Settings holds copies.
    simdjson::dom::parser parser;
    element root;
    // simdjson may read some bytes past the end of its input, so padded_string copies the text
    // with spare room behind it.
    if (parser.parse(simdjson::padded_string(json)).get(root) != simdjson::SUCCESS ||
        root.type() != element_type::OBJECT) {
        return std::nullopt;
    }
    const object obj(root);
    // Starts with the defaults, but none of them reaches the caller: either all fields are read or
    // the record is refused. Keys not asked for below are ignored.
    Settings s;
    const bool ok =
        readText(obj, "title", s.title) && readText(obj, "applicant", s.applicant) &&
        readText(obj, "partner", s.partner) && readText(obj, "reference", s.reference) &&
        readText(obj, "ownerName", s.ownerName) && readBool(obj, "limitDates", s.limitDates) &&
        readDate(obj, "rangeStart", s.rangeStart) && readDate(obj, "rangeEnd", s.rangeEnd) &&
        readInteger(obj, "messagesPerMonth", s.messagesPerMonth) &&
        readInteger(obj, "photosPerMonth", s.photosPerMonth) && readText(obj, "hiddenText", s.hiddenText) &&
        readChoice(obj, "paper", s.paper) && readChoice(obj, "arrangement", s.arrangement) &&
        readInteger(obj, "maxFileMB", s.maxFileMB) && readChoice(obj, "dateOrder", s.dateOrder) &&
        readText(obj, "timeZoneID", s.timeZoneID) && readSet(obj, "excludedSources", s.excludedSources) &&
        readSet(obj, "excludedItems", s.excludedItems) && readSet(obj, "addedItems", s.addedItems);
    if (!ok) {
        return std::nullopt;
    }
    return s;
}

} // namespace orvanta
