// The reader of Messenger and Instagram message files (one conversation per file, newest first).
#pragma once

#include "model/Records.h"

#include <unicode/timezone.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvanta::Importer {

struct MetaFile {
    std::string title;
    std::vector<std::string> participants;
    std::vector<Evidence> items; // oldest first
    bool operator==(const MetaFile&) const = default;
};

// Whether the bytes of a ".json" file look like a Messenger or Instagram message file; reads only
// their first 3000 bytes.
bool isMeta(std::string_view data);

// One message file; its instants become floating times by the offset that `zone` has at each of
// them. Bytes that are not JSON throw simdjson::simdjson_error (its message is the parser's); the
// program's own failure throws EvidenceError.
MetaFile meta(std::string_view data, std::string_view fileID, const icu::TimeZone& zone);

// Text stored one character per byte of its UTF-8 form, decoded again; other text unchanged.
std::string fixMeta(std::string_view text);

} // namespace orvanta::Importer
