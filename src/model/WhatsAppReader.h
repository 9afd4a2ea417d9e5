// The reader of WhatsApp's text export and the quick test that tells such a chat from other text.
#pragma once

#include "model/Records.h"
#include "model/Regex.h"
#include "model/Text.h"

#include <string_view>

namespace orvanta::Importer {

// The pattern of a message line (a bracketed timestamp, or a timestamp and a dash), compiled once.
// Groups: 1 the bracketed timestamp, 2 the unbracketed one, 3 the rest of the line.
const Regex& whatsappLine();

// Whether the start of the text (its first 4000 characters, of them the first 30 lines) reads
// like a WhatsApp chat.
bool looksLikeWhatsApp(std::string_view text);

// The messages of a chat text, in file order, with notes on ignored header lines. Throws
// EvidenceError at the first line that cannot be read, or when there is no message.
ImportResult whatsapp(std::string_view text, std::string_view fileID, DateOrder order);

namespace detail {
// The reader with the length of the stretches that a long chat is cut into (the same result whatever
// it is).
ImportResult whatsappInStretches(std::string_view text, std::string_view fileID, DateOrder order,
                                 std::size_t stretchBytes);
} // namespace detail

} // namespace orvanta::Importer
