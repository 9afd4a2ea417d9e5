#include "platform/TemporaryFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace orvanta::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// An absolute path from the environment; a relative one counts as unset.
std::optional<fs::path> environmentFolder(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') {
        return std::nullopt;
    }
    return fs::path(value);
}

fs::path homeFolder() {
    if (auto home = environmentFolder("HOME")) {
        return *home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/') {
        fail("No home folder", fs::path(), ENOENT);
    }
    return fs::path(found->pw_dir);
}

// The folder that holds "Orvanta".
fs::path baseFolder() {
    if (auto temporary = environmentFolder("TMPDIR"); temporary && isPrivateFolder(*temporary, ::geteuid())) {
        return *temporary;
    }
    if (auto cache = environmentFolder("XDG_CACHE_HOME")) {
        return *cache;
    }
    return homeFolder() / ".cache";
}

// The folder and its missing parents, each one made here with mode 0700.
void makeFolders(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return;
    }
    if (folder.has_relative_path() && folder.parent_path() != folder) {
        makeFolders(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("Cannot create folder", folder, errno);
    }
}

} // namespace

bool isPrivateFolder(const fs::path& folder, uid_t user) {
    // A handle on the entry itself: a link is opened as the link, never as what it points to.
    const int handle = ::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        return false;
    }
    struct stat info {};
    const bool private_ = ::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user &&
                          (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    ::close(handle);
    return private_;
}

fs::path temporaryFolder() {
    const fs::path base = baseFolder();
    makeFolders(base);
    const fs::path folder = base / "Orvanta";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("Cannot create folder", folder, errno);
    }
    const uid_t user = ::geteuid();
    if (isPrivateFolder(folder, user)) {
        return folder;
    }

    // Someone else's folder, a link or one open to others: never used, never changed.
    static std::mutex mutex;
    static std::map<fs::path, fs::path> replacements;
    const std::lock_guard lock(mutex);
    if (auto found = replacements.find(folder);
        found != replacements.end() && isPrivateFolder(found->second, user)) {
        return found->second;
    }
    std::string name = (base / "Orvanta-XXXXXX").string();
    if (!::mkdtemp(name.data())) {
        fail("Cannot create folder", base / "Orvanta-XXXXXX", errno);
    }
    replacements[folder] = name;
    return fs::path(name);
}

} // namespace orvanta::platform
