// An exclusive advisory lock on a lock file, held for the object's life; it also separates threads
// of one process.
#pragma once

#include "platform/ConfinedFolder.h"

#include <string_view>

namespace orvanta::platform {

class FileLock {
public:
    // Waits for the lock on the file of that name directly in the folder, creating it (mode 0600)
    // when needed; a link or anything else that is no regular file there is never opened. Without a
    // lock file no lock is held.
    FileLock(const ConfinedFolder& folder, std::string_view name);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace orvanta::platform
