#include "host/core/packed_cells.h"

#include <cmath>
#include <cstring>

namespace cellgrain::host {

namespace {

// A packed cell begins with a tag byte:
//   bits 0-1, its place: the next column of the row of the cell before (kNextColumn); a column
//     further on in that row, the columns passed over following (kLaterColumn); a row further
//     down, the rows passed over and the column following (kLaterRow); or row and column
//     following as they are (kPlace), which a chunk's first cell always takes;
//   bit 2, set when its cell format is the one of the cell before; else the format follows;
//   bits 3-5, its kind: a number's eight bytes; a string index following; false; true; an
//     error code's byte following; or a number that is a whole number of thousandths or less,
//     following as that whole number, its scale (1, 10, 100 or 1000) in bits 6-7.
// What follows is unsigned LEB128 varints, a whole number zigzagged first.
enum : std::uint8_t { kNextColumn = 0, kLaterColumn = 1, kLaterRow = 2, kPlace = 3 };
constexpr std::uint8_t kSameFormat = 4;
enum : std::uint8_t { kRawNumber, kString, kFalse, kTrue, kError, kScaledNumber };
constexpr double kScales[] = {1.0, 10.0, 100.0, 1000.0};

// The most bytes one cell packs into: a tag, a row of 21 bits, a column of 15, a cell format of
// 24 and a value of eight bytes (a whole number below 2^53 zigzagged takes eight as well).
constexpr std::size_t kMostCellBytes = 1 + 3 + 3 + 4 + 8;
constexpr std::size_t kMostChunkBytes = PackedCells::kChunk * kMostCellBytes;
constexpr std::size_t kBlockBytes = 256 * 1024;

std::uint8_t* putVarint(std::uint8_t* out, std::uint64_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<std::uint8_t>(value);
    return out;
}

// The packing is our own: every varint read was written by putVarint and ends within the block.
// Most take one or two bytes: those are read without a loop.
inline std::uint64_t getVarint(const std::uint8_t*& at) {
    std::uint64_t value = *at++;
    if (value < 0x80) return value;
    value &= 0x7F;
    std::uint64_t byte = *at++;
    value |= (byte & 0x7F) << 7;
    for (int shift = 14; byte & 0x80; shift += 7) {
        byte = *at++;
        value |= (byte & 0x7F) << shift;
    }
    return value;
}

// The scale (an index into kScales) and whole number `number` is exactly, divided by the scale
// as unpacking divides it, bit for bit; false when it is none with at most three decimals.
bool scaledNumber(double number, int& scale, std::int64_t& whole) {
    constexpr double kLargest = 9007199254740992.0;  // 2^53: every whole number below is exact
    // A number of thousandths times a thousand lies within rounding of a whole number, whose
    // trailing zeros tell the fewest decimals it can have: most numbers are known by one
    // product and one division.
    const double thousandths = number * 1000.0;
    if (!(std::fabs(thousandths) < kLargest)) return false;
    const auto nearest = static_cast<std::int64_t>(thousandths + (thousandths < 0 ? -0.5 : 0.5));
    if (std::fabs(thousandths - static_cast<double>(nearest)) > 0.25) return false;
    constexpr std::int64_t kPer[] = {1000, 100, 10, 1};  // thousandths in a unit of each scale
    scale = 0;
    while (scale < 3 && nearest % kPer[scale] != 0) ++scale;
    for (; scale < 4; ++scale) {
        whole = nearest / kPer[scale];
        const double back = static_cast<double>(whole) / kScales[scale];
        if (std::memcmp(&back, &number, sizeof number) == 0) return true;
    }
    return false;
}

}  // namespace

std::uint8_t* PackedCells::pack(const CellRecord& cell, const CellRecord* before,
                                std::uint8_t* out) {
    std::uint8_t* const tag = out++;
    std::uint8_t bits = 0;
    if (before == nullptr) {
        // A chunk's first cell: its place as it is, against a record made anew.
        bits = kPlace;
        out = putVarint(out, cell.row);
        out = putVarint(out, cell.col);
    } else if (cell.row == before->row && cell.col == before->col + 1) {
        bits = kNextColumn;
    } else if (cell.row == before->row) {
        bits = kLaterColumn;
        out = putVarint(out, cell.col - before->col - 1);
    } else {
        bits = kLaterRow;
        out = putVarint(out, cell.row - before->row - 1);
        out = putVarint(out, cell.col);
    }
    const std::uint32_t formatBefore = before == nullptr ? 0 : before->style;
    if (cell.style == formatBefore) {
        bits |= kSameFormat;
    } else {
        out = putVarint(out, cell.style);
    }
    switch (cell.type) {
        case CellRecord::Number: {
            int scale = 0;
            std::int64_t whole = 0;
            if (scaledNumber(cell.number, scale, whole)) {
                bits |= static_cast<std::uint8_t>(kScaledNumber << 3 | scale << 6);
                const std::uint64_t zigzag = (static_cast<std::uint64_t>(whole) << 1) ^
                                             static_cast<std::uint64_t>(whole >> 63);
                out = putVarint(out, zigzag);
            } else {
                bits |= kRawNumber << 3;
                std::memcpy(out, &cell.number, sizeof cell.number);
                out += sizeof cell.number;
            }
            break;
        }
        case CellRecord::String:
            bits |= kString << 3;
            out = putVarint(out, cell.string);
            break;
        case CellRecord::Boolean:
            bits |= (cell.boolean ? kTrue : kFalse) << 3;
            break;
        case CellRecord::Error:
            bits |= kError << 3;
            *out++ = cell.error;
            break;
    }
    *tag = bits;
    return out;
}

const std::uint8_t* PackedCells::unpack(const std::uint8_t* at, CellRecord& cell) {
    const std::uint8_t bits = *at++;
    switch (bits & 3) {
        case kNextColumn:
            cell.col = cell.col + 1;
            break;
        case kLaterColumn:
            cell.col = cell.col + 1 + static_cast<std::uint32_t>(getVarint(at));
            break;
        case kLaterRow:
            cell.row = cell.row + 1 + static_cast<std::uint32_t>(getVarint(at));
            cell.col = static_cast<std::uint32_t>(getVarint(at));
            break;
        default:
            cell.row = static_cast<std::uint32_t>(getVarint(at));
            cell.col = static_cast<std::uint32_t>(getVarint(at));
            break;
    }
    if (!(bits & kSameFormat)) cell.style = static_cast<std::uint32_t>(getVarint(at));
    switch ((bits >> 3) & 7) {
        case kScaledNumber: {
            const std::uint64_t zigzag = getVarint(at);
            const auto whole =
                static_cast<std::int64_t>(zigzag >> 1) ^ -static_cast<std::int64_t>(zigzag & 1);
            cell.type = CellRecord::Number;
            cell.number = static_cast<double>(whole) / kScales[bits >> 6];
            break;
        }
        case kRawNumber:
            cell.type = CellRecord::Number;
            std::memcpy(&cell.number, at, sizeof cell.number);
            at += sizeof cell.number;
            break;
        // The bytes of the value that the kind leaves unused are zero, as in a record made anew.
        case kString:
            cell.type = CellRecord::String;
            cell.number = 0;
            cell.string = static_cast<std::uint32_t>(getVarint(at));
            break;
        case kFalse:
        case kTrue:
            cell.type = CellRecord::Boolean;
            cell.number = 0;
            cell.boolean = ((bits >> 3) & 7) == kTrue;
            break;
        default:
            cell.type = CellRecord::Error;
            cell.number = 0;
            cell.error = *at++;
            break;
    }
    return at;
}

bool PackedCells::append(std::span<const CellRecord> cells) {
    // Where the cells packed stood before: a batch with a cell out of order is taken back whole.
    const std::size_t sizeBefore = size_, headsBefore = heads_.size();
    const std::size_t blocksBefore = blocks_.size(), usedBefore = blockUsed_;
    const CellRecord lastBefore = last_;
    std::uint8_t* out = blocks_.empty() ? nullptr : blocks_.back().get() + blockUsed_;
    for (const CellRecord& cell : cells) {
        if (!comesAfterLast(cell)) {
            size_ = sizeBefore;
            heads_.resize(headsBefore);
            blocks_.resize(blocksBefore);
            blockUsed_ = usedBefore;
            last_ = lastBefore;
            return false;
        }
        const bool chunkStart = size_ % kChunk == 0;
        if (chunkStart) {
            if (blocks_.empty() || kBlockBytes - blockUsed_ < kMostChunkBytes) {
                blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes));
                out = blocks_.back().get();
            }
            heads_.push_back(out);
        }
        out = pack(cell, chunkStart ? nullptr : &last_, out);
        blockUsed_ = static_cast<std::size_t>(out - blocks_.back().get());
        last_ = cell;
        ++size_;
    }
    return true;
}

