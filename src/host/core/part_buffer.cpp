#include "host/core/part_buffer.h"

#include <algorithm>

namespace cellgrain::host {

namespace {

// The buffer a thread keeps; freed when the thread ends.
struct Kept {
    char* data = nullptr;
    std::size_t capacity = 0;
    ~Kept() { delete[] data; }
};

thread_local Kept kept;

}  // namespace

void PartBufferReturn::operator()(char* data) const {
    if (data == nullptr) return;
    if (capacity > kMaxKeptPartBuffer || capacity <= kept.capacity) {
        delete[] data;
        return;
    }
    delete[] kept.data;
    kept.data = data;
    kept.capacity = capacity;
}

PartBuffer takePartBuffer(std::size_t size) {
    size = std::max<std::size_t>(size, 1);
    char* data = kept.data;
    std::size_t capacity = kept.capacity;
    kept.data = nullptr;
    kept.capacity = 0;
    if (data != nullptr && capacity >= size) return PartBuffer(data, PartBufferReturn{capacity});
    // Too small: freed before the new one takes its pages. A buffer that may be kept has room
    // to spare, so that the next workbook's part, a little larger, fits too; the pages a part
    // never fills are never touched.
    delete[] data;
    capacity = size <= kMaxKeptPartBuffer ? std::min(size + size / 4, kMaxKeptPartBuffer) : size;
    return PartBuffer(new char[capacity], PartBufferReturn{capacity});
}

std::size_t keptPartBufferCapacity() { return kept.capacity; }

}  // namespace cellgrain::host
