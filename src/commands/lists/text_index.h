#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "commands/lists/large_pages.h"

namespace cellgrain {

// Where one of a list's texts stands among the list's blocks: `length` characters from `offset`
// of block `chunk`, or the whole block when `offset` is kWholeChunk.
struct TextPlace {
    static constexpr std::uint32_t kWholeChunk = 0xFFFFFFFFu;
    std::uint32_t chunk = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The texts of a list's rows, one entry a row, for telling at once whether some row's text
// equals a given text. The entries refer to the rows' texts where they stand (the list's blocks,
// given at construction), so the blocks must stay as they are while the index holds them.
//
// Open addressing with linear probing; each slot keeps its text's hash beside the text's place,
// so that a search compares texts only where the hashes agree, and most searches touch one slot.
// At most three slots in four are used.
class TextIndex {
public:
    explicit TextIndex(const std::vector<QString>& chunks) : chunks_(chunks) {}

    void clear();
    // Makes room for `count` entries without growing.
    void reserve(std::size_t count);
    std::size_t size() const { return used_; }

    // The hash the index files `text` under: a caller that asks about many texts may work it out
    // once, ahead of time, and pass it to the calls below.
    static std::uint32_t hashOf(QStringView text);

    bool contains(QStringView text) const { return contains(text, hashOf(text)); }
    bool contains(QStringView text, std::uint32_t hash) const;
    // One more entry, for the text at `place`; `hash` is hashOf() that text.
    void add(const TextPlace& place);
    void add(const TextPlace& place, std::uint32_t hash);
    // Starts loading the slot where a search for a text of hash `hash` begins, so that the search,
    // made a little later, doesn't wait for memory: a large index is read at random.
    void prefetch(std::uint32_t hash) const {
        // An empty index prefetches its null start, which is harmless.
        const std::size_t mask = slots_.size() - static_cast<std::size_t>(!slots_.empty());
        prefetchLine(slots_.data() + (hash & mask));
    }
    // The step after prefetch(), some texts later, when the slot has come: starts loading the
    // text of the entry in that slot when its hash is `hash`, so that comparing a text given again
    // with the copy the index refers to doesn't wait for memory either.
    void prefetchText(std::uint32_t hash) const {
        // An empty index reads a free slot of its own.
        static constexpr Slot kFree{};
        const Slot* slot = slots_.empty() ? &kFree : slots_.data() + (hash & (slots_.size() - 1));
        const bool same = slot->chunk != kEmpty && slot->hash == hash;
        const void* at = slot;
        if (same) {
            const QChar* text = chunks_[slot->chunk].constData();
            at = slot->offset == TextPlace::kWholeChunk ? text : text + slot->offset;
        }
        prefetchLine(at);
    }
    // One entry of the text `text` fewer; nothing when there is none.
    void remove(QStringView text);

private:
    // Starts loading the memory at `at` into the cache. On x86 the instruction is written out:
    // GCC was seen to drop a __builtin_prefetch in a loop that also compares texts.
    static void prefetchLine(const void* at) {
#if defined(__x86_64__) || defined(__i386__)
        __asm__ __volatile__("prefetcht0 (%0)" : : "r"(at));
#else
        __builtin_prefetch(at);
#endif
    }

    struct Slot {
        std::uint32_t chunk = kEmpty;  // kEmpty: the slot is free
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t hash = 0;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    QStringView textOf(const Slot& slot) const;
    // The first slot holding `text`, or the free slot that ends its probe.
    std::size_t find(QStringView text, std::uint32_t hash) const;
    void resize(std::size_t count);

    const std::vector<QString>& chunks_;
    std::vector<Slot, LargePageAllocator<Slot>> slots_;
    std::size_t used_ = 0;
};

}  // namespace cellgrain
