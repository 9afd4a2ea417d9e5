// The items of an e-mail file.
#pragma once

#include "model/Records.h"
#include "platform/Stopped.h"

#include <stop_token>
#include <string_view>
#include <vector>

namespace orvanta::Scanner {

// The dated messages of an e-mail file, numbered by their place among all its messages. Throws Stopped
// soon after a stop is requested (a mailbox can take a while).
std::vector<Evidence> emailItems(std::string_view text, const FileRecord& file,
                                 const std::stop_token& stop = {});
// The same with the length of the stretches that a large mailbox is cut into (the same result whatever
// it is).
std::vector<Evidence> emailItems(std::string_view text, const FileRecord& file, const std::stop_token& stop,
                                 std::size_t stretchBytes);

} // namespace orvanta::Scanner
