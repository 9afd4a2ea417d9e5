// Chat tables in CSV: the strict tokenizer, the header test and the reader (also of the sibling
// exporter's "messages.csv").
#pragma once

#include "model/Records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::Importer {

// The records of a CSV text, each a list of cells; records whose cells are all empty are dropped.
// Throws EvidenceError on malformed quotes.
std::vector<std::vector<std::string>> csvRows(std::string_view text);

// The cells of the text's first line, trimmed of spaces and tabs and lower-cased; none when that
// line cannot be read or is blank.
std::optional<std::vector<std::string>> csvHeader(std::string_view text);

// The messages of a chat table, in file order (notes always empty). Throws EvidenceError.
ImportResult csv(std::string_view text, std::string_view fileID, DateOrder order);

} // namespace orvanta::Importer
