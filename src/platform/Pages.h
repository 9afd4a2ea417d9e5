// Memory taken straight from the system in whole pages and given back to it at once when freed (the
// general heap may keep freed memory): for large buffers that live a short while.
#pragma once

#include <cstddef>
#include <new>

namespace orvanta::platform {

void* takePages(std::size_t bytes);
void givePages(void* address, std::size_t bytes);

template <typename T> struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <typename U> PageAllocator(const PageAllocator<U>&) {}
    T* allocate(std::size_t count) { return static_cast<T*>(takePages(count * sizeof(T))); }
    void deallocate(T* values, std::size_t count) { givePages(values, count * sizeof(T)); }
    template <typename U> bool operator==(const PageAllocator<U>&) const { return true; }
};

} // namespace orvanta::platform
