/*
 * Takes files into a scan by content: each gets a display path and a fingerprint, and a second
 * path with the same fingerprint is refused. Paths are standardized first, so that one file has
 * one key and folder prefixes can be compared as text. Recorder keeps the map of fingerprints and
 * the list of skipped files, and the functions it hands out work on that same state.
 */
#include "scanning/RecordStep.h"

#include "model/Text.h"
#include "platform/Sha256.h"

#include <string_view>

namespace orvanta::Scanner {

namespace {

// An absolute path without empty, "." or ".." components and without a trailing separator, which
// standardizing leaves as it is.
bool isStandard(const std::string& text) {
    if (text.empty() || text[0] != '/') {
        return false;
    }
    if (text.size() == 1) {
        return true;
    }
    std::size_t start = 1;
    // Running up to and including the size catches a trailing separator: in "/a/" the last start
    // is 3, the part is empty and the path is refused.
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view part(text.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

std::filesystem::path standardized(const std::filesystem::path& path) {
    // The listing's paths are standard already: the common case takes no parsing.
    if (isStandard(path.native())) {
        return path;
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Without an absolute form the path is normalized as given and may stay relative.
    if (error) {
        absolute = path;
    }
    // Works on the text alone: symbolic links are not resolved.
    std::filesystem::path normal = absolute.lexically_normal();
    // No trailing separator, so that prefixes compare as folders.
    if (normal.has_relative_path() && normal.filename().empty()) {
        // "/data/x/" becomes "/data/x"; the root has no relative part and keeps its separator.
        normal = normal.parent_path();
    }
    return normal;
}

std::string standardKey(const std::filesystem::path& path) {
    return isStandard(path.native()) ? path.native() : standardized(path).string();
}

std::string textOf(const std::filesystem::path& path) {
    return repairUtf8(path.string());
}

namespace {

// `prefix`: the folder's standardized path and "/".
std::string displayPathBelow(const std::string& prefix, const std::filesystem::path& file) {
    const std::string full = standardKey(file);
    // Since the prefix ends in "/", the folder "/m/chat" does not claim "/m/chat2/a.txt". The file
    // must be longer than the prefix, so the rest is never empty.
    if (full.size() > prefix.size() && full.compare(0, prefix.size(), prefix) == 0) {
        return repairUtf8(std::string_view(full).substr(prefix.size()));
    }
    return textOf(file.filename());
}

} // namespace

std::string displayPath(const std::filesystem::path& folder, const std::filesystem::path& file) {
    return displayPathBelow(standardized(folder).string() + "/", file);
}

Recorder::Recorder(const std::filesystem::path& folder) : prefix_(standardized(folder).string() + "/") {}

std::string Recorder::relative(const std::filesystem::path& file) const {
    return displayPathBelow(prefix_, file);
}

void Recorder::skip(std::string path, std::string reason) {
    skipped_.push_back({std::move(path), std::move(reason)});
}

// Every empty result leaves an entry among the skipped files, so callers need not report the
// failure again.
std::optional<RecordedFile> Recorder::record(const std::filesystem::path& file,
                                             std::optional<std::string> display, bool withBytes) {
    std::string path = display ? std::move(*display) : relative(file);
    std::optional<platform::FileDigest> digest = lookup_ ? lookup_(file) : std::nullopt;
    // A fingerprint taken before the file changed is of no use.
    if (digest && platform::stampOf(file) != digest->stamp) {
        digest.reset();
    }
    std::shared_ptr<const platform::MappedFile> shared;
    // With a valid fingerprint and no need for bytes, the file is not opened at all.
    if (withBytes || !digest) {
        auto mapped = platform::MappedFile::open(file);
        if (!mapped) {
            skip(std::move(path), "Could not be read.");
            return std::nullopt;
        }
        shared = std::make_shared<const platform::MappedFile>(std::move(*mapped));
    }
    // The fingerprint must be of the bytes that the mapping holds: the same state of the file, and
    // unchanged since.
    if (shared && digest && digest->stamp != shared->stamp()) {
        digest.reset();
    }
    if (!digest) {
        digest = platform::sha256File(file);
    }
    // Bytes and fingerprint must belong to one state of the file, also when it was hashed just
    // above; otherwise it counts as unreadable.
    if (!digest || (shared && (digest->stamp != shared->stamp() || shared->changed()))) {
        skip(std::move(path), "Could not be read.");
        return std::nullopt;
    }
    std::string fingerprint = std::move(digest->sha256);
    // The first path to arrive owns the fingerprint, so the order of calls decides which copy
    // stays. Recording the same path again is accepted; after a.jpg, an identical b.jpg is skipped
    // as "Same file as a.jpg.". Both strings are copied into the map because they are still needed
    // below.
    auto [entry, inserted] = firstPathByFingerprint_.try_emplace(fingerprint, path);
    if (!inserted && entry->second != path) {
        skip(std::move(path), "Same file as " + entry->second + ".");
        return std::nullopt;
    }
    RecordedFile recorded;
    const auto size = shared ? static_cast<std::int64_t>(shared->size()) : digest->bytes;
    recorded.record = FileRecord{std::move(path), std::move(fingerprint), size};
    recorded.stamp = shared ? shared->stamp() : digest->stamp;
    // Moved last: the size and the stamp above are read through `shared`.
    recorded.file = std::move(shared);
    return recorded;
}

RecordFunction Recorder::recordFunction() {
    // The step holds a pointer to this recorder, which must outlive it. The preparation is copied
    // now, so a later setPreparation does not reach a function already handed out.
    return {[this](const std::filesystem::path& file, std::optional<std::string> display) {
                return record(file, std::move(display), false);
            },
            prepare_ ? prepare_ : [lookup = lookup_](const std::filesystem::path& file) {
                // The answer is dropped; asking is what gets the fingerprint ready.
                if (lookup) {
                    lookup(file);
                }
            }};
}

} // namespace orvanta::Scanner
