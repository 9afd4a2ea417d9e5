#include "platform/ConfinedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <utility>

namespace orvanta::platform {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

int openFolderAt(int parent, const std::string& name) {
    int fd;
    do {
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string temporaryName(const std::string& name) {
    static std::atomic<unsigned long> counter{0};
    return ".orvanta-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
           name.substr(0, 64);
}

} // namespace

ConfinedFolder::ConfinedFolder(const std::filesystem::path& root) : root_(root) {
    std::filesystem::create_directories(root);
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

ConfinedFolder::NewFile ConfinedFolder::create(std::string_view relative) const {
    const std::filesystem::path shown = root_ / std::filesystem::path(std::string(relative));
    int current = ::dup(folder_);
    if (current < 0) {
        fail("Cannot open folder", root_, errno);
    }
    // Walk the folder components with descriptors, never by full path.
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = relative.find('/', start);
        const std::string component(
            relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (component.empty() || component == "." || component == ".." ||
            component.find('\0') != std::string::npos) {
            ::close(current);
            fail("Invalid path", shown, EINVAL);
        }
        if (slash == std::string_view::npos) {
            const std::string temporary = temporaryName(component);
            int file;
            do {
                file = ::openat(current, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            } while (file < 0 && errno == EINTR);
            if (file < 0) {
                const int error = errno;
                ::close(current);
                fail("Cannot create file", shown, error);
            }
            NewFile result(current, temporary, component, shown);
            result.file_ = file;
            return result;
        }
        int next = openFolderAt(current, component);
        if (next < 0 && errno == ENOENT) {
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
            fail("Cannot create folder", shown, error);
        }
        ::close(current);
        current = next;
        start = slash + 1;
    }
}

ConfinedFolder::NewFile::NewFile(int folder, std::string temporary, std::string name,
                                 std::filesystem::path shown)
    : folder_(folder), temporary_(std::move(temporary)), name_(std::move(name)), shown_(std::move(shown)) {}

ConfinedFolder::NewFile::NewFile(NewFile&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), file_(std::exchange(other.file_, -1)),
      temporary_(std::move(other.temporary_)), name_(std::move(other.name_)),
      shown_(std::move(other.shown_)) {}

ConfinedFolder::NewFile::~NewFile() {
    discard();
}

void ConfinedFolder::NewFile::discard() noexcept {
    if (file_ >= 0) {
        ::close(file_);
        ::unlinkat(folder_, temporary_.c_str(), 0);
        file_ = -1;
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
}

void ConfinedFolder::NewFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot write file", shown_, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ConfinedFolder::NewFile::commit() {
    if (::close(std::exchange(file_, -1)) != 0) {
        const int error = errno;
        ::unlinkat(folder_, temporary_.c_str(), 0);
        fail("Cannot write file", shown_, error);
    }
    // Renaming replaces a file or a link in place; it never writes through a link.
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder_, temporary_.c_str(), 0);
        fail("Cannot write file", shown_, error);
    }
}

} // namespace orvanta::platform
