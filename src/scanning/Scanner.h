// The scan of the materials folder: every file read (never changed) into sources and skipped files.
#pragma once

#include "model/Records.h"
#include "platform/Stopped.h"
#include "scanning/ScreenshotText.h"

#include <filesystem>
#include <stop_token>
#include <string>

namespace orvanta::Scanner {

// Throws nothing but Stopped, soon after a stop is requested. The zone is the identifier of the zone of
// Messenger and Instagram times; one that names no zone counts as the system's current zone. With
// recognizeText, screenshots are read during the scan.
ScanResult scan(const std::filesystem::path& folder, DateOrder order, const std::string& timeZoneID,
                bool recognizeText, std::stop_token stop = {});

} // namespace orvanta::Scanner
