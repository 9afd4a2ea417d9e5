#include "app/CoreCalls.h"

#include "scanning/Scanner.h"
#include "scanning/ScreenshotText.h"

namespace orvanta {

CoreCalls CoreCalls::standard() {
    CoreCalls calls;
    calls.scan = [](const std::filesystem::path& folder, DateOrder order, const std::string& timeZoneID,
                    std::stop_token) { return Scanner::scan(folder, order, timeZoneID, false); };
    calls.screenshotsToRead = [](const ScanResult& result) { return Scanner::screenshotsToRead(result); };
    calls.recognizeScreenshots = [](ScanResult& result,
                                    const std::function<void(std::int64_t, std::int64_t)>& progress,
                                    std::stop_token) { Scanner::recognizeScreenshots(result, progress); };
    calls.make = [](const ExportInput& input, std::stop_token) { return PDFExporter::make(input); };
    calls.split = [](const std::string& pdf, std::int64_t maxBytes) { return PDFExporter::split(pdf, maxBytes); };
    calls.warmUpTextRecognition = [] { Scanner::warmUpTextRecognition(); };
    return calls;
}

} // namespace orvanta
