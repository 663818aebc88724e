#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/core/cell.h"

namespace cellgrain::host {

// The cells of a big sheet packed into a few bytes each, in row-major order: each cell is said
// against the one before it (the next column of the same row costs no byte of place, a cell
// format repeated none, a number with at most three decimals and a string index as many bytes
// as they need), so that a sheet of twenty million cells takes about a quarter of the 16 bytes
// a record takes. The cells are read in order through a cursor; a cell far from the cursor is
// found from the start of its chunk of kChunk cells, each of which is packed on its own.
//
// Every record unpacks to exactly the record packed: the same place, cell format, kind and
// value, a number's bits included.
class PackedCells {
public:
    // How many cells a chunk packs: a cell is found by unpacking its chunk up to it.
    static constexpr std::size_t kChunk = 64;

    PackedCells() = default;
    PackedCells(PackedCells&&) noexcept = default;
    PackedCells& operator=(PackedCells&&) noexcept = default;
    // A copy packs the cells again: its chunks point into blocks of its own.
    PackedCells(const PackedCells& other);
    PackedCells& operator=(const PackedCells& other);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Whether `cell` may be packed after the cells packed: it lies after the last of them in
    // row-major order.
    bool comesAfterLast(const CellRecord& cell) const {
        return size_ == 0 || cell.row > last_.row ||
               (cell.row == last_.row && cell.col > last_.col);
    }
    // Packs `cells` after those packed; each must lie after the one before it in row-major order
    // (see comesAfterLast), which is checked as they are packed: false, and none of them kept,
    // when one doesn't.
    bool append(std::span<const CellRecord> cells);
    void clear();
    // Appends every cell packed to `into`, in order.
    void unpackTo(std::vector<CellRecord>& into) const;
    // The memory held, in bytes.
    std::size_t bytes() const;

    // A place among the cells and the cell there (when the place is before size()). Cheap to
    // copy; valid while the cells are not changed.
    class Cursor {
    public:
        Cursor() = default;
        std::size_t index() const { return index_; }
        // The cell at index(), which must be before the end.
        const CellRecord& cell() const { return cell_; }
        // Moves on to the next cell, or to the end.
        void next() {
            if (++index_ >= cells_->size_) return;
            if (index_ % kChunk == 0) {
                at_ = cells_->heads_[index_ / kChunk];
                cell_ = CellRecord();
            }
            at_ = unpack(at_, cell_);
        }
        // Moves to the cell `index` (size() for the end): on from here within a chunk, from the
        // start of its chunk otherwise.
        void seek(std::size_t index) {
            if (index == index_ + 1 && index_ < cells_->size_) {
                next();
            } else if (index != index_) {
                seekFar(index);
            }
        }

    private:
        friend class PackedCells;
        void seekFar(std::size_t index);

        const PackedCells* cells_ = nullptr;
        const std::uint8_t* at_ = nullptr;  // the next cell's bytes
        std::size_t index_ = 0;
        CellRecord cell_;
    };
    // A cursor at cell `index`, or at the end for size().
    Cursor at(std::size_t index) const {
        Cursor cursor;
        cursor.cells_ = this;
        cursor.index_ = size_;
        cursor.seek(index);
        return cursor;
    }
    // The index of the first cell at or after (row, col) in row-major order; size() when none is.
    std::size_t lowerBound(std::uint32_t row, std::uint32_t col) const;

private:
    // Unpacks the cell at `at` over `cell`, which holds the cell before it (a record made anew at
    // a chunk's start), and answers where the next cell's bytes begin.
    static const std::uint8_t* unpack(const std::uint8_t* at, CellRecord& cell);
    // Packs `cell` after `before` (none for a chunk's first cell) into `out`, answering where its
    // bytes end.
    static std::uint8_t* pack(const CellRecord& cell, const CellRecord* before, std::uint8_t* out);

    // The bytes, in blocks that never move, so that growing never copies what is packed; a
    // chunk never spans two blocks.
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::vector<const std::uint8_t*> heads_;  // where each chunk begins
    std::size_t size_ = 0;
    CellRecord last_;  // the last cell packed, which the next is said against
};

}  // namespace cellgrain::host
