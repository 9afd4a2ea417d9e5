/*
 * Recognises a Telegram export and turns it into chats of Evidence items. telegram() has
 * ExportReader go through the JSON and note what it finds as small PendingItem and PendingChat
 * records, whose strings are TextRefs. Only afterwards does chatsOf() turn those into real
 * strings, so it must get the same input view and the same collected string that the references
 * were made for. telegramText() puts a single "text" value through the same flattening as a whole
 * export.
 */
#include "model/TelegramReader.h"

#include "model/Dates.h"
#include "model/JsonReading.h"
#include "model/Text.h"

#include <simdjson.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvanta::Importer {

namespace {

using namespace json;

// One item as it is found, held small until the parser's memory is given back.
struct PendingItem {
    Date date = 0;
    double duration = 0;
    // Counts from 1 over the elements of all chats, including elements that gave no item, so
    // positions can have gaps.
    std::int64_t position = 0;
    TextRef sender;
    TextRef text;
    TextRef attachment;
    ItemKind kind = ItemKind::message;
    // Tells a call of 0 seconds from one without a known length; it stays false for messages.
    bool hasDuration = false;
    bool hasAttachment = false;
};

// A half-open range [first, end) into the shared item vector; first equal to end means a chat
// without items.
struct PendingChat {
    std::optional<TextRef> name;
    std::size_t first = 0;
    std::size_t end = 0;
};

// The first value of each key of a message element that the reader looks at.
struct Element {
    // Indexed by Key. An empty entry means that the key was absent or that its first value gave no
    // string; item() treats both alike.
    std::array<std::optional<std::string_view>, 10> texts;
    std::optional<double> duration;
    // Kept apart from duration because a first value that is no number still uses up the key, and
    // a later duplicate must not replace it.
    bool durationSeen = false;
    std::optional<TextRef> text;
};

// The order must match kKeys, as the position found there is used as the index: kPhoto is 6 and
// kKeys[6] is "photo". A new key also needs the arrays of 10 in Element and element() to grow.
enum Key { kDate, kType, kAction, kActor, kDiscardReason, kFrom, kPhoto, kFile, kMimeType, kMediaType };
constexpr std::array<std::string_view, 10> kKeys = {"date", "type",  "action", "actor",     "discard_reason",
                                                    "from", "photo", "file",   "mime_type", "media_type"};

// The flattened "text" value: a text itself, or an array's pieces joined without separators
// (a text element itself, an object's "text" when that is text, anything else nothing).
TextRef flattened(Reader& reader, od::value& value, int depth) {
    // The type is asked first because it decides how the value is consumed: a string directly, an
    // array piece by piece, anything else skipped with an empty result.
    const od::json_type type = typeOf(value);
    if (type == od::json_type::string) {
        return reader.ref(reader.string(value));
    }
    if (type != od::json_type::array) {
        reader.skip(value, depth);
        return {};
    }
    Reader::enter(depth);
    std::string joined;
    std::size_t pieces = 0;
    std::string_view only;
    const auto add = [&](std::string_view piece) {
        // Empty pieces do not count, so an array of "" and "Hi" is still a single piece and needs
        // no joined copy.
        if (piece.empty()) {
            return;
        }
        // The first piece is only remembered; joined is filled when a second one arrives. For "Hi
        // ", {"text": "Bob"} and "!", the first sets only to "Hi ", the second makes joined "Hi
        // Bob" and the third "Hi Bob!".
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
            add(reader.string(element));
        } else if (elementType == od::json_type::object) {
            Reader::enter(depth + 1);
            od::object object = take(element.get_object());
            bool seen = false;
            for (auto fieldResult : object) {
                od::field field = take(std::move(fieldResult));
                const bool isText = reader.key(field) == "text" && !seen;
                od::value inner = field.value();
                if (isText) {
                    // Set before the value is looked at, so a first "text" that is not a string
                    // still makes later duplicates be skipped.
                    seen = true;
                    if (auto piece = reader.optionalString(inner, depth + 2)) {
                        add(*piece);
                    }
                } else {
                    reader.skip(inner, depth + 2);
                }
            }
        } else {
            reader.skip(element, depth + 1);
        }
    }
    if (pieces == 0) {
        return {};
    }
    // A single piece is referenced as it was read; only a text really made of several pieces goes
    // through collect().
    return pieces == 1 ? reader.ref(only) : reader.collect(joined);
}

