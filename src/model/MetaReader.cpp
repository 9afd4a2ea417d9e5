#include "model/MetaReader.h"

#include "model/Dates.h"
#include "model/JsonReading.h"
#include "model/Text.h"

#include <simdjson.h>

#include <algorithm>

namespace orvanta::Importer {

namespace {

using namespace json;

// The keys of one message that the reader looks at, read in one walk over its fields (the first of
// a repeated key counts, as in a lookup), held small until the parser's memory is given back.
struct PendingMessage {
    double stamp = 0;
    double callDuration = 0;
    TextRef sender;
    TextRef content;
    TextRef photo; // the "uri" of the first of the photos
    bool empty = true;
    bool hasStamp = false;
    bool hasCallDuration = false;
    bool hasPhoto = false;
    bool videos = false;
    bool audioFiles = false;
    bool sticker = false;
};

// What a whole message file holds, in the reader's small form.
struct Found {
    bool rootIsObject = false;
    bool rootIsEmpty = true;
    bool messagesValid = false; // "messages" is an array of objects
    std::vector<PendingMessage> messages;
    std::vector<TextRef> participants;
    std::optional<TextRef> title;
};

class MessageFileReader {
public:
    explicit MessageFileReader(std::string_view input) : reader_(input) {}

    Found read(od::document& document) {
        bool messagesSeen = false;
        bool participantsSeen = false;
        bool titleSeen = false;
        found_.rootIsObject = readRoot(reader_, document, Roots::any, [&](std::string_view key, od::value& value) {
            found_.rootIsEmpty = false;
            if (key == "messages" && !messagesSeen) {
                messagesSeen = true;
                messages(value, 2);
            } else if (key == "participants" && !participantsSeen) {
                participantsSeen = true;
                participants(value, 2);
            } else if (key == "title" && !titleSeen) {
                titleSeen = true;
                if (auto title = reader_.optionalString(value, 2)) {
                    found_.title = reader_.ref(*title);
                }
            } else {
                reader_.skip(value, 2);
            }
        });
        return std::move(found_);
    }

    std::string collected() { return std::move(reader_.collected); }

private:
    // Whether the value is an array whose elements are all objects; each object goes to `element`,
    // anything else is read and makes the answer false.
    template <typename Element> bool objects(od::value& value, int depth, Element&& element) {
        if (typeOf(value) != od::json_type::array) {
            reader_.skip(value, depth);
            return false;
        }
        Reader::enter(depth);
        bool allObjects = true;
        od::array array = take(value.get_array());
        for (auto result : array) {
            od::value inner = take(std::move(result));
            if (typeOf(inner) != od::json_type::object) {
                allObjects = false;
                reader_.skip(inner, depth + 1);
                continue;
            }
            Reader::enter(depth + 1);
            od::object object = take(inner.get_object());
            element(object, depth + 2);
        }
        return allObjects;
    }

    // The first value of the key in the object when it is text; every field read.
    std::optional<TextRef> textField(od::object& object, std::string_view wanted, int depth) {
        std::optional<TextRef> found;
        bool seen = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const bool isWanted = reader_.key(field) == wanted && !seen;
            od::value inner = field.value();
            if (isWanted) {
                seen = true;
                if (auto text = reader_.optionalString(inner, depth)) {
                    found = reader_.ref(*text);
                }
            } else {
                reader_.skip(inner, depth);
            }
        }
        return found;
    }

    void participants(od::value& value, int depth) {
        std::vector<TextRef> names;
        if (objects(value, depth, [&](od::object& object, int inner) {
                if (auto name = textField(object, "name", inner)) {
                    names.push_back(*name);
                }
            })) {
            found_.participants = std::move(names);
        }
    }

    void messages(od::value& value, int depth) {
        found_.messagesValid = objects(value, depth, [&](od::object& object, int inner) {
            found_.messages.push_back(message(object, inner));
        });
        if (!found_.messagesValid) {
            found_.messages.clear();
        }
    }

