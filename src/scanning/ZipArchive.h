// Reader of ZIP archives held in memory: the directory, one entry's bytes, the whole archive into a
// folder. Stored and DEFLATE entries only.
#pragma once

#include "model/Records.h"
#include "platform/ConfinedFolder.h"
#include "platform/MappedFile.h"
#include "platform/Stopped.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

class ZipArchive {
public:
    struct Entry {
        std::string path; // as stored, invalid UTF-8 replaced by U+FFFD; folders end in "/"
        std::uint16_t method = 0;
        std::int64_t compressedSize = 0;
        std::int64_t size = 0;
        std::int64_t localOffset = 0;
        bool operator==(const Entry&) const = default;
    };

    // Over bytes that the caller keeps alive and unchanged; they are not copied. Throws
    // EvidenceError when the directory cannot be read.
    explicit ZipArchive(std::string_view data);
    // Over a mapped file, which the archive keeps alive.
    explicit ZipArchive(std::shared_ptr<const platform::MappedFile> file);

    std::string_view data() const { return data_; }
    const std::vector<Entry>& entries() const { return entries_; }

    // The entry's unpacked bytes. Throws EvidenceError.
    std::string contents(const Entry& entry) const;

    // Writes every file entry below the destination, streaming each one in bounded pieces (several
    // entries at once, with the result of writing them in turn). Entries that would land outside the
    // destination are skipped; nothing is written through a symbolic link. Throws the first failure;
    // the entries before it stay in place. Nothing at all is written of an archive whose entries share
    // bytes (EvidenceError), that would unpack to more than 1032 times its size (EvidenceError), or to
    // more than the destination's file system can hold with 256 MiB to spare (filesystem_error). Throws
    // Stopped soon after a stop is requested.
    void extract(const std::filesystem::path& destination, const std::stop_token& stop = {}) const;
    // The same into a folder already open.
    void extract(const platform::ConfinedFolder& destination, const std::stop_token& stop = {}) const;

private:
    static std::vector<Entry> readDirectory(std::string_view data);
    // The entry's stored bytes, after the local header checks.
    std::string_view stored(const Entry& entry) const;
    // Extraction into the given folder, or else into one made at the destination.
    void extractTo(const platform::ConfinedFolder* given, const std::filesystem::path& destination,
                   const std::stop_token& stop) const;
    // Streams the entry's unpacked bytes into the file.
    void unpackTo(const Entry& entry, platform::ConfinedFolder::NewFile& file) const;

    std::shared_ptr<const platform::MappedFile> file_;
    std::string_view data_;
    std::vector<Entry> entries_;
};

} // namespace orvanta
