/*
 * Binds each background call to the scanner or the PDF exporter through a thin lambda, so that
 * callers reach them through function objects that can be replaced one by one.
 */
#include "app/CoreCalls.h"

#include "scanning/Scanner.h"
#include "scanning/ScreenshotText.h"

namespace orvanta {

// The lambdas capture nothing, so copies handed to worker threads share no state through them.
CoreCalls CoreCalls::standard() {
    CoreCalls calls;
    // The fourth argument of Scanner::scan is fixed at false here; callers of this function object
    // cannot choose it.
    calls.scan = [](const std::filesystem::path& folder, DateOrder order, const std::string& timeZoneID,
                    std::stop_token stop) { return Scanner::scan(folder, order, timeZoneID, false, std::move(stop)); };
    calls.screenshotsToRead = [](const ScanResult& result) { return Scanner::screenshotsToRead(result); };
    calls.recognizeScreenshots = [](ScanResult& result,
                                    const std::function<void(std::int64_t, std::int64_t)>& progress,
                                    std::stop_token stop) {
        Scanner::recognizeScreenshots(result, progress, std::move(stop));
    };
    calls.make = [](const ExportInput& input, std::stop_token stop) { return PDFExporter::make(input, std::move(stop)); };
    calls.split = [](const std::string& pdf, std::int64_t maxBytes) { return PDFExporter::split(pdf, maxBytes); };
    calls.warmUpTextRecognition = [] { Scanner::warmUpTextRecognition(); };
    return calls;
}

} // namespace orvanta