// What a whole export holds, in the reader's small form.
struct Found {
    bool rootIsObject = false;
    // Set as soon as the key "messages" appears, whatever its value; telegram() then ignores the
    // chat list altogether.
    bool rootHasMessages = false;
    std::optional<TextRef> rootName;
    std::vector<PendingItem> rootItems;
    // True only when "list" was an array and each of its elements was an object.
    bool listValid = false;
    std::vector<PendingChat> listChats;
    // Items of all listed chats back to back; the ranges in listChats index this vector.
    std::vector<PendingItem> listItems;
};

class ExportReader {
public:
    explicit ExportReader(std::string_view input) : reader_(input) {}

    // Goes through the root once, and the first "messages", "name" and "chats" count while repeats
    // are skipped. The result is moved out at the end, so one ExportReader serves one document.
    Found read(od::document& document) {
        bool nameSeen = false;
        bool chatsSeen = false;
        found_.rootIsObject = readRoot(reader_, document, Roots::objectsAndArrays, [&](std::string_view key, od::value& value) {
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
        });
        return std::move(found_);
    }

    // Moves the string out, so it has to be called after read(), when nothing more will be
    // collected.
    std::string collected() { return std::move(reader_.collected); }

private:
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
            // Testing listValid first keeps chats that follow a bad element from being added again
            // to the cleared vectors.
            if (!found_.listValid || typeOf(element) != od::json_type::object) {
                // One element that is not an object, and the list holds no chats at all.
                found_.listValid = false;
                found_.listChats.clear();
                found_.listItems.clear();
                reader_.skip(element, depth + 1);
                continue;
            }
            // The running total is both the offset for this chat and the sum it adds to. With
            // chats of 3 and 2 elements, the second is called with 3 and its items get positions 4
            // and 5.
            counted += chat(element, depth + 1, counted);
        }
    }

    // One chat of a full export; the number of its elements counted for positions.
    std::int64_t chat(od::value& value, int depth, std::int64_t before) {
        Reader::enter(depth);
        PendingChat chat;
        // All chats append to the same vector, so the size before and after reading the messages
        // gives this chat's range.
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
        // Added even without any item, which lets telegram() tell an export without chats from one
        // whose chats are empty; chatsOf() leaves the empty ones out.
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
        // Remembers where this array's items begin, so that undoing them leaves the items of
        // earlier chats alone.
        const std::size_t first = items.size();
        std::int64_t counted = 0;
        bool allObjects = true;
        od::array array = take(value.get_array());
        for (auto result : array) {
            od::value element = take(std::move(result));
            // Counts before the element is judged, so one that gives no item still takes up a
            // position.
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
        // One element that is not an object voids the whole array. If 5 items were there before
        // and 2 were added, the vector shrinks back to 5, and the returned 0 keeps the positions
        // of later chats from moving on.
        if (!allObjects) {
            items.resize(first);
            return 0;
        }
        return counted;
    }

    // Gathers the fields first and leaves the decision to item(), because the keys can come in any
    // order and "type" may follow the values it gives meaning to.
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
                // A repeated key fails the seen test, leaves used false and ends in the skip
                // below, so the first value stands.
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
                e.text = flattened(reader_, inner, depth + 1);
            } else {
                reader_.skip(inner, depth + 1);
            }
        }
        return item(e);
    }

    // Decides whether an element becomes an item: phone calls and messages with something to show
    // do, anything else gives nullopt and is left out without an error.
    std::optional<PendingItem> item(const Element& e) {
        const auto& texts = e.texts;
        if (!texts[kDate] || !texts[kType]) {
            return std::nullopt;
        }
        // Qualified because the variable being declared already hides the function's plain name in
        // its own initialiser.
        const auto date = Importer::date(*texts[kDate], DateOrder::dayFirst);
        if (!date) {
            return std::nullopt;
        }
        PendingItem item;
        item.date = *date;
        if (*texts[kType] == "service") {
            // An absent action compares unequal to the literal, so a service element without one
            // is dropped along with the other kinds of service entry.
            if (texts[kAction] != "phone_call") {
                return std::nullopt;
            }
            item.kind = ItemKind::call;
            item.sender = texts[kActor] ? reader_.ref(*texts[kActor]) : TextRef{};
            // Only the exact reason "missed" gives the missed text; any other reason, or none,
            // gives the plain one.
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
        // A photo wins over a file, and a file counts only with the exact type "image/jpeg". A
        // message with another kind of file goes on as if it had no attachment.
        if (texts[kPhoto]) {
            item.hasAttachment = true;
            item.attachment = reader_.ref(*texts[kPhoto]);
        } else if (texts[kFile] && texts[kMimeType] == "image/jpeg") {
            item.hasAttachment = true;
            item.attachment = reader_.ref(*texts[kFile]);
        }
        // With neither text nor attachment, the media type stands in for the content:
        // "voice_message" becomes "[voice message]". Without a media type there is nothing to show
        // and the element is dropped.
        if (item.text.length == 0 && !item.hasAttachment) {
            if (!texts[kMediaType]) {
                return std::nullopt;
            }
            item.text = reader_.collect("[" + replaceAll(*texts[kMediaType], "_", " ") + "]");
        }
        return item;
    }

    // Collects the word at the first call found and returns the same TextRef from then on, so
    // thousands of calls add it to the collected text once. missedCall() works the same way.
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

// Turns the ranges into finished chats in their given order and leaves out those without items, so
// the result can be empty even when chats is not.
std::vector<TelegramChat> chatsOf(const std::vector<PendingChat>& chats,
                                  const std::vector<PendingItem>& items, std::string_view input,
                                  const std::string& collected, std::string_view fileID) {
    std::vector<TelegramChat> result;
    // Built once outside the loops, so that all items of the export share a single block for the
    // file's ID.
    const SharedText file(fileID);
    // Lives across all chats, so a sender who appears in several of them is still held once.
    SharedTexts senders;
    for (const PendingChat& pending : chats) {
        if (pending.end == pending.first) {
            continue;
        }
        TelegramChat chat;
        // The default applies only when no name was recorded; a recorded name is kept as it is.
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
        // This is a plain text search and not a parse: the type must be written with exactly one
        // space after the colon to match.
        for (const char* type :
             {"personal_chat", "private_group", "private_supergroup", "saved_messages", "bot_chat"}) {
            if (holds(head, "\"type\": \"" + std::string(type) + "\"")) {
                return true;
            }
        }
    }
    // A full export is recognised by both keys standing within the head, without a look at any
    // chat's type.
    return holds(head, "\"chats\"") && holds(head, "\"list\"");
}

std::vector<TelegramChat> telegram(std::string_view data, std::string_view fileID) {
    // Done before reading because chatsOf() resolves the references against this same shortened
    // view; using the longer one there would not match what was read.
    data = withoutByteOrderMark(data);
    std::string collected;
    Found found = readDocument<ExportReader>(data, collected);
    if (!found.rootIsObject) {
        throw EvidenceError("Not a Telegram export.");
    }
    if (found.rootHasMessages) {
        found.listChats.clear();
        found.listItems.clear();
        // Wraps the root's items as one chat covering the whole vector, so a single-chat export
        // takes the same way through chatsOf() as a full one.
        const PendingChat root{found.rootName, 0, found.rootItems.size()};
        auto chats = chatsOf({root}, found.rootItems, data, collected, fileID);
        if (chats.empty()) {
            throw EvidenceError("No messages in this Telegram export.");
        }
        return chats;
    }
    // Covers a missing or invalid list and a list with no chats in it; chats that exist but hold
    // no items get the other message below.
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
        // simdjson reads a little past the end of its input, so the text is copied into a buffer
        // with the padding it needs.
        const simdjson::padded_string input(*json);
        od::parser parser;
        od::document document = take(parser.iterate(input));
        od::json_type type;
        check(document.type().get(type));
        // A bare string is read from the document itself, since simdjson does not hand out a
        // scalar root through get_value().
        if (type == od::json_type::string) {
            std::string text(take(document.get_string()));
            const char* location = nullptr;
            // current_location() succeeds only while something is left to read. Success here means
            // content after the value, as in "a" "b", and the whole text then counts as not
            // parsed.
            return document.current_location().get(location) == simdjson::SUCCESS ? std::string() : text;
        }
        if (type != od::json_type::array) {
            return {};
        }
        Reader reader(input);
        od::value value = take(document.get_value());
        const TextRef text = flattened(reader, value, 1);
        const char* location = nullptr;
        if (document.current_location().get(location) == simdjson::SUCCESS) {
            return {};
        }
        // The reference was made from the padded copy but is resolved against *json, which holds
        // the same bytes.
        return textOf(text, *json, reader.collected);
    } catch (const simdjson::simdjson_error&) {
        return {};
    }
}

} // namespace orvanta::Importer
