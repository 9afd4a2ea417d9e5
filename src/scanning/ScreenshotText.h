// The text in screenshots: recognised lines, cached by file fingerprint for the life of the process,
// and the pass that reads every screenshot of a scan result.
#pragma once

#include "model/Records.h"
#include "platform/Stopped.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvanta::Scanner {

// The recognised lines of an image file, cached under its fingerprint (also when nothing was
// recognised or the file could not be read). Never throws; safe to call from several threads.
std::vector<TextBox> recognizeText(const std::filesystem::path& image, const std::string& fingerprint);

// Sets a screenshot's boxes; when there is at least one, its text becomes their texts, one per line.
void applyTextBoxes(Evidence& item, std::vector<TextBox> boxes);

// Items of screenshot sources that have no text boxes yet.
std::int64_t screenshotsToRead(const ScanResult& result);

// Called with the number of screenshots read so far and the total at the start.
using ProgressFunction = std::function<void(std::int64_t done, std::int64_t total)>;

// Reads every screenshot that has no boxes yet (and has a picture) into the result. Several are read
// at once on worker threads; the progress function is called on the calling thread after each one.
// Throws Stopped soon after a stop is requested, leaving the result as it was.
void recognizeScreenshots(ScanResult& result, const ProgressFunction& progress, std::stop_token stop = {});

// Loads the recognition engine once on a blank picture; ignores every failure.
void warmUpTextRecognition();

} // namespace orvanta::Scanner
