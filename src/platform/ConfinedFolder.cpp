/*
 * Creates, places, renames and removes entries below one folder, working from an open descriptor
 * of it instead of full paths. A path of several components is walked one folder at a time, and
 * each step refuses a symbolic link. Writing takes three steps: create() makes a hidden file in
 * the folder, write() fills it, and put() or putNew() gives it its final name in the folder that
 * place() opened. A NewFile that is never placed is deleted by its destructor. Failures are thrown
 * as filesystem errors, except in freeBytes().
 */
#include "platform/ConfinedFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace orvanta::platform {

namespace {

// The error number is a parameter because callers often close a descriptor first, which may change
// errno; they save it before that and pass it on.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Opens one component as a folder. A link or a plain file gives -1 with the reason left in errno;
// a call broken off by a signal is repeated.
int openFolderAt(int parent, const std::string& name) {
    int fd;
    do {
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Unguessable, so that no entry of an archive can name a file that is still being written.
std::string unguessable() {
    // One generator per thread, so that threads can make names at the same time without a lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char hex[] = "0123456789abcdef";
    std::string name;
    // Sixteen hex digits from one 64-bit number, lowest four bits first: a value ending in 0x1F
    // gives a name that begins with "f1".
    for (std::uint64_t value = generator(), i = 0; i < 16; ++i, value >>= 4) {
        name += hex[value & 0xF];
    }
    return name;
}

std::string temporaryName() {
    return ".orvanta-" + unguessable() + ".part";
}

} // namespace

ConfinedFolder::ConfinedFolder(const std::filesystem::path& root) : root_(root) {
    std::filesystem::create_directories(root);
    // Links in the root's own path are followed here, as the caller chose it; the refusal of links
    // starts below it.
    folder_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        fail("Cannot open folder", root, errno);
    }
}

ConfinedFolder::ConfinedFolder(const ConfinedFolder& parent, std::string_view relative)
    : root_(parent.root_ / std::filesystem::path(std::string(relative))) {
    std::string last;
    const int holder = parent.openParent(relative, true, last);
    folder_ = openFolderAt(holder, last);
    // Someone else may make the folder between the failed open and mkdirat. EEXIST therefore
    // counts as success, and the second open decides whether it is a real folder. This last folder
    // is private to the user (0700), while those openParent() makes on the way ask for 0755.
    if (folder_ < 0 && errno == ENOENT && (::mkdirat(holder, last.c_str(), 0700) == 0 || errno == EEXIST)) {
        folder_ = openFolderAt(holder, last);
    }
    const int error = errno;
    ::close(holder);
    if (folder_ < 0) {
        fail("Cannot open folder", root_, error);
    }
}

ConfinedFolder::~ConfinedFolder() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

ConfinedFolder::NewFile ConfinedFolder::create(unsigned mode) const {
    NewFile file;
    // Borrowed, not duplicated: this ConfinedFolder must outlive the NewFile, which uses the
    // descriptor to delete its file.
    file.folder_ = folder_;
    for (int attempt = 0; attempt < 100 && file.file_ < 0; ++attempt) {
        file.name_ = temporaryName();
        do {
            file.file_ = ::openat(folder_, file.name_.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (file.file_ < 0 && errno == EINTR);
        // A taken name leads to another attempt with a new one; other errors would only repeat, so
        // they end the loop.
        if (file.file_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (file.file_ < 0) {
        fail("Cannot create file", root_ / file.name_, errno);
    }
    return file;
}

// Returns a descriptor that the caller must close. For "a/b/c.txt" it opens a, then b in a,
// returns b and sets last to "c.txt". The last component is neither opened nor checked for
// existence, so callers must handle a link there themselves.
int ConfinedFolder::openParent(std::string_view relative, bool make, std::string& last) const {
    const std::filesystem::path shown = root_ / std::filesystem::path(std::string(relative));
    // A duplicate, so that the loop can close every folder it leaves without closing folder_.
    int current = ::dup(folder_);
    if (current < 0) {
        fail("Cannot open folder", root_, errno);
    }
    // Walk the folders with descriptors, never by full path.
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = relative.find('/', start);
        std::string component(
            relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        // Refuses "", "/a", "a//b" and "a/" through their empty component, and ".." because it
        // would climb out. A NUL would cut the name short when it is passed on as a C string.
        if (component.empty() || component == "." || component == ".." ||
            component.find('\0') != std::string::npos) {
            ::close(current);
            fail("Invalid path", shown, EINVAL);
        }
        if (slash == std::string_view::npos) {
            last = std::move(component);
            return current;
        }
        int next = openFolderAt(current, component);
        if (make && next < 0 && errno == ENOENT) {
            // EEXIST means that another thread or process was faster; its folder is used if it
            // opens as one.
            if (::mkdirat(current, component.c_str(), 0755) != 0 && errno != EEXIST) {
                const int error = errno;
                ::close(current);
                fail("Cannot create folder", shown, error);
            }
            next = openFolderAt(current, component);
        }
        if (next < 0) {
            // ELOOP for a symbolic link, ENOTDIR for a file.
            const int error = errno;
            ::close(current);
            fail(make ? "Cannot create folder" : "Cannot open folder", shown, error);
        }
        ::close(current);
        current = next;
        start = slash + 1;
    }
}

ConfinedFolder::Place ConfinedFolder::place(std::string_view relative) const {
    Place place;
    place.shown_ = root_ / std::filesystem::path(std::string(relative));
    place.folder_ = openParent(relative, true, place.name_);
    return place;
}

namespace {

// The entry and, for a folder, everything in it, each looked at as itself (a link is not followed).
void removeEntry(int folder, const std::string& name, const std::filesystem::path& shown) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        fail("Cannot remove", shown, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(folder, name.c_str(), 0) != 0) {
            fail("Cannot remove", shown, errno);
        }
        return;
    }
    // If the folder was swapped for a link since the check above, this open fails instead of
    // leading elsewhere.
    const int inner = openFolderAt(folder, name);
    if (inner < 0) {
        fail("Cannot remove", shown, errno);
    }
    // From here on the listing owns the descriptor, and closedir() closes it as well.
    DIR* listing = ::fdopendir(inner);
    if (!listing) {
        const int error = errno;
        ::close(inner);
        fail("Cannot remove", shown, error);
    }
    // The names are gathered before anything is deleted, since readdir() need not give a steady
    // listing while entries disappear.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..") {
            names.emplace_back(entryName);
        }
    }
    try {
        for (const std::string& entryName : names) {
            removeEntry(::dirfd(listing), entryName, shown / entryName);
        }
    } catch (...) {
        ::closedir(listing);
        throw;
    }
    ::closedir(listing);
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
        fail("Cannot remove", shown, errno);
    }
}

} // namespace

