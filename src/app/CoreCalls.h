// The long calls of the core that the model runs in the background, as values: the real ones by
// default, stand-ins in tests and benchmarks. Each may run on any thread; a triggered stop token lets a
// call return early by throwing orvanta::Stopped.
#pragma once

#include "model/Records.h"
#include "pdf/ExportInput.h"
#include "pdf/PDFExporter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvanta {

struct CoreCalls {
    // Never throws but Stopped.
    std::function<ScanResult(const std::filesystem::path& folder, DateOrder order, const std::string& timeZoneID,
                             std::stop_token stop)>
        scan;
    // Screenshots still without text.
    std::function<std::int64_t(const ScanResult&)> screenshotsToRead;
    // Reads them into the result; progress after each one with the number done and the total.
    std::function<void(ScanResult& result, const std::function<void(std::int64_t, std::int64_t)>& progress,
                       std::stop_token stop)>
        recognizeScreenshots;
    // Throws EvidenceError with the user's message.
    std::function<PDFExporter::Output(const ExportInput& input, std::stop_token stop)> make;
    std::function<std::vector<std::string>(const std::string& pdf, std::int64_t maxBytes)> split;
    std::function<void()> warmUpTextRecognition;

    // The scanner, the screenshot reader and the exporter.
    static CoreCalls standard();
};

} // namespace orvanta
