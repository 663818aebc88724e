#include "commands/lists/text_index.h"

#include <QHash>
#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <utility>

namespace cellgrain {

std::uint32_t TextIndex::hashOf(QStringView text) {
    // Seeded, so that no workbook can be written to make its texts collide.
    const std::size_t h = qHash(text, QHashSeed::globalSeed());
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

QStringView TextIndex::textOf(const Slot& slot) const {
    const QString& chunk = chunks_[slot.chunk];
    if (slot.offset == TextPlace::kWholeChunk) return chunk;
    return QStringView(chunk.constData() + slot.offset, slot.length);
}

void TextIndex::clear() {
    slots_ = {};
    used_ = 0;
}

void TextIndex::reserve(std::size_t count) {
    // At most three slots in four used: at that load a linear probe still ends within a line
    // or two of slots, and a table of millions of texts costs half what it does half full.
    if (4 * count > 3 * slots_.size()) {
        resize(std::bit_ceil(std::max<std::size_t>(count + count / 3 + 1, 16)));
    }
}

std::size_t TextIndex::find(QStringView text, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.chunk == kEmpty || (slot.hash == hash && textOf(slot) == text)) return at;
    }
}

bool TextIndex::contains(QStringView text, std::uint32_t hash) const {
    if (used_ == 0) return false;
    return slots_[find(text, hash)].chunk != kEmpty;
}

void TextIndex::add(const TextPlace& place) {
    add(place, hashOf(textOf(Slot{place.chunk, place.offset, place.length, 0})));
}

void TextIndex::add(const TextPlace& place, std::uint32_t hash) {
    reserve(used_ + 1);
    const Slot slot{place.chunk, place.offset, place.length, hash};
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = slot.hash & mask;
    while (slots_[at].chunk != kEmpty) at = (at + 1) & mask;
    slots_[at] = slot;
    ++used_;
}

void TextIndex::remove(QStringView text) {
    if (used_ == 0) return;
    std::size_t hole = find(text, hashOf(text));
    if (slots_[hole].chunk == kEmpty) return;
    // Deletion without markers: each later slot of the run whose home isn't cyclically within
    // (hole, slot] moves back into the hole, so every entry stays reachable from its home.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = (hole + 1) & mask; slots_[at].chunk != kEmpty; at = (at + 1) & mask) {
        const std::size_t home = slots_[at].hash & mask;
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = Slot{};
    --used_;
}

void TextIndex::resize(std::size_t count) {
    auto old = std::exchange(slots_, decltype(slots_)(count));
    const std::size_t mask = count - 1;
    for (const Slot& slot : old) {
        if (slot.chunk == kEmpty) continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].chunk != kEmpty) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

}  // namespace cellgrain
