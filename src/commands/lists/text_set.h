#pragma once

#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/lists/large_pages.h"

namespace cellgrain {

// The distinct texts of rows passed on and not kept (the companion printing them), held for the
// exact-text test alone, as compactly as it can answer: a run of a sheet of twenty million cells
// tests millions of distinct texts. A text whose every character is Latin-1 is kept in one byte
// a character, any other in UTF-16; each follows its length (a byte or two for most), one after
// another in large blocks; and the table that finds them takes 8 bytes a slot, where a slot of the
// rows' index (TextIndex) takes 16 and the rows' texts two bytes a character.
//
// The hashes given are TextIndex::hashOf the texts, so that a hash a walk worked out ahead serves
// here too; a text is compared only where the hashes agree. A search that finds a text missing
// is remembered until the set changes, so that asking again for the same text, and keeping it,
// search no more: even contains() changes that memory, and the set is asked from one thread at a
// time.
class TextSet {
public:
    bool empty() const { return used_ == 0; }
    std::size_t size() const { return used_; }
    void clear();

    bool contains(QStringView text, std::uint32_t hash) const;
    // Keeps `text` unless it is held already.
    void insert(QStringView text, std::uint32_t hash);

    // Starts loading the slot where a search for a text of hash `hash` begins (see
    // TextIndex::prefetch), and, a few texts later, the text held in that slot.
    void prefetch(std::uint32_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(slots_.data() + home(hash));
    }
    void prefetchText(std::uint32_t hash) const;

    // What the set takes in memory, roughly.
    std::size_t footprint() const {
        return slots_.size() * sizeof(std::uint64_t) + blockBytes_ +
               blocks_.capacity() * sizeof(Block);
    }

    // The room of an ordinary block; a text of more than kOwnBlock bytes gets a block of its own.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static constexpr std::size_t kOwnBlock = kBlockBytes / 16;

private:
    // A slot: 0 when free; else the text's place plus one in its low 36 bits (a block's index in
    // the upper 16 of those, the offset in it in the lower 20) and the upper 28 bits of its hash
    // above them. A text's home slot is its hash's upper bits, as many as the table needs, so
    // that a slot moves to its home in a larger table without its text being read.
    static constexpr int kPlaceBits = 36;
    static constexpr int kOffsetBits = 20;
    static constexpr int kTagBits = 64 - kPlaceBits;
    static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
    static_assert(kBlockBytes == std::size_t{1} << kOffsetBits);
    static std::uint64_t hashTag(std::uint32_t hash) {
        return std::uint64_t{hash >> (32 - kTagBits)} << kPlaceBits;
    }
    std::size_t home(std::uint32_t hash) const { return hash >> shift_; }

    struct Block {
        std::unique_ptr<char[]> bytes;
    };

    // The text kept at `place` (a slot's low bits less one), as its bytes and form.
    struct Kept {
        const char* chars;
        std::size_t length;
        bool wide;
    };
    Kept keptAt(std::uint64_t place) const;
    static bool same(const Kept& kept, QStringView text);
    // The slot holding `text`, or the free one where its probe ends.
    std::size_t find(QStringView text, std::uint32_t hash) const;
    // Copies `text` into the blocks and answers its place.
    std::uint64_t keep(QStringView text);
    void grow();

    std::vector<std::uint64_t, LargePageAllocator<std::uint64_t>> slots_;  // none before a text
    std::size_t mask_ = 0;
    int shift_ = 32;  // a hash's home slot is its bits from this one up
    std::size_t used_ = 0;
    std::vector<Block> blocks_;
    // The ordinary block being filled, from `fill_` on; none before the first text.
    std::size_t fillBlock_ = 0;
    std::size_t fill_ = kBlockBytes;
    std::size_t blockBytes_ = 0;
    // The last hash a search found no text of, and the free slot it ended at, while the set is
    // as it was then.
    struct Absent {
        std::uint32_t hash = 0;
        std::size_t slot = 0;
        bool known = false;
    };
    mutable Absent absent_;
};

}  // namespace cellgrain
