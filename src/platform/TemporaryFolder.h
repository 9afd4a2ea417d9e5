// The program's temporary folder, private to the user: nobody else can plant, replace or read what
// the program keeps there.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace orvanta::platform {

// Whether the path names a real folder (the last component no symbolic link) owned by `user` that
// nobody else may read, write or enter. Never throws.
bool isPrivateFolder(const std::filesystem::path& folder, uid_t user);

// "Orvanta" in $TMPDIR when $TMPDIR is already private to the user, else in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache); made with mode 0700 when missing. One found there that is not
// private to the user is left alone: a fresh private folder "Orvanta-XXXXXX" beside it is made once
// and used for the rest of the run. The environment is read at each call. Throws
// std::filesystem::filesystem_error when no private folder can be had.
std::filesystem::path temporaryFolder();

} // namespace orvanta::platform
