#pragma once

// Buffers for parts inflated whole, kept by each thread for its next part: a workbook's large
// part (an OpenDocument content.xml of several megabytes) would otherwise take fresh pages from
// the system at every workbook, and the page faults of filling them cost as much as a fair part
// of the reading. Each thread keeps the one buffer it last gave back, up to kMaxKeptPartBuffer
// bytes, so that an idle reader holds no more than that.

#include <cstddef>
#include <memory>

namespace cellgrain::host {

constexpr std::size_t kMaxKeptPartBuffer = 32u << 20;

// Gives a buffer back to the calling thread's keeping (or frees it when it is too large to keep,
// or when the thread already keeps a larger one).
struct PartBufferReturn {
    std::size_t capacity = 0;
    void operator()(char* data) const;
};

using PartBuffer = std::unique_ptr<char[], PartBufferReturn>;

// A buffer of at least `size` bytes (at least 1), uninitialised: the one the thread keeps when
// it is large enough, else a new one (and the kept one, too small, is freed).
PartBuffer takePartBuffer(std::size_t size);

// The capacity of the buffer the calling thread keeps, 0 when none: for tests.
std::size_t keptPartBufferCapacity();

}  // namespace cellgrain::host
