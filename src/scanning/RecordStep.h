// The scan's record step: read a file, fingerprint it, and refuse copies.
#pragma once

#include "model/Records.h"
#include "platform/MappedFile.h"
#include "platform/Sha256.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::Scanner {

// A file that the record step took in: its record and its bytes (mapped, shared between copies; none
// when the step was told that they are not needed).
struct RecordedFile {
    FileRecord record;
    std::shared_ptr<const platform::MappedFile> file;
    platform::FileStamp stamp; // of the file whose fingerprint the record holds

    std::string_view bytes() const { return file ? file->bytes() : std::string_view(); }
};

// `record`: the record step, with an optional display path that replaces the file's own.
using RecordFunction = std::function<std::optional<RecordedFile>(const std::filesystem::path& file,
                                                                 std::optional<std::string> displayPath)>;

// The standardized absolute form of a path: absolute, with "." and ".." removed.
std::filesystem::path standardized(const std::filesystem::path& path);
// standardized(path).string(), without copying the path when it is standard already.
std::string standardKey(const std::filesystem::path& path);

// A name or path as text: bytes that are not UTF-8 become U+FFFD (the file is still found by its
// real bytes, its path).
std::string textOf(const std::filesystem::path& path);

// The display path of a file below the folder: the rest after the folder's path and "/"; else the
// file's last path component; as text.
std::string displayPath(const std::filesystem::path& folder, const std::filesystem::path& file);

// The fingerprint map and the skipped files of one scan.
class Recorder {
public:
    explicit Recorder(std::filesystem::path folder);

    // Fingerprints computed ahead of time (on other threads); asked first, the file is hashed here when
    // it gives none or one of the file in another state.
    using FingerprintLookup =
        std::function<std::optional<platform::FileDigest>(const std::filesystem::path& file)>;
    void setFingerprintLookup(FingerprintLookup lookup) { lookup_ = std::move(lookup); }

    // `withBytes` false: the caller reads only the record (a picture, a document, a video), so a file
    // whose fingerprint is known is not opened again. A file that changes while it is fingerprinted
    // "Could not be read.".
    std::optional<RecordedFile> record(const std::filesystem::path& file,
                                       std::optional<std::string> displayPath = std::nullopt,
                                       bool withBytes = true);
    std::string relative(const std::filesystem::path& file) const;

    void skip(std::string path, std::string reason);

    // The record step for attachments, whose bytes are not read.
    RecordFunction recordFunction();

    std::vector<SkippedFile>& skipped() { return skipped_; }

private:
    std::filesystem::path folder_;
    std::map<std::string, std::string> firstPathByFingerprint_;
    FingerprintLookup lookup_;
    std::vector<SkippedFile> skipped_;
};

} // namespace orvanta::Scanner