void ConfinedFolder::remove(std::string_view relative) const {
    std::string name;
    // Nothing is created on the way, so a missing folder in the path is an error.
    const int parent = openParent(relative, false, name);
    try {
        removeEntry(parent, name, root_ / std::filesystem::path(std::string(relative)));
    } catch (...) {
        ::close(parent);
        throw;
    }
    ::close(parent);
}

std::string ConfinedFolder::makeFolder(std::string_view prefix) const {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = std::string(prefix) + unguessable();
        if (::mkdirat(folder_, name.c_str(), 0700) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            fail("Cannot create folder", root_ / name, errno);
        }
    }
    fail("Cannot create folder", root_, EEXIST);
}

void ConfinedFolder::rename(std::string_view from, std::string_view to) const {
    const std::string source(from);
    const std::string target(to);
    // With a slash, renameat would resolve folders on its own and follow links among them.
    if (source.find('/') != std::string::npos || target.find('/') != std::string::npos) {
        fail("Invalid path", root_ / target, EINVAL);
    }
    if (::renameat(folder_, source.c_str(), folder_, target.c_str()) != 0) {
        fail("Cannot rename", root_ / target, errno);
    }
}

std::optional<std::int64_t> ConfinedFolder::freeBytes() const {
    struct statvfs info {};
    if (::fstatvfs(folder_, &info) != 0) {
        return std::nullopt;
    }
    // Blocks open to ordinary users times the block size: 1000 blocks of 4096 bytes give
    // 4,096,000.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

void ConfinedFolder::put(NewFile& file, const Place& place) const {
    // Some file systems report a failed write only at close, so the file is closed before it gets
    // its final name. The descriptor becomes -1 first, so the destructor does not close it again;
    // the name stays, so the destructor still deletes the file.
    if (::close(std::exchange(file.file_, -1)) != 0) {
        fail("Cannot write file", place.shown_, errno);
    }
    // Renaming replaces a file or a link in place; it never writes through a link.
    if (::renameat(folder_, file.name_.c_str(), place.folder_, place.name_.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder_, file.name_.c_str(), 0);
        fail("Cannot write file", place.shown_, error);
    }
    // An empty name tells the destructor that there is nothing left to delete.
    file.name_.clear();
}

bool ConfinedFolder::putNew(NewFile& file, const Place& place) const {
    if (::close(std::exchange(file.file_, -1)) != 0) {
        fail("Cannot write file", place.shown_, errno);
    }
    // A second name for the written file succeeds only where nothing is; the hidden name then goes.
    const bool placed = ::linkat(folder_, file.name_.c_str(), place.folder_, place.name_.c_str(), 0) == 0;
    // Saved before unlinkat can overwrite it; EEXIST is the one failure reported as false instead
    // of thrown.
    const int error = errno;
    ::unlinkat(folder_, file.name_.c_str(), 0);
    file.name_.clear();
    if (!placed && error != EEXIST) {
        fail("Cannot write file", place.shown_, error);
    }
    return placed;
}

// The source is left with -1 for both descriptors, so its destructor neither closes nor deletes
// what now belongs to this object.
ConfinedFolder::NewFile::NewFile(NewFile&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), file_(std::exchange(other.file_, -1)),
      name_(std::move(other.name_)) {}

ConfinedFolder::NewFile::~NewFile() {
    if (file_ >= 0) {
        ::close(file_);
    }
    // Whatever was not placed goes away (after a failed close too).
    if (folder_ >= 0 && !name_.empty()) {
        ::unlinkat(folder_, name_.c_str(), 0);
    }
}

void ConfinedFolder::NewFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot write file", name_, errno);
        }
        // write() may take less than it was given: after 4096 of 10000 bytes the loop goes on with
        // the remaining 5904.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

ConfinedFolder::Place::Place(Place&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), name_(std::move(other.name_)),
      shown_(std::move(other.shown_)) {}

ConfinedFolder::Place::~Place() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

} // namespace orvanta::platform
