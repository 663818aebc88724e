/*
 * Backs LargePageAllocator: requests of 2 MiB or more are rounded up to whole 2 MiB blocks,
 * aligned to that size and flagged for huge pages; smaller ones use operator new.
 */
#include "commands/lists/large_pages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace cellgrain {

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

}  // namespace

void* allocateLargePages(std::size_t bytes) {
    if (bytes < kLargePage) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* p = std::aligned_alloc(kLargePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    (void)::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
    return p;
}

void freeLargePages(void* p, std::size_t bytes) {
    // `bytes` must be the allocated size, since it picks the matching release.
    if (bytes < kLargePage) {
        ::operator delete(p);
    } else {
        std::free(p);
    }
}

}  // namespace cellgrain
