/*
 * Writes files below a root folder through directory descriptors, resolving a path one component
 * at a time so that no link below the root can divert it. A caller fills the temporary file from
 * create(), gets the target folder and name from place(), and hands both to put(), which closes
 * the file and renames it into position. A NewFile borrows the root descriptor, so the
 * ConfinedFolder must outlive it; a Place owns its descriptor. A file that is never put is removed
 * by the destructor of NewFile.
 */
#include "platform/ConfinedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <system_error>
#include <utility>

namespace orvanta::platform {

namespace {

// The error is a parameter because cleanup calls such as close() can overwrite errno; callers that
// clean up first save it.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

int openFolderAt(int parent, const std::string& name) {
    int fd;
    do {
        // O_NOFOLLOW guards just the last component of a path, which suffices because name holds a
        // single component.
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Unguessable, so that no entry of an archive can name a file that is still being written.
std::string temporaryName() {
    // One generator per thread lets create() run on several threads without a lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char hex[] = "0123456789abcdef";
    std::string name = ".orvanta-";
    // Sixteen hex digits spell the 64 bits, lowest four first: a value ending in 0xA3 starts with
    // "3a".
    for (std::uint64_t value = generator(), i = 0; i < 16; ++i, value >>= 4) {
        name += hex[value & 0xF];
    }
    return name + ".part";
}

} // namespace

ConfinedFolder::ConfinedFolder(const std::filesystem::path& root) : root_(root) {
    std::filesystem::create_directories(root);
    // No O_NOFOLLOW here: the root itself may be a symbolic link.
    folder_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        fail("Cannot open folder", root, errno);
    }
}

ConfinedFolder::~ConfinedFolder() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

ConfinedFolder::NewFile ConfinedFolder::create() const {
    NewFile file;
    file.folder_ = folder_;
    // Only a name already taken (EEXIST) earns another try; O_EXCL makes the call fail rather than
    // open an existing entry.
    for (int attempt = 0; attempt < 100 && file.file_ < 0; ++attempt) {
        file.name_ = temporaryName();
        do {
            file.file_ = ::openat(folder_, file.name_.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        } while (file.file_ < 0 && errno == EINTR);
        if (file.file_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (file.file_ < 0) {
        fail("Cannot create file", root_ / file.name_, errno);
    }
    return file;
}

ConfinedFolder::Place ConfinedFolder::place(std::string_view relative) const {
    Place place;
    place.shown_ = root_ / std::filesystem::path(std::string(relative));
    // A duplicate lets the walk close current at every step without closing the root descriptor.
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
        // An empty component comes from a leading, doubled or trailing slash, or an empty path. A
        // NUL would cut the name short in c_str().
        if (component.empty() || component == "." || component == ".." ||
            component.find('\0') != std::string::npos) {
            ::close(current);
            fail("Invalid path", place.shown_, EINVAL);
        }
        if (slash == std::string_view::npos) {
            place.folder_ = current;
            place.name_ = std::move(component);
            return place;
        }
        int next = openFolderAt(current, component);
        if (next < 0 && errno == ENOENT) {
            // EEXIST means that the entry appeared since the first open; the second open decides
            // whether it is a folder.
            if (::mkdirat(current, component.c_str(), 0755) != 0 && errno != EEXIST) {
                const int error = errno;
                ::close(current);
                fail("Cannot create folder", place.shown_, error);
            }
            next = openFolderAt(current, component);
        }
        if (next < 0) {
            // ELOOP for a symbolic link, ENOTDIR for a file.
            const int error = errno;
            ::close(current);
            fail("Cannot create folder", place.shown_, error);
        }
        ::close(current);
        current = next;
        start = slash + 1;
    }
}

void ConfinedFolder::put(NewFile& file, const Place& place) const {
    // Closing before the rename reports late write errors while the old file is still in place.
    // The exchange keeps the destructor from closing the descriptor again.
    if (::close(std::exchange(file.file_, -1)) != 0) {
        fail("Cannot write file", place.shown_, errno);
    }
    // Renaming replaces a file or a link in place; it never writes through a link.
    if (::renameat(folder_, file.name_.c_str(), place.folder_, place.name_.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder_, file.name_.c_str(), 0);
        fail("Cannot write file", place.shown_, error);
    }
    // An empty name tells the destructor that nothing is left to remove.
    file.name_.clear();
}

// The source's folder_ becomes -1, which stops its destructor from unlinking the file that now
// belongs here.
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
