// SHA-256 fingerprints.
#pragma once

#include "platform/MappedFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

struct FileDigest {
    std::string sha256; // 64 lower-case hexadecimal digits
    std::int64_t bytes = 0;
    FileStamp stamp; // of the file whose bytes were read
};

// Files from this size are read on a second thread while the first hashes.
constexpr std::int64_t kReadAlongsideFrom = std::int64_t{32} << 20;

// The digest of a whole file, read as a stream through buffers of 1 MiB, so that resident memory stays
// small however large the file. None when it cannot be read, is no regular file, or changed while it
// was read.
std::optional<FileDigest> sha256File(const std::filesystem::path& path);

// The digest of the bytes of an opened file, with its stamp; none when they may not be the file's
// (it changed since it was opened).
std::optional<FileDigest> sha256Of(const MappedFile& file);

} // namespace orvanta::platform
