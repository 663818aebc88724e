#include "host/core/string_pool.h"

#include <algorithm>
#include <cstring>

namespace cellgrain::host {

namespace {

// Short texts share blocks that grow from 2 KB to 128 KB as the pool fills; a text of
// kOwnBlock characters or more takes a block of its exact size, so no block is left with much
// room unused behind a long text.
constexpr std::size_t kLargestBlock = 65536;
constexpr std::size_t kOwnBlock = 4096;

}  // namespace

StringPool::StringPool(std::initializer_list<QString> texts) {
    reserve(texts.size());
    for (const QString& text : texts) add(text);
}

StringPool::StringPool(const StringPool& other)
    : places_(other.places_),
      blockSizes_(other.blockSizes_),
      open_(other.open_),
      used_(other.used_),
      held_(other.held_),
      nextBlock_(other.nextBlock_) {
    blocks_.reserve(other.blocks_.size());
    for (std::size_t k = 0; k < other.blocks_.size(); ++k) {
        if (!other.blocks_[k]) {
            blocks_.emplace_back();
            continue;
        }
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(blockSizes_[k]));
        std::memcpy(blocks_.back().get(), other.blocks_[k].get(),
                    blockSizes_[k] * sizeof(char16_t));
    }
}

StringPool& StringPool::operator=(const StringPool& other) {
    if (this != &other) *this = StringPool(other);
    return *this;
}

char16_t* StringPool::room(std::size_t length, Place& place) {
    if (length >= kOwnBlock) {
        place.block = static_cast<std::uint32_t>(blocks_.size());
        place.offset = 0;
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(length));
        blockSizes_.push_back(static_cast<std::uint32_t>(length));
        held_ += length;
        return blocks_.back().get();
    }
    if (open_ == kNoBlock || used_ + length > blockSizes_[open_]) {
        open_ = blocks_.size();
        used_ = 0;
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(nextBlock_));
        blockSizes_.push_back(static_cast<std::uint32_t>(nextBlock_));
        held_ += nextBlock_;
        nextBlock_ = std::min(2 * nextBlock_, kLargestBlock);
    }
    place.block = static_cast<std::uint32_t>(open_);
    place.offset = static_cast<std::uint32_t>(used_);
    used_ += length;
    return blocks_[open_].get() + place.offset;
}

std::uint32_t StringPool::add(QStringView text) {
    const auto length = static_cast<std::size_t>(text.size());
    Place place{0, 0, static_cast<std::uint32_t>(length)};
    char16_t* into = room(length, place);
    if (length != 0) std::memcpy(into, text.utf16(), length * sizeof(char16_t));
    places_.push_back(place);
    return static_cast<std::uint32_t>(places_.size() - 1);
}

std::uint32_t StringPool::addUtf8(std::string_view utf8) {
    unsigned char any = 0;
    for (const char c : utf8) any |= static_cast<unsigned char>(c);
    if (any >= 0x80) {
        return add(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    Place place{0, 0, static_cast<std::uint32_t>(utf8.size())};
    char16_t* into = room(utf8.size(), place);
    for (const char c : utf8) *into++ = static_cast<char16_t>(c);
    places_.push_back(place);
    return static_cast<std::uint32_t>(places_.size() - 1);
}

void StringPool::truncate(std::size_t count) {
    if (count >= places_.size()) return;
    std::vector<bool> kept(blocks_.size(), false);
    std::size_t openEnd = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Place& place = places_[i];
        kept[place.block] = true;
        if (place.block == open_)
            openEnd = std::max<std::size_t>(openEnd, place.offset + place.length);
    }
    places_.resize(count);
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        if (kept[k] || !blocks_[k]) continue;
        blocks_[k].reset();
        held_ -= blockSizes_[k];
        blockSizes_[k] = 0;
    }
    while (!blocks_.empty() && !blocks_.back()) {
        blocks_.pop_back();
        blockSizes_.pop_back();
    }
    if (open_ != kNoBlock && (open_ >= blocks_.size() || !blocks_[open_])) {
        open_ = kNoBlock;
    } else if (open_ != kNoBlock) {
        used_ = openEnd;
    }
}

std::size_t StringPool::bytes() const {
    return held_ * sizeof(char16_t) + places_.capacity() * sizeof(Place) +
           blocks_.capacity() * (sizeof(blocks_[0]) + sizeof(std::uint32_t));
}

std::vector<QString> StringPool::toVector() const {
    std::vector<QString> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back(at(i));
    return out;
}

bool StringPool::operator==(const StringPool& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

}  // namespace cellgrain::host
