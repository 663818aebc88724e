#pragma once

#include <cstddef>

namespace cellgrain {

// Memory for a large table read at random (the exact-text tests' slots): on huge pages where
// the system offers them on request, so that a search costs a miss in the cache, not also one in
// the page table's. A small request is an ordinary allocation.
void* allocateLargePages(std::size_t bytes);
void freeLargePages(void* p, std::size_t bytes);

template <typename T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLargePages(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { freeLargePages(p, n * sizeof(T)); }
    bool operator==(const LargePageAllocator&) const { return true; }
};

}  // namespace cellgrain
