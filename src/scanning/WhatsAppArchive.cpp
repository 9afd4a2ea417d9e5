// WhatsApp ZIP archives: the chat entry, extraction into the archive's temporary folder, and the
// display paths of its members.
#include "scanning/WhatsAppArchive.h"

#include "model/Importer.h"
#include "model/Text.h"
#include "platform/FileLock.h"
#include "platform/MappedFile.h"
#include "scanning/ZipArchive.h"

#include <cstdlib>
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

// Extracts into a fresh sibling folder and renames it into place, so that the folder only ever
// appears complete. Holding the archive's lock, no other scan removes or replaces it meanwhile.
bool extractInto(const ZipArchive& zip, const platform::MappedFile& archive, const fs::path& destination,
                 const fs::path& chatFile, const std::stop_token& stop) {
    const platform::FileLock lock(destination.parent_path() / (destination.filename().string() + ".lock"));
    if (isFile(chatFile)) {
        return true; // another scan has just extracted it
    }
    std::string pattern =
        (destination.parent_path() / (destination.filename().string() + ".partial-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    const fs::path fresh = pattern;
    std::error_code error;
    try {
        zip.extract(fresh, stop);
    } catch (const Stopped&) {
        fs::remove_all(fresh, error);
        throw;
    } catch (const std::exception&) {
        fs::remove_all(fresh, error);
        return false;
    }
    // Bytes of an archive that changed while it was unpacked may be of no state it ever had.
    if (archive.changed()) {
        fs::remove_all(fresh, error);
        return false;
    }
    fs::remove_all(destination, error);
    fs::rename(fresh, destination, error);
    if (error) {
        fs::remove_all(fresh, error);
        return false;
    }
    return true;
}

} // namespace

fs::path archiveFolder(std::string_view fingerprint) {
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    if (error) {
        temporary = "/tmp";
    }
    return temporary / "Orvanta" / std::string(fingerprint.substr(0, 16));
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
    const fs::path destination = archiveFolder(fingerprint);
    // The chat file must lie inside the folder; an entry that climbs out is never extracted.
    const std::string root = standardized(destination).string();
    const fs::path chatFile = standardized(root + "/" + *entry);
    if (!chatFile.string().starts_with(root + "/")) {
        return std::nullopt;
    }
    if (!isFile(chatFile)) {
        std::error_code error;
        fs::create_directories(destination.parent_path(), error);
        if (error || !extractInto(*zip, *archive, destination, chatFile, stop)) {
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
