// The reader of Telegram's machine-readable JSON export (one chat, or a full export of many).
#pragma once

#include "model/Records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::Importer {

// One chat of an export: its name and its items in file order (never empty).
struct TelegramChat {
    std::string name;
    std::vector<Evidence> items;
    bool operator==(const TelegramChat&) const = default;
};

// Whether the bytes of a ".json" file look like a Telegram export; reads only their first 2000 bytes
// and takes no file of 300,000,000 bytes or more.
bool isTelegram(std::string_view data);

// The chats of an export that hold at least one item, in file order; positions run over the elements
// of all chats. Bytes that are not JSON throw simdjson::simdjson_error (its message is the parser's);
// the program's own failures throw EvidenceError.
std::vector<TelegramChat> telegram(std::string_view data, std::string_view fileID);

// The flattened text of a "text" value given as JSON text (none when the value is absent): a text
// itself, or the pieces of an array joined; anything else, and JSON that does not parse, is empty.
std::string telegramText(std::optional<std::string_view> json);

} // namespace orvanta::Importer
