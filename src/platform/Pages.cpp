/*
 * Maps anonymous memory and unmaps it by the same length; zero bytes count as one on both sides,
 * because mmap refuses an empty length.
 */
#include "platform/Pages.h"

#include <sys/mman.h>

namespace orvanta::platform {

void* takePages(std::size_t bytes) {
    void* address = ::mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
    if (address == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return address;
}

void givePages(void* address, std::size_t bytes) {
    ::munmap(address, bytes == 0 ? 1 : bytes);
}

} // namespace orvanta::platform
