// The one settings record and its stored JSON form.
#pragma once

#include "model/Records.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace orvanta {

struct Settings {
    std::string title = "Relationship evidence";
    std::string applicant;
    std::string partner;
    std::string reference;
    std::string ownerName;
    bool limitDates = false;
    Date rangeStart;
    Date rangeEnd;
    std::int64_t messagesPerMonth = 5;
    std::int64_t photosPerMonth = 0;
    std::string hiddenText;
    PaperSize paper = PaperSize::a4;
    Arrangement arrangement = Arrangement::byDate;
    std::int64_t maxFileMB = 0;
    DateOrder dateOrder = DateOrder::automatic;
    std::string timeZoneID;
    std::set<std::string> excludedSources;
    std::set<std::string> excludedItems;
    std::set<std::string> addedItems;

    // Defaults; the dates come from the clock and the zone from the system.
    Settings();

    bool operator==(const Settings&) const = default;

    // Compact JSON object with all nineteen keys.
    std::string encode() const;
    // Strict: every key present with its exact kind, or none.
    static std::optional<Settings> decode(std::string_view json);
};

// Identifier of the system's current time zone.
std::string systemTimeZoneID();

} // namespace orvanta