PackedCells::PackedCells(const PackedCells& other) {
    std::vector<CellRecord> cells;
    other.unpackTo(cells);
    append(cells);
}

PackedCells& PackedCells::operator=(const PackedCells& other) {
    if (this != &other) *this = PackedCells(other);
    return *this;
}

void PackedCells::clear() { *this = PackedCells(); }

void PackedCells::unpackTo(std::vector<CellRecord>& into) const {
    into.reserve(into.size() + size_);
    for (Cursor cursor = at(0); cursor.index() < size_; cursor.next())
        into.push_back(cursor.cell());
}

std::size_t PackedCells::bytes() const {
    return sizeof(*this) + blocks_.size() * (kBlockBytes + sizeof(blocks_[0])) +
           heads_.capacity() * sizeof(heads_[0]);
}

void PackedCells::Cursor::seekFar(std::size_t index) {
    const std::size_t size = cells_->size_;
    if (index >= size) {
        index_ = size;
        return;
    }
    if (index_ >= size || index < index_ || index / kChunk != index_ / kChunk) {
        index_ = index - index % kChunk;
        cell_ = CellRecord();
        at_ = unpack(cells_->heads_[index_ / kChunk], cell_);
    }
    while (index_ < index) next();
}

std::size_t PackedCells::lowerBound(std::uint32_t row, std::uint32_t col) const {
    const auto before = [row, col](const CellRecord& cell) {
        return cell.row != row ? cell.row < row : cell.col < col;
    };
    // The last chunk whose first cell lies before (row, col): the cell sought is in it or is the
    // next chunk's first.
    std::size_t low = 0, high = heads_.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        CellRecord first;
        unpack(heads_[mid], first);
        if (before(first)) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low == 0) return 0;
    Cursor cursor = at((low - 1) * kChunk);
    while (cursor.index() < size_ && before(cursor.cell())) cursor.next();
    return cursor.index();
}

}  // namespace cellgrain::host
