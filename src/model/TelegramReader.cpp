#include "model/TelegramReader.h"

#include "model/Dates.h"
#include "model/Text.h"

#include <simdjson.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvanta::Importer {

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

// As deep as simdjson's own parser lets a document nest.
constexpr int kMaxDepth = 1024;

[[noreturn]] void fail(error_code code) {
    throw simdjson::simdjson_error(code);
}

void check(error_code code) {
    if (code != simdjson::SUCCESS) {
        fail(code);
    }
}

template <typename T> T take(simdjson::simdjson_result<T>&& result) {
    T value;
    check(std::move(result).get(value));
    return value;
}

od::json_type typeOf(od::value& value) {
    od::json_type type;
    check(value.type().get(type));
    return type;
}

// A text of the export: a stretch of the input bytes, or of the texts put together while reading.
// Both stay below 4 GB: the parser takes no larger document.
struct TextRef {
    std::uint32_t start = 0;
    std::uint32_t length : 31 = 0;
    std::uint32_t collected : 1 = 0;
};

// One item as it is found, held small until the parser's memory is given back.
struct PendingItem {
    Date date = 0;
    double duration = 0;
    std::int64_t position = 0;
    TextRef sender;
    TextRef text;
    TextRef attachment;
    ItemKind kind = ItemKind::message;
    bool hasDuration = false;
    bool hasAttachment = false;
};

struct PendingChat {
    std::optional<TextRef> name;
    std::size_t first = 0;
    std::size_t end = 0;
};

// The first value of each key of a message element that the reader looks at.
struct Element {
    std::array<std::optional<std::string_view>, 10> texts;
    std::optional<double> duration;
    bool durationSeen = false;
    std::optional<TextRef> text;
};

enum Key { kDate, kType, kAction, kActor, kDiscardReason, kFrom, kPhoto, kFile, kMimeType, kMediaType };
constexpr std::array<std::string_view, 10> kKeys = {"date", "type",  "action", "actor",     "discard_reason",
                                                    "from", "photo", "file",   "mime_type", "media_type"};

