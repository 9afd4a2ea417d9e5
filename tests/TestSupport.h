// Helpers shared by the tests.
#pragma once

#include "model/Records.h"

#include <unicode/timezone.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvanta {

// Readable test failures.
std::ostream& operator<<(std::ostream& out, const SkippedFile& skipped);
std::ostream& operator<<(std::ostream& out, const FileRecord& file);

} // namespace orvanta

namespace orvanta::test {

// The floating time of a wall-clock date, as the parser stores it (UTC).
Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The whole file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

// A fresh folder of its own under the temporary directory, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name = "orvanta-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return root_ / relative; }
    // Writes a file below the folder (making its folders) and returns its path.
    std::filesystem::path write(const std::filesystem::path& relative, const std::string& bytes) const;

private:
    std::filesystem::path root_;
};

// A line of black text whose ink starts at (x, y) pixels from the top-left corner.
struct DrawnLine {
    std::string text;
    int x = 0;
    int y = 0;
};

// The ink's rectangle of a drawn line, in pixels from the top-left corner.
struct InkBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Writes a white PNG picture with the lines drawn in black sans-serif type of the given pixel size;
// returns each line's ink rectangle.
std::vector<InkBox> writeTextPicture(const std::filesystem::path& file, int width, int height,
                                     const std::vector<DrawnLine>& lines, int pixelSize = 40);

// Runs the work on a thread of its own with a small stack (64 KiB), as worker threads may have, and
// waits for it.
void onSmallStack(const std::function<void()>& work);

// Makes the named zone the system's current zone of this process until the scope ends.
class ZoneScope {
public:
    explicit ZoneScope(const char* zoneID);
    ~ZoneScope();
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::unique_ptr<icu::TimeZone> saved_;
};

// Sets an environment variable (or unsets it, for none) until the scope ends.
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const std::optional<std::string>& value);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace orvanta::test
