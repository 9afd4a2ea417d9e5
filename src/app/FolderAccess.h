// Access to the materials folder across launches. A bookmark here is the folder's absolute path: made
// from a folder, resolved while that folder still exists, access granted while it is readable; it never
// goes stale.
#pragma once

#include <QByteArray>

#include <filesystem>
#include <optional>

namespace orvanta {

class Defaults;

namespace FolderAccess {

// The defaults key of the bookmark.
inline constexpr const char* kBookmarkKey = "materialsFolderBookmark";

// The bookmark of a folder; none when the path is not an existing folder.
std::optional<QByteArray> bookmark(const std::filesystem::path& folder);
// The folder of a bookmark; none when it is no absolute path of an existing folder.
std::optional<std::filesystem::path> resolve(const QByteArray& bookmark);
// Whether the folder can be listed and read.
bool startAccess(const std::filesystem::path& folder);

// The bookmarked folder with access started, or none (the stored value then stays as it is).
std::optional<std::filesystem::path> restore(const Defaults& defaults);

} // namespace FolderAccess
} // namespace orvanta
