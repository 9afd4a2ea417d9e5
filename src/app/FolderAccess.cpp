/*
 * Stores a folder as its normalised absolute path and turns it back into a folder later. restore
 * chains the steps: read the stored bytes, resolve them, check access; a failure at one of them
 * gives none.
 */
#include "app/FolderAccess.h"

#include "app/Defaults.h"

#include <unistd.h>

#include <system_error>

namespace orvanta::FolderAccess {

namespace fs = std::filesystem;

namespace {

// Without "." and ".." parts or a trailing separator.
fs::path normal(const fs::path& folder) {
    // "/a/b/../c/" becomes "/a/c/" and then "/a/c". The root "/" has no relative part and keeps
    // its separator.
    fs::path path = folder.lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

} // namespace

std::optional<QByteArray> bookmark(const fs::path& folder) {
    std::error_code error;
    const fs::path absolute = normal(fs::absolute(folder, error));
    if (error || !fs::is_directory(absolute, error)) {
        return std::nullopt;
    }
    // The path's own bytes: file names need not be UTF-8.
    return QByteArray::fromStdString(absolute.native());
}

std::optional<fs::path> resolve(const QByteArray& bookmark) {
    const fs::path folder = normal(bookmark.toStdString());
    std::error_code error;
    // A system call would stop reading at a NUL byte and so test a shorter path than the one
    // stored.
    if (bookmark.isEmpty() || bookmark.contains('\0') || !folder.is_absolute() || !fs::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder;
}

bool startAccess(const fs::path& folder) {
    // Listing a folder needs read permission, and reaching the files in it needs search
    // permission.
    return access(folder.c_str(), R_OK | X_OK) == 0;
}

std::optional<fs::path> restore(const Defaults& defaults) {
    const std::optional<QByteArray> stored = defaults.bytes(kBookmarkKey);
    if (!stored) {
        return std::nullopt;
    }
    std::optional<fs::path> folder = resolve(*stored);
    if (!folder || !startAccess(*folder)) {
        return std::nullopt;
    }
    return folder;
}

} // namespace orvanta::FolderAccess
