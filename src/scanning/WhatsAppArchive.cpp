// WhatsApp ZIP archives: the chat entry, extraction into the archive's temporary folder, and the
// display paths of its members.
#include "scanning/WhatsAppArchive.h"

#include "model/Importer.h"
#include "model/Text.h"
#include "platform/FileLock.h"
#include "platform/MappedFile.h"
#include "platform/TemporaryFolder.h"
#include "scanning/ZipArchive.h"

#include <memory>

namespace orvanta::Scanner {

namespace {

namespace fs = std::filesystem;

// The chat entry: the first text entry (outside __MACOSX) that ends in "_chat.txt" or names
// WhatsApp, else the first text entry.
std::optional<std::string> chatEntry(const ZipArchive& zip) {
    std::optional<std::string> first;
    for (const auto& entry : zip.entries()) {
        if (!entry.path.ends_with(".txt") || entry.path.starts_with("__MACOSX")) {
            continue;
        }
        if (entry.path.ends_with("_chat.txt") || entry.path.find("WhatsApp") != std::string::npos) {
            return entry.path;
        }
        if (!first) {
            first = entry.path;
        }
    }
    return first;
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Extracts into a fresh folder beside the archive's and renames it into place, so that the folder only
// ever appears complete. Holding the archive's lock, no other scan removes or replaces it meanwhile.
// Everything is made through a handle on the private temporary folder, never by a path that a link
// could redirect.
bool extractInto(const ZipArchive& zip, const platform::MappedFile& archive, const fs::path& temporary,
                 const std::string& name, const fs::path& chatFile, const std::stop_token& stop) {
    const platform::ConfinedFolder folder(temporary);
    const platform::FileLock lock(folder, name + ".lock");
    if (isFile(chatFile)) {
        return true; // another scan has just extracted it
    }
    const std::string fresh = folder.makeFolder(name + ".partial-");
    const auto discard = [&] {
        try {
            folder.remove(fresh);
        } catch (const fs::filesystem_error&) {
        }
    };
    try {
        zip.extract(platform::ConfinedFolder(folder, fresh), stop);
    } catch (const Stopped&) {
        discard();
        throw;
    } catch (const std::exception&) {
        discard();
        return false;
    }
    // Bytes of an archive that changed while it was unpacked may be of no state it ever had.
    if (archive.changed()) {
        discard();
        return false;
    }
    try {
        folder.remove(name);
    } catch (const fs::filesystem_error&) {
        // Nothing there.
    }
    try {
        folder.rename(fresh, name);
    } catch (const fs::filesystem_error&) {
        discard();
        return false;
    }
    return true;
}

} // namespace

fs::path archiveFolder(std::string_view fingerprint) {
    return platform::temporaryFolder() / std::string(fingerprint.substr(0, 16));
}

std::optional<fs::path> extractWhatsAppZip(const fs::path& archive, std::string_view fingerprint,
                                           const std::stop_token& stop) {
    auto mapped = platform::MappedFile::open(archive);
    if (!mapped) {
        return std::nullopt;
    }
    return extractWhatsAppZip(std::make_shared<const platform::MappedFile>(std::move(*mapped)), fingerprint,
                              stop);
}

std::optional<fs::path> extractWhatsAppZip(std::shared_ptr<const platform::MappedFile> archive,
                                           std::string_view fingerprint, const std::stop_token& stop) {
    std::unique_ptr<ZipArchive> zip;
    try {
        zip = std::make_unique<ZipArchive>(archive);
    } catch (const EvidenceError&) {
        return std::nullopt;
    }
    const auto entry = chatEntry(*zip);
    if (!entry || entry->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    fs::path destination;
    try {
        destination = archiveFolder(fingerprint);
    } catch (const fs::filesystem_error&) {
        return std::nullopt; // no private folder to unpack into
    }
    // The chat file must lie inside the folder; an entry that climbs out is never extracted.
    const std::string root = standardized(destination).string();
    const fs::path chatFile = standardized(root + "/" + *entry);
    if (!chatFile.string().starts_with(root + "/")) {
        return std::nullopt;
    }
    if (!isFile(chatFile)) {
        try {
            if (!extractInto(*zip, *archive, destination.parent_path(), destination.filename().string(),
                             chatFile, stop)) {
                return std::nullopt;
            }
        } catch (const fs::filesystem_error&) {
            return std::nullopt;
        }
    }
    const auto chat = platform::MappedFile::open(chatFile);
    if (!chat || !isValidUtf8(chat->bytes()) || !Importer::looksLikeWhatsApp(chat->bytes())) {
        return std::nullopt;
    }
    return chatFile;
}

RecordFunction archiveMemberRecord(RecordFunction record, std::string archiveDisplayPath) {
    return [record = std::move(record), prefix = std::move(archiveDisplayPath) + " › "](
               const fs::path& file, const std::optional<std::string>&) {
        return record(file, prefix + textOf(file.filename()));
    };
}

} // namespace orvanta::Scanner
