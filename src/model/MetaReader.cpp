#include "model/MetaReader.h"

#include "model/Text.h"

#include <simdjson.h>

#include <algorithm>

namespace orvanta::Importer {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

std::optional<element> field(const object& obj, std::string_view key) {
    element value;
    if (obj.at_key(key).get(value) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string_view> textField(const object& obj, std::string_view key) {
    const auto value = field(obj, key);
    if (!value || value->type() != element_type::STRING) {
        return std::nullopt;
    }
    return std::string_view(*value);
}

// An array whose elements are all objects; none for anything else.
std::optional<array> objectArray(const std::optional<element>& value) {
    if (!value || value->type() != element_type::ARRAY) {
        return std::nullopt;
    }
    const array items(*value);
    for (const element item : items) {
        if (item.type() != element_type::OBJECT) {
            return std::nullopt;
        }
    }
    return items;
}

bool isEmpty(const object& obj) {
    return obj.begin() == obj.end();
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += names[i];
    }
    return out;
}

std::optional<double> number(const element& value) {
    switch (value.type()) {
    case element_type::INT64:
        return static_cast<double>(std::int64_t(value));
    case element_type::UINT64:
        return static_cast<double>(std::uint64_t(value));
    case element_type::DOUBLE:
        return double(value);
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> text(const element& value) {
    if (value.type() != element_type::STRING) {
        return std::nullopt;
    }
    return std::string_view(value);
}

// The keys of one message that the reader looks at, read in one walk over its fields (the first
// of a repeated key counts, as in a lookup).
struct MessageFields {
    explicit MessageFields(const object& message) {
        std::uint32_t seen = 0;
        const auto first = [&](std::uint32_t bit) {
            const bool isFirst = (seen & bit) == 0;
            seen |= bit;
            return isFirst;
        };
        for (const auto field : message) {
            empty = false;
            const std::string_view key = field.key;
            if (key == "timestamp_ms" && first(1)) {
                stamp = number(field.value);
            } else if (key == "sender_name" && first(2)) {
                sender = text(field.value);
            } else if (key == "content" && first(4)) {
                content = text(field.value);
            } else if (key == "call_duration" && first(8)) {
                callDuration = number(field.value);
            } else if (key == "photos" && first(16)) {
                photos = field.value;
            } else if (key == "videos") {
                videos = true;
            } else if (key == "audio_files") {
                audioFiles = true;
            } else if (key == "sticker") {
                sticker = true;
            }
        }
    }

    bool empty = true;
    std::optional<double> stamp;
    std::optional<std::string_view> sender;
    std::optional<std::string_view> content;
    std::optional<double> callDuration;
    std::optional<element> photos;
    bool videos = false;
    bool audioFiles = false;
    bool sticker = false;
};

[[noreturn]] void notMeta() {
    throw EvidenceError("Not a Messenger or Instagram message file.");
}

} // namespace

bool isMeta(std::string_view data) {
    const std::string_view head = withoutByteOrderMark(data).substr(0, 3000);
    if (!isValidUtf8(head)) {
        return false;
    }
    const auto holds = [&](std::string_view key) { return head.find(key) != std::string_view::npos; };
    return holds("\"participants\"") && (holds("\"messages\"") || holds("\"sender_name\""));
}

std::string fixMeta(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(text);
    }
    // Every character below 256: two bytes C2 or C3 and a continuation byte in UTF-8.
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c != 0xC2 && c != 0xC3) || (next & 0xC0) != 0x80) {
            return std::string(text);
        }
        bytes += static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F));
        ++i;
    }
    return isValidUtf8(bytes) ? bytes : std::string(text);
}

MetaFile meta(std::string_view data, std::string_view fileID, const icu::TimeZone& zone) {
    const SharedText fileText(fileID);
    SharedTexts senders;
    data = withoutByteOrderMark(data);
    simdjson::dom::parser parser;
    element root;
    if (const auto error = parser.parse(data.data(), data.size()).get(root)) {
        throw simdjson::simdjson_error(error);
    }
    if (root.type() != element_type::OBJECT) {
        notMeta();
    }
    const object file(root);
    if (isEmpty(file)) {
        notMeta();
    }
    const auto messages = objectArray(field(file, "messages"));
    if (!messages) {
        notMeta();
    }

    MetaFile result;
    if (const auto participants = objectArray(field(file, "participants"))) {
        for (const element entry : *participants) {
            if (const auto name = textField(object(entry), "name")) {
                result.participants.push_back(fixMeta(*name));
            }
        }
    }

    // Newest first in the file: walk from the last element, numbering from it.
    std::vector<element> elements;
    elements.reserve(messages->size());
    for (const element message : *messages) {
        elements.push_back(message);
    }
    result.items.reserve(elements.size());
    std::int64_t counted = 0;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        ++counted;
        const MessageFields message{object(*it)};
        if (message.empty || !message.stamp) {
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t raw = 0;
        std::int32_t daylight = 0;
        zone.getOffset(*message.stamp, false, raw, daylight, status);
        if (U_FAILURE(status)) {
            raw = daylight = 0;
        }
        Evidence item;
        item.date = dateFromUnix(*message.stamp / 1000.0) + (raw + daylight) / 1000.0;
        item.sender = senders(fixMeta(message.sender.value_or("")));
        item.fileID = fileText;
        item.position = counted;
        if (message.callDuration) {
            item.kind = ItemKind::call;
            item.text = *message.callDuration > 0 ? "Call" : "Missed call";
            item.duration = *message.callDuration;
            result.items.push_back(std::move(item));
            continue;
        }
        item.kind = ItemKind::message;
        item.text = fixMeta(message.content.value_or(""));
        if (const auto photos = objectArray(message.photos); photos && photos->size() > 0) {
            if (const auto uri = textField(object(photos->at(0).value_unsafe()), "uri")) {
                item.attachmentName = std::string(*uri);
            }
        }
        if (item.text.empty() && !item.attachmentName) {
            if (message.videos) {
                item.text = "[video]";
            } else if (message.audioFiles) {
                item.text = "[voice message]";
            } else if (message.sticker) {
                item.text = "[sticker]";
            } else {
                continue;
            }
        }
        result.items.push_back(std::move(item));
    }

    if (const auto title = textField(file, "title")) {
        result.title = fixMeta(*title);
    } else {
        result.title = fixMeta(joined(result.participants, " & "));
    }
    return result;
}

} // namespace orvanta::Importer
