// Linking the files that chat messages name as their attachments.
#include "scanning/Attachments.h"

#include "platform/Jobs.h"
#include "scanning/FileTypes.h"

#include <algorithm>
#include <unordered_set>

namespace orvanta::Scanner {

namespace {

bool isLink(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::symlink;
}

bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

void attach(std::vector<Evidence>& items, const AttachmentResolver& resolve, ConsumedSet& consumed,
            const RecordFunction& record, std::vector<FileRecord>& records) {
    // The names are looked up on all workers (each a few file system calls), with the fingerprints of
    // the pictures found made ready there too, then taken in order.
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].attachmentName) {
            named.push_back(i);
        }
    }
    constexpr std::size_t kBatch = 64;
    std::vector<std::optional<std::filesystem::path>> found(named.size());
    platform::parallelFor((named.size() + kBatch - 1) / kBatch, [&](std::size_t batch) {
        for (std::size_t k = batch * kBatch; k < std::min(named.size(), (batch + 1) * kBatch); ++k) {
            auto candidate = resolve(*items[named[k]].attachmentName);
            if (candidate && fileExists(*candidate)) {
                if (record.prepare && imageTypes().contains(extensionOf(*candidate))) {
                    record.prepare(*candidate);
                }
                found[k] = std::move(candidate);
            }
        }
    });
    // The records listed so far, to list each once (thousands of attachments share a source).
    const auto keyOf = [](const FileRecord& record) {
        return record.path + '\n' + record.sha256 + '\n' + std::to_string(record.bytes);
    };
    std::unordered_set<std::string> listed;
    for (const FileRecord& record : records) {
        listed.insert(keyOf(record));
    }
    for (std::size_t k = 0; k < named.size(); ++k) {
        Evidence& item = items[named[k]];
        const std::optional<std::filesystem::path>& candidate = found[k];
        if (!candidate) {
            continue;
        }
        // Whatever its type: a chat's video or document is neither an item nor a skipped file.
        consumed.insert(standardKey(*candidate));
        if (!imageTypes().contains(extensionOf(*candidate))) {
            continue;
        }
        auto recorded = record(*candidate, std::nullopt);
        if (!recorded) {
            continue;
        }
        if (listed.insert(keyOf(recorded->record)).second) {
            records.push_back(recorded->record);
        }
        item.imageURL = *candidate;
        item.attachmentID = recorded->record.sha256;
    }
}

std::optional<std::filesystem::path> below(const std::filesystem::path& folder, const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::string root = standardized(folder).string();
    std::filesystem::path candidate = standardized(root + "/" + name);
    if (!candidate.string().starts_with(root + "/")) {
        return std::nullopt;
    }
    // The listing follows no link, and neither does a name: no part of the way below the folder may
    // be one.
    std::filesystem::path way = root;
    for (const auto& part : std::filesystem::path(candidate.string().substr(root.size() + 1))) {
        way /= part;
        if (isLink(way)) {
            return std::nullopt;
        }
    }
    return candidate;
}

AttachmentResolver folderResolver(const std::filesystem::path& folder) {
    return [folder](const std::string& name) { return below(folder, name); };
}

AttachmentResolver telegramResolver(const std::filesystem::path& jsonFile) {
    return folderResolver(jsonFile.parent_path());
}

AttachmentResolver metaResolver(const std::filesystem::path& jsonFile,
                                const std::filesystem::path& materialsFolder) {
    return [start = standardized(jsonFile).parent_path(),
            limit = standardized(materialsFolder).parent_path().string()](const std::string& name) {
        std::filesystem::path folder = start;
        while (folder.string().size() > limit.size()) {
            if (auto candidate = below(folder, name); candidate && fileExists(*candidate)) {
                return candidate;
            }
            if (folder == folder.parent_path()) {
                break;
            }
            folder = folder.parent_path();
        }
        return std::optional<std::filesystem::path>();
    };
}

} // namespace orvanta::Scanner
