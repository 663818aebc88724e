#include "commands/lists/text_set.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace cellgrain {

namespace {

constexpr std::size_t kFirstSlots = 1024;

// The length header: the length doubled, plus one for UTF-16, seven bits a byte, low first.
std::size_t headerSize(std::uint64_t value) {
    std::size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

bool isLatin1(QStringView text) {
    char16_t any = 0;
    for (const QChar c : text) any |= c.unicode() & 0xFF00;
    return any == 0;
}

}  // namespace

void TextSet::clear() {
    absent_.known = false;
    decltype(slots_)().swap(slots_);
    mask_ = 0;
    shift_ = 32;
    used_ = 0;
    std::vector<Block>().swap(blocks_);
    fillBlock_ = 0;
    fill_ = kBlockBytes;
    blockBytes_ = 0;
}

TextSet::Kept TextSet::keptAt(std::uint64_t place) const {
    const char* at = blocks_[place >> kOffsetBits].bytes.get() + (place & (kBlockBytes - 1));
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if (byte < 0x80) break;
    }
    const bool wide = (value & 1) != 0;
    // UTF-16 starts at an even address: the blocks are aligned, and a wide text's header is
    // padded to an even offset.
    if (wide && (reinterpret_cast<std::uintptr_t>(at) & 1) != 0) ++at;
    return {at, static_cast<std::size_t>(value >> 1), wide};
}

bool TextSet::same(const Kept& kept, QStringView text) {
    if (kept.length != static_cast<std::size_t>(text.size())) return false;
    if (kept.wide) return std::memcmp(kept.chars, text.data(), 2 * kept.length) == 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(kept.chars);
    const char16_t* chars = text.utf16();
    // Sixteen characters at a time without a branch between them, which the compiler turns into
    // a few vector instructions.
    std::size_t i = 0;
    for (; i + 16 <= kept.length; i += 16) {
        unsigned differ = 0;
        for (std::size_t k = 0; k < 16; ++k) differ |= bytes[i + k] ^ chars[i + k];
        if (differ != 0) return false;
    }
    for (; i < kept.length; ++i) {
        if (bytes[i] != chars[i]) return false;
    }
    return true;
}

std::size_t TextSet::find(QStringView text, std::uint32_t hash) const {
    const std::uint64_t tag = hashTag(hash);
    bool tagged = false;  // a slot on the way holds a text of the same tag
    for (std::size_t at = home(hash);; at = (at + 1) & mask_) {
        const std::uint64_t slot = slots_[at];
        if (slot == 0) {
            // No text of this hash lies on the way, nor past the free slot, where a probe
            // never goes: until the set changes, every text of the hash is missing, and would
            // be kept here.
            if (!tagged) absent_ = {hash, at, true};
            return at;
        }
        if ((slot & ~kPlaceMask) == tag) {
            if (same(keptAt((slot & kPlaceMask) - 1), text)) return at;
            tagged = true;
        }
    }
}

bool TextSet::contains(QStringView text, std::uint32_t hash) const {
    if (used_ == 0) return false;
    if (absent_.known && absent_.hash == hash) return false;
    return slots_[find(text, hash)] != 0;
}

void TextSet::prefetchText(std::uint32_t hash) const {
    if (slots_.empty()) return;
    const std::uint64_t slot = slots_[home(hash)];
    if (slot == 0 || (slot & ~kPlaceMask) != hashTag(hash)) return;
    const std::uint64_t place = (slot & kPlaceMask) - 1;
    __builtin_prefetch(blocks_[place >> kOffsetBits].bytes.get() + (place & (kBlockBytes - 1)));
}

void TextSet::insert(QStringView text, std::uint32_t hash) {
    if (slots_.empty() || 4 * (used_ + 1) > 3 * slots_.size()) grow();
    // A text just found missing, as the duplicate test finds it before the row is added, is
    // not looked for again.
    const std::size_t at = absent_.known && absent_.hash == hash ? absent_.slot : find(text, hash);
    if (slots_[at] != 0) return;
    slots_[at] = hashTag(hash) | (keep(text) + 1);
    ++used_;
    absent_.known = false;
}

std::uint64_t TextSet::keep(QStringView text) {
    const bool wide = !isLatin1(text);
    const auto length = static_cast<std::uint64_t>(text.size());
    std::uint64_t header = 2 * length + (wide ? 1 : 0);
    const std::size_t headerBytes = headerSize(header);
    // The most the text takes: its header, a byte of padding and its characters.
    const std::size_t bytes = headerBytes + 1 + (wide ? 2 : 1) * length;
    // The last block index stays free, so that no place plus one reaches the hash's bits.
    constexpr std::size_t kMostBlocks = (std::size_t{1} << (kPlaceBits - kOffsetBits)) - 1;
    const bool own = bytes > kOwnBlock;
    if (own || fill_ + bytes > kBlockBytes) {
        if (blocks_.size() >= kMostBlocks) {
            throw std::length_error("the results' texts are too many to test for duplicates");
        }
        const std::size_t room = own ? bytes : kBlockBytes;
        blocks_.push_back({std::unique_ptr<char[]>(new char[room])});
        blockBytes_ += room;
        if (!own) {
            fillBlock_ = blocks_.size() - 1;
            fill_ = 0;
        }
    }
    const std::size_t block = own ? blocks_.size() - 1 : fillBlock_;
    const std::size_t offset = own ? 0 : fill_;
    char* at = blocks_[block].bytes.get() + offset;
    char* const begin = at;
    do {
        const auto low = static_cast<unsigned char>(header & 0x7F);
        header >>= 7;
        *at++ = static_cast<char>(header != 0 ? low | 0x80 : low);
    } while (header != 0);
    if (wide) {
        if ((reinterpret_cast<std::uintptr_t>(at) & 1) != 0) ++at;
        std::memcpy(at, text.data(), 2 * length);
        at += 2 * length;
    } else {
        const char16_t* chars = text.utf16();
        for (std::uint64_t i = 0; i < length; ++i) at[i] = static_cast<char>(chars[i]);
        at += length;
    }
    if (!own) fill_ += static_cast<std::size_t>(at - begin);
    return (std::uint64_t{block} << kOffsetBits) | offset;
}

void TextSet::grow() {
    absent_.known = false;
    const std::size_t count = slots_.empty() ? kFirstSlots : 2 * slots_.size();
    const int shift = 32 - std::countr_zero(count);
    if (shift < 32 - kTagBits) {
        throw std::length_error("the results' texts are too many to test for duplicates");
    }
    decltype(slots_) table(count);
    const std::size_t mask = count - 1;
    for (const std::uint64_t slot : slots_) {
        if (slot == 0) continue;
        // The tag's upper bits are the hash's.
        std::size_t at = static_cast<std::size_t>(slot >> (kPlaceBits + shift - (32 - kTagBits)));
        while (table[at] != 0) at = (at + 1) & mask;
        table[at] = slot;
    }
    slots_.swap(table);
    mask_ = mask;
    shift_ = shift;
}

}  // namespace cellgrain
