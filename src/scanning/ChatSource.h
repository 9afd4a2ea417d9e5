// The common builder of chat sources and the month range of a source.
#pragma once

#include "model/Records.h"

#include <string>
#include <vector>

namespace orvanta::Scanner {

// The source of a chat: identity, name (the senders when the given one is unusable) and detail.
Source chatSource(SourceKind kind, const FileRecord& main, std::vector<FileRecord> media,
                  std::vector<Evidence> items, std::string name, std::vector<std::string> notes);

// " · " and the months of the first and last item ("Jan 2024 – Jun 2025"); empty without items.
std::string range(const Source& source);

} // namespace orvanta::Scanner
