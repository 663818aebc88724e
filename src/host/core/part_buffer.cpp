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
    if (kept.data != nullptr && kept.capacity >= size) {
        char* data = kept.data;
        const std::size_t capacity = kept.capacity;
        kept.data = nullptr;
        kept.capacity = 0;
        return PartBuffer(data, PartBufferReturn{capacity});
    }
    return PartBuffer(new char[size], PartBufferReturn{size});
}

std::size_t keptPartBufferCapacity() { return kept.capacity; }

}  // namespace cellgrain::host