    PendingMessage message(od::object& object, int depth) {
        PendingMessage message;
        std::uint32_t seen = 0;
        const auto first = [&](std::uint32_t bit) {
            const bool isFirst = (seen & bit) == 0;
            seen |= bit;
            return isFirst;
        };
        for (auto result : object) {
            od::field field = take(std::move(result));
            message.empty = false;
            const std::string_view key = reader_.key(field);
            od::value inner = field.value();
            if (key == "timestamp_ms" && first(1)) {
                if (auto stamp = reader_.optionalNumber(inner, depth)) {
                    message.stamp = *stamp;
                    message.hasStamp = true;
                }
            } else if (key == "sender_name" && first(2)) {
                if (auto sender = reader_.optionalString(inner, depth)) {
                    message.sender = reader_.ref(*sender);
                }
            } else if (key == "content" && first(4)) {
                if (auto content = reader_.optionalString(inner, depth)) {
                    message.content = reader_.ref(*content);
                }
            } else if (key == "call_duration" && first(8)) {
                if (auto duration = reader_.optionalNumber(inner, depth)) {
                    message.callDuration = *duration;
                    message.hasCallDuration = true;
                }
            } else if (key == "photos" && first(16)) {
                photos(inner, depth, message);
            } else {
                message.videos = message.videos || key == "videos";
                message.audioFiles = message.audioFiles || key == "audio_files";
                message.sticker = message.sticker || key == "sticker";
                reader_.skip(inner, depth);
            }
        }
        return message;
    }

    // Only the first photo counts, and only when every entry is an object.
    void photos(od::value& value, int depth, PendingMessage& message) {
        std::optional<TextRef> uri;
        bool firstEntry = true;
        const bool valid = objects(value, depth, [&](od::object& object, int inner) {
            if (firstEntry) {
                firstEntry = false;
                uri = textField(object, "uri", inner);
            } else {
                for (auto result : object) {
                    od::field field = take(std::move(result));
                    reader_.key(field);
                    od::value fieldValue = field.value();
                    reader_.skip(fieldValue, inner);
                }
            }
        });
        if (valid && uri) {
            message.photo = *uri;
            message.hasPhoto = true;
        }
    }

    Reader reader_;
    Found found_;
};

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

// Because this is declared as not returning, `meta` can dereference its optionals right after the
// checks that call it.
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
    // Plain ASCII reads the same in both forms, so it can be returned without decoding.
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
        // At the last byte there is no follower; 0 fails the continuation test below, so a cut-off
        // pair returns the text as it came.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c != 0xC2 && c != 0xC3) || (next & 0xC0) != 0x80) {
            return std::string(text);
        }
        // Joins the pair into one byte: C3 83 C2 A9 becomes C3, then A9, which together are "é" in
        // UTF-8.
        bytes += static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F));
        ++i;
    }
    // Text that was stored properly usually fails here: "é" as C3 A9 shrinks to the single byte
    // E9, which is not UTF-8, so the input is returned.
    return isValidUtf8(bytes) ? bytes : std::string(text);
}

MetaFile meta(std::string_view data, std::string_view fileID, const icu::TimeZone& zone) {
    data = withoutByteOrderMark(data);
    std::string collected;
    const Found found = readDocument<MessageFileReader>(data, collected);
    if (!found.rootIsObject || found.rootIsEmpty || !found.messagesValid) {
        notMeta();
    }
    const auto text = [&](const TextRef& ref) { return textOf(ref, data, collected); };
    const SharedText fileText(fileID);
    SharedTexts senders;

    MetaFile result;
    for (const TextRef& name : found.participants) {
        result.participants.push_back(fixMeta(text(name)));
    }

    // Newest first in the file: walk from the last element, numbering from it.
    result.items.reserve(found.messages.size());
    std::int64_t counted = 0;
    for (auto it = found.messages.rbegin(); it != found.messages.rend(); ++it) {
        ++counted;
        const PendingMessage& message = *it;
        if (message.empty || !message.hasStamp) {
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t raw = 0;
        std::int32_t daylight = 0;
        zone.getOffset(message.stamp, false, raw, daylight, status);
        if (U_FAILURE(status)) {
            raw = daylight = 0;
        }
        Evidence item;
        item.date = dateFromUnix(message.stamp / 1000.0) + (raw + daylight) / 1000.0;
        item.sender = senders(fixMeta(text(message.sender)));
        item.fileID = fileText;
        item.position = counted;
        if (message.hasCallDuration) {
            item.kind = ItemKind::call;
            item.text = message.callDuration > 0 ? "Call" : "Missed call";
            item.duration = message.callDuration;
            result.items.push_back(std::move(item));
            continue;
        }
        item.kind = ItemKind::message;
        item.text = fixMeta(text(message.content));
        if (message.hasPhoto) {
            item.attachmentName = text(message.photo);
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

    result.title = fixMeta(found.title ? text(*found.title) : joined(result.participants, " & "));
    return result;
}

} // namespace orvanta::Importer
