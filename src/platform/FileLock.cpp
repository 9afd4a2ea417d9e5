#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace orvanta::platform {

FileLock::FileLock(const ConfinedFolder& folder, std::string_view name) {
    const std::string file(name);
    if (file.empty() || file.find('/') != std::string::npos) {
        return;
    }
    fd_ = ::openat(folder.folder_, file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno == EEXIST) {
        fd_ = ::openat(folder.folder_, file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0) {
        return;
    }
    // Each open file description locks on its own, so two threads that open the file separately
    // exclude each other too.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace orvanta::platform
