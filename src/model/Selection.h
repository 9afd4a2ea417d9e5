// Which items go into the file: the candidates, the automatic proposal, the final selection and the
// sentence that describes how it was made.
#pragma once

#include "model/Records.h"
#include "model/Settings.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orvanta::Selection {

// Item identities (Evidence::id).
using Identities = std::set<std::string>;

// The items of every source that is switched on, inside the date window, in source order.
std::vector<Evidence> candidates(const ScanResult& scan, const Settings& settings);

// The automatic choice: sampled messages with their neighbours, calls, sampled or all pictures and
// videos, every document and e-mail.
Identities proposed(const ScanResult& scan, const Settings& settings);

// The proposal adjusted by the hand-picks, ordered by date, then file, then position.
std::vector<Evidence> selected(const ScanResult& scan, const Settings& settings);

// Up to perMonth evenly spaced items of each calendar month, the first and last always among them.
Identities sample(const std::vector<Evidence>& items, std::int64_t perMonth);

// The identities with the items just before and after each of them in the same file, among the given
// items only.
Identities withContext(Identities identities, const std::vector<Evidence>& items);

// How the selection was made, for the appendix.
std::string samplingNote(const Settings& settings);

} // namespace orvanta::Selection