// Reads one document through simdjson's On-Demand parser. Every value is read, also those the
// reader has no use for, so that a document that is not JSON anywhere fails as it would in a
// full parse.
class Reader {
public:
    explicit Reader(const simdjson::padded_string& input) : base_(input.data()), size_(input.size()) {}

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
    void skip(od::value& value, int depth) {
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

    // Reads a value that is neither an array nor an object.
    void scalar(od::value& value) {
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

    // The text of a string value; none (the value read all the same) for any other kind.
    std::optional<std::string_view> optionalString(od::value& value, int depth) {
        if (typeOf(value) == od::json_type::string) {
            return string(value);
        }
        skip(value, depth);
        return std::nullopt;
    }

    std::optional<double> optionalNumber(od::value& value, int depth) {
        if (typeOf(value) == od::json_type::number) {
            return take(value.get_number()).as_double();
        }
        skip(value, depth);
        return std::nullopt;
    }

    // The flattened "text" value: a text itself, or an array's pieces joined without separators
    // (a text element itself, an object's "text" when that is text, anything else nothing).
    TextRef flattened(od::value& value, int depth) {
        const od::json_type type = typeOf(value);
        if (type == od::json_type::string) {
            return ref(string(value));
        }
        if (type != od::json_type::array) {
            skip(value, depth);
            return {};
        }
        enter(depth);
        std::string joined;
        std::size_t pieces = 0;
        std::string_view only;
        const auto add = [&](std::string_view piece) {
            if (piece.empty()) {
                return;
            }
            if (pieces++ == 0) {
                only = piece;
            } else {
                if (pieces == 2) {
                    joined.assign(only);
                }
                joined.append(piece);
            }
        };
        od::array array = take(value.get_array());
        for (auto result : array) {
            od::value element = take(std::move(result));
            const od::json_type elementType = typeOf(element);
            if (elementType == od::json_type::string) {
                add(string(element));
            } else if (elementType == od::json_type::object) {
                enter(depth + 1);
                od::object object = take(element.get_object());
                bool seen = false;
                for (auto fieldResult : object) {
                    od::field field = take(std::move(fieldResult));
                    const bool isText = key(field) == "text" && !seen;
                    od::value inner = field.value();
                    if (isText) {
                        seen = true;
                        if (auto piece = optionalString(inner, depth + 2)) {
                            add(*piece);
                        }
                    } else {
                        skip(inner, depth + 2);
                    }
                }
            } else {
                skip(element, depth + 1);
            }
        }
        if (pieces == 0) {
            return {};
        }
        return pieces == 1 ? ref(only) : collect(joined);
    }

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

// What a whole export holds, in the reader's small form.
struct Found {
    bool rootIsObject = false;
    bool rootHasMessages = false;
    std::optional<TextRef> rootName;
    std::vector<PendingItem> rootItems;
    bool listValid = false;
    std::vector<PendingChat> listChats;
    std::vector<PendingItem> listItems;
};

class ExportReader {
public:
    explicit ExportReader(const simdjson::padded_string& input) : reader_(input) {}

    Found read(od::document& document) {
        od::json_type type;
        check(document.type().get(type));
        if (type != od::json_type::object) {
            readOther(document, type);
            return std::move(found_);
        }
        found_.rootIsObject = true;
        od::value root = take(document.get_value());
        Reader::enter(1);
        od::object object = take(root.get_object());
        bool nameSeen = false;
        bool chatsSeen = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const std::string_view key = reader_.key(field);
            od::value value = field.value();
            if (key == "messages" && !found_.rootHasMessages) {
                found_.rootHasMessages = true;
                messages(value, 2, 0, found_.rootItems);
            } else if (key == "name" && !nameSeen) {
                nameSeen = true;
                if (auto name = reader_.optionalString(value, 2)) {
                    found_.rootName = reader_.ref(*name);
                }
            } else if (key == "chats" && !chatsSeen) {
                chatsSeen = true;
                chats(value, 2);
            } else {
                reader_.skip(value, 2);
            }
        }
        atEnd(document);
        return std::move(found_);
    }

    std::string collected() { return std::move(reader_.collected); }

private:
    // The root is no object: an array is read to its end; a value of another kind, once read, is the
    // parser's error, as only objects and arrays may stand at the top.
    void readOther(od::document& document, od::json_type type) {
        switch (type) {
        case od::json_type::array: {
            od::value root = take(document.get_value());
            reader_.skip(root, 1);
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
            break;
        }
        fail(simdjson::TAPE_ERROR);
    }

    static void atEnd(od::document& document) {
        const char* location = nullptr;
        if (document.current_location().get(location) == simdjson::SUCCESS) {
            fail(simdjson::TRAILING_CONTENT);
        }
    }

    // "chats": an object whose "list" is an array of chat objects; anything else means no chats.
    void chats(od::value& value, int depth) {
        if (typeOf(value) != od::json_type::object) {
            reader_.skip(value, depth);
            return;
        }
        Reader::enter(depth);
        od::object object = take(value.get_object());
        bool listSeen = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const bool isList = reader_.key(field) == "list" && !listSeen;
            od::value inner = field.value();
            if (isList) {
                listSeen = true;
                list(inner, depth + 1);
            } else {
                reader_.skip(inner, depth + 1);
            }
        }
    }

    void list(od::value& value, int depth) {
        if (typeOf(value) != od::json_type::array) {
            reader_.skip(value, depth);
            return;
        }
        Reader::enter(depth);
        found_.listValid = true;
        std::int64_t counted = 0;
        od::array array = take(value.get_array());
        for (auto result : array) {
            od::value element = take(std::move(result));
            if (!found_.listValid || typeOf(element) != od::json_type::object) {
                // One element that is not an object, and the list holds no chats at all.
                found_.listValid = false;
                found_.listChats.clear();
                found_.listItems.clear();
                reader_.skip(element, depth + 1);
                continue;
            }
            counted += chat(element, depth + 1, counted);
        }
    }

    // One chat of a full export; the number of its elements counted for positions.
    std::int64_t chat(od::value& value, int depth, std::int64_t before) {
        Reader::enter(depth);
        PendingChat chat;
        chat.first = found_.listItems.size();
        std::int64_t counted = 0;
        bool messagesSeen = false;
        bool nameSeen = false;
        od::object object = take(value.get_object());
        for (auto result : object) {
            od::field field = take(std::move(result));
            const std::string_view key = reader_.key(field);
            od::value inner = field.value();
            if (key == "messages" && !messagesSeen) {
                messagesSeen = true;
                counted = messages(inner, depth + 1, before, found_.listItems);
            } else if (key == "name" && !nameSeen) {
                nameSeen = true;
                if (auto name = reader_.optionalString(inner, depth + 1)) {
                    chat.name = reader_.ref(*name);
                }
            } else {
                reader_.skip(inner, depth + 1);
            }
        }
        chat.end = found_.listItems.size();
        found_.listChats.push_back(chat);
        return counted;
    }

    // "messages" as an array of objects (anything else counts as none); the number of elements.
    std::int64_t messages(od::value& value, int depth, std::int64_t before, std::vector<PendingItem>& items) {
        if (typeOf(value) != od::json_type::array) {
            reader_.skip(value, depth);
            return 0;
        }
        Reader::enter(depth);
        const std::size_t first = items.size();
        std::int64_t counted = 0;
        bool allObjects = true;
        od::array array = take(value.get_array());
        for (auto result : array) {
            od::value element = take(std::move(result));
            ++counted;
            if (!allObjects || typeOf(element) != od::json_type::object) {
                allObjects = false;
                reader_.skip(element, depth + 1);
                continue;
            }
            if (auto item = this->element(element, depth + 1)) {
                item->position = before + counted;
                items.push_back(*item);
            }
        }
        if (!allObjects) {
            items.resize(first);
            return 0;
        }
        return counted;
    }

    std::optional<PendingItem> element(od::value& value, int depth) {
        Reader::enter(depth);
        Element e;
        std::array<bool, 10> seen{};
        bool textSeen = false;
        od::object object = take(value.get_object());
        for (auto result : object) {
            od::field field = take(std::move(result));
            const std::string_view key = reader_.key(field);
            od::value inner = field.value();
            bool used = false;
            for (std::size_t k = 0; k < kKeys.size() && !used; ++k) {
                if (key == kKeys[k] && !seen[k]) {
                    seen[k] = used = true;
                    e.texts[k] = reader_.optionalString(inner, depth + 1);
                }
            }
            if (used) {
                continue;
            }
            if (key == "duration_seconds" && !e.durationSeen) {
                e.durationSeen = true;
                e.duration = reader_.optionalNumber(inner, depth + 1);
            } else if (key == "text" && !textSeen) {
                textSeen = true;
                e.text = reader_.flattened(inner, depth + 1);
            } else {
                reader_.skip(inner, depth + 1);
            }
        }
        return item(e);
    }

    std::optional<PendingItem> item(const Element& e) {
        const auto& texts = e.texts;
        if (!texts[kDate] || !texts[kType]) {
            return std::nullopt;
        }
        const auto date = Importer::date(*texts[kDate], DateOrder::dayFirst);
        if (!date) {
            return std::nullopt;
        }
        PendingItem item;
        item.date = *date;
        if (*texts[kType] == "service") {
            if (texts[kAction] != "phone_call") {
                return std::nullopt;
            }
            item.kind = ItemKind::call;
            item.sender = texts[kActor] ? reader_.ref(*texts[kActor]) : TextRef{};
            item.text = texts[kDiscardReason] == "missed" ? missedCall() : call();
            item.hasDuration = e.duration.has_value();
            item.duration = e.duration.value_or(0);
            return item;
        }
        if (*texts[kType] != "message") {
            return std::nullopt;
        }
        item.kind = ItemKind::message;
        item.sender = texts[kFrom] ? reader_.ref(*texts[kFrom]) : TextRef{};
        item.text = e.text.value_or(TextRef{});
        if (texts[kPhoto]) {
            item.hasAttachment = true;
            item.attachment = reader_.ref(*texts[kPhoto]);
        } else if (texts[kFile] && texts[kMimeType] == "image/jpeg") {
            item.hasAttachment = true;
            item.attachment = reader_.ref(*texts[kFile]);
        }
        if (item.text.length == 0 && !item.hasAttachment) {
            if (!texts[kMediaType]) {
                return std::nullopt;
            }
            item.text = reader_.collect("[" + replaceAll(*texts[kMediaType], "_", " ") + "]");
        }
        return item;
    }

    TextRef call() {
        if (!call_) {
            call_ = reader_.collect("Call");
        }
        return *call_;
    }

    TextRef missedCall() {
        if (!missedCall_) {
            missedCall_ = reader_.collect("Missed call");
        }
        return *missedCall_;
    }

    Reader reader_;
    Found found_;
    std::optional<TextRef> call_;
    std::optional<TextRef> missedCall_;
};

std::string_view viewOf(const TextRef& ref, std::string_view input, const std::string& collected) {
    const std::string_view from = ref.collected ? std::string_view(collected) : input;
    return from.substr(ref.start, ref.length);
}

std::string textOf(const TextRef& ref, std::string_view input, const std::string& collected) {
    return std::string(viewOf(ref, input, collected));
}

std::vector<TelegramChat> chatsOf(const std::vector<PendingChat>& chats,
                                  const std::vector<PendingItem>& items, std::string_view input,
                                  const std::string& collected, std::string_view fileID) {
    std::vector<TelegramChat> result;
    const SharedText file(fileID);
    SharedTexts senders;
    for (const PendingChat& pending : chats) {
        if (pending.end == pending.first) {
            continue;
        }
        TelegramChat chat;
        chat.name = pending.name ? textOf(*pending.name, input, collected) : "Telegram chat";
        chat.items.reserve(pending.end - pending.first);
        for (std::size_t i = pending.first; i < pending.end; ++i) {
            const PendingItem& found = items[i];
            Evidence item;
            item.kind = found.kind;
            item.date = found.date;
            item.sender = senders(viewOf(found.sender, input, collected));
            item.text = textOf(found.text, input, collected);
            item.fileID = file;
            item.position = found.position;
            if (found.hasAttachment) {
                item.attachmentName = textOf(found.attachment, input, collected);
            }
            if (found.hasDuration) {
                item.duration = found.duration;
            }
            chat.items.push_back(std::move(item));
        }
        result.push_back(std::move(chat));
    }
    return result;
}

bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

bool isTelegram(std::string_view data) {
    if (data.size() >= 300'000'000) {
        return false;
    }
    data = withoutByteOrderMark(data);
    const std::string_view head = data.substr(0, 2000);
    if (!isValidUtf8(head)) {
        return false;
    }
    if (holds(head, "\"messages\"")) {
        for (const char* type :
             {"personal_chat", "private_group", "private_supergroup", "saved_messages", "bot_chat"}) {
            if (holds(head, "\"type\": \"" + std::string(type) + "\"")) {
                return true;
            }
        }
    }
    return holds(head, "\"chats\"") && holds(head, "\"list\"");
}

std::vector<TelegramChat> telegram(std::string_view data, std::string_view fileID) {
    data = withoutByteOrderMark(data);
    Found found;
    std::string collected;
    {
        // The parser, its index and the padded copy of the input are gone before the items are made.
        if (data.size() > simdjson::SIMDJSON_MAXSIZE_BYTES) {
            // Refused before the copy below is made.
            fail(simdjson::CAPACITY);
        }
        const simdjson::padded_string input(data);
        od::parser parser;
        od::document document = take(parser.iterate(input));
        ExportReader reader(input);
        found = reader.read(document);
        collected = reader.collected();
    }
    if (!found.rootIsObject) {
        throw EvidenceError("Not a Telegram export.");
    }
    if (found.rootHasMessages) {
        found.listChats.clear();
        found.listItems.clear();
        const PendingChat root{found.rootName, 0, found.rootItems.size()};
        auto chats = chatsOf({root}, found.rootItems, data, collected, fileID);
        if (chats.empty()) {
            throw EvidenceError("No messages in this Telegram export.");
        }
        return chats;
    }
    if (!found.listValid || found.listChats.empty()) {
        throw EvidenceError("No chats in this Telegram export.");
    }
    found.rootItems.clear();
    auto chats = chatsOf(found.listChats, found.listItems, data, collected, fileID);
    if (chats.empty()) {
        throw EvidenceError("No messages in this Telegram export.");
    }
    return chats;
}

std::string telegramText(std::optional<std::string_view> json) {
    if (!json) {
        return {};
    }
    try {
        const simdjson::padded_string input(*json);
        od::parser parser;
        od::document document = take(parser.iterate(input));
        od::json_type type;
        check(document.type().get(type));
        if (type == od::json_type::string) {
            std::string text(take(document.get_string()));
            const char* location = nullptr;
            return document.current_location().get(location) == simdjson::SUCCESS ? std::string() : text;
        }
        if (type != od::json_type::array) {
            return {};
        }
        Reader reader(input);
        od::value value = take(document.get_value());
        const TextRef text = reader.flattened(value, 1);
        const char* location = nullptr;
        if (document.current_location().get(location) == simdjson::SUCCESS) {
            return {};
        }
        return textOf(text, *json, reader.collected);
    } catch (const simdjson::simdjson_error&) {
        return {};
    }
}

} // namespace orvanta::Importer
