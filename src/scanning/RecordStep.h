// The scan's record step: read a file, fingerprint it, and refuse copies.
#pragma once

#include "model/Records.h"
#include "platform/MappedFile.h"
#include "platform/Sha256.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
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

// `record`: the record step, with an optional display path that replaces the file's own. `prepare`,
// when there is one, gets ready what the step will need of a file (its fingerprint) ahead of it; it
// may run on any thread, for several files at once.
struct RecordFunction {
    using Step = std::function<std::optional<RecordedFile>(const std::filesystem::path& file,
                                                           std::optional<std::string> displayPath)>;
    using Preparation = std::function<void(const std::filesystem::path& file)>;

    RecordFunction() = default;
    template <typename F>
    requires std::is_invocable_r_v<std::optional<RecordedFile>, F&, const std::filesystem::path&,
                                   std::optional<std::string>>
    RecordFunction(F step, Preparation preparation = {})
        : record(std::move(step)), prepare(std::move(preparation)) {}

    std::optional<RecordedFile> operator()(const std::filesystem::path& file,
                                           std::optional<std::string> displayPath) const {
        return record(file, std::move(displayPath));
    }

    Step record;
    Preparation prepare;
};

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
    explicit Recorder(const std::filesystem::path& folder);

    // Fingerprints computed ahead of time (on other threads); asked first, the file is hashed here when
    // it gives none or one of the file in another state. It may be asked on any thread, several at once
    // (the record function's preparation asks it).
    using FingerprintLookup =
        std::function<std::optional<platform::FileDigest>(const std::filesystem::path& file)>;
    void setFingerprintLookup(FingerprintLookup lookup) { lookup_ = std::move(lookup); }
    // The record function's preparation; without one it asks the lookup.
    void setPreparation(RecordFunction::Preparation preparation) { prepare_ = std::move(preparation); }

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
    std::string prefix_; // of the display paths below the folder: its standardized path and "/"
    std::unordered_map<std::string, std::string> firstPathByFingerprint_;
    FingerprintLookup lookup_;
    RecordFunction::Preparation prepare_;
    std::vector<SkippedFile> skipped_;
};

} // namespace orvanta::Scanner
