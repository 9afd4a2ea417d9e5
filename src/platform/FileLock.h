// An exclusive advisory lock on a lock file, held for the object's life; it also separates threads
// of one process.
#pragma once

#include <filesystem>

namespace orvanta::platform {

class FileLock {
public:
    // Waits for the lock, creating the lock file when needed. Without a lock file no lock is held.
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace orvanta::platform
