#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace cellgrain::host {

// The texts of a workbook's cells, one after another in blocks of UTF-16, each reached by its
// index. A workbook holds many short texts: a text of its own for each would cost an allocation
// and its header apiece, more than most texts' characters. A text stays where it was put until
// the pool is truncated before it, so a view of it is valid while the pool lives and grows.
class StringPool {
public:
    StringPool() = default;
    StringPool(std::initializer_list<QString> texts);
    StringPool(StringPool&&) noexcept = default;
    StringPool& operator=(StringPool&&) noexcept = default;
    StringPool(const StringPool& other);
    StringPool& operator=(const StringPool& other);

    std::size_t size() const { return places_.size(); }
    bool empty() const { return places_.empty(); }
    QStringView operator[](std::size_t index) const {
        const Place& place = places_[index];
        return QStringView(blocks_[place.block].get() + place.offset, qsizetype(place.length));
    }
    // A text of its own, for a caller that keeps it.
    QString at(std::size_t index) const { return (*this)[index].toString(); }
    std::size_t length(std::size_t index) const { return places_[index].length; }

    // Appends a text and returns its index.
    std::uint32_t add(QStringView text);
    // Appends UTF-8 text, decoded as QString::fromUtf8 decodes it (ASCII is widened in place).
    std::uint32_t addUtf8(std::string_view utf8);
    // Makes room for the places of `count` texts in all.
    void reserve(std::size_t count) { places_.reserve(count); }
    // Drops the texts past the first `count`, and the blocks only they used.
    void truncate(std::size_t count);

    // The bytes the pool holds: its blocks and its places' room.
    std::size_t bytes() const;
    std::vector<QString> toVector() const;
    bool operator==(const StringPool& other) const;

private:
    struct Place {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
    };
    static constexpr std::size_t kNoBlock = SIZE_MAX;
    // Room for `length` more characters, in the open block or in a new one; sets `place`'s block
    // and offset.
    char16_t* room(std::size_t length, Place& place);

    std::vector<Place> places_;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::vector<std::uint32_t> blockSizes_;
    // The block short texts go on filling, and how much of it is used.
    std::size_t open_ = kNoBlock;
    std::size_t used_ = 0;
    std::size_t held_ = 0;          // the characters of every block
    std::size_t nextBlock_ = 1024;  // the size of the next block short texts open
};

}  // namespace cellgrain::host
