#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace cellgrain::host {

// Short texts shared between cells, each with the pool index it was given: an open-addressing
// table over the texts' bytes, held in one buffer, so that a lookup costs a hash and a comparison
// and an addition no allocation of its own. A slot holds its text's hash beside its entry, so that
// a probe past other texts reads nothing else.
class OdsSharedTexts {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::size_t size() const { return entries_.size(); }

    // The pool index kept for `text`, or kNone.
    std::uint32_t find(std::string_view text) const {
        if (slots_.empty()) return kNone;
        const std::uint32_t hash = hashOf(text);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot slot = slots_[i];
            if (slot.entry == 0) return kNone;
            if (slot.hash != hash) continue;
            const Entry& entry = entries_[slot.entry - 1];
            if (entry.size == text.size() &&
                std::memcmp(bytes_.data() + entry.offset, text.data(), text.size()) == 0) {
                return entry.index;
            }
        }
    }

    // Keeps `text`, which find() doesn't know, as pool index `index`.
    void add(std::string_view text, std::uint32_t index) {
        // At most half the slots are taken, so that probes stay short.
        if (2 * (entries_.size() + 1) > slots_.size()) grow();
        const auto offset = static_cast<std::uint32_t>(bytes_.size());
        bytes_.append(text);
        entries_.push_back({offset, static_cast<std::uint32_t>(text.size()), index});
        place({hashOf(text), static_cast<std::uint32_t>(entries_.size())});
    }

private:
    struct Entry {
        std::uint32_t offset, size, index;
    };
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // entry number + 1, 0 where free
    };

    // FNV-1a, as the texts are short, with its bits mixed so that texts that differ in their last
    // characters part in the low bits the slots are picked by.
    static std::uint32_t hashOf(std::string_view text) {
        std::uint32_t h = 2166136261u;
        for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        h ^= h >> 16;
        h *= 0x7feb352du;
        h ^= h >> 15;
        return h;
    }

    void place(Slot slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(1024, 2 * old.size()), Slot{});
        for (const Slot& slot : old) {
            if (slot.entry != 0) place(slot);
        }
    }

    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

}  // namespace cellgrain::host
