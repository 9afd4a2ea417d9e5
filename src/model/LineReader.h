// The reader of LINE's chat-history text export.
#pragma once

#include "model/Records.h"
#include "model/Regex.h"
#include "model/Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::Importer {

struct LineChat {
    std::string title; // the chat partner's name from the title line; empty without one
    std::vector<Evidence> items;
    bool operator==(const LineChat&) const = default;
};

// A day-header line ("2025/06/14(Sat)", "Sat, 2025/06/14", "2025.06.14 Saturday") as that day at
// 00:00 floating time; none for any other line.
std::optional<Date> lineDay(std::string_view line);

// The pattern of a message line: time, optional AM/PM, tab, sender, optional tab, text; compiled once.
const Regex& lineMessage();

// A whole export, items in line order. Throws EvidenceError.
LineChat line(std::string_view text, std::string_view fileID);

namespace detail {

// The minute of the day of a message line's time ("9:15" or "9:15 PM"), read with the pattern
// "H:mm" or "h:mm a"; none when the pattern cannot read it.
std::optional<int> lineMinutes(std::string_view time);
// The same through the date pattern alone (the reference for the plain forms above).
std::optional<int> lineMinutesByPattern(std::string_view time);

} // namespace detail

} // namespace orvanta::Importer
