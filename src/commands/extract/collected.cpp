#include "commands/extract/collected.h"

#include <algorithm>
#include <stdexcept>

#include "commands/lists/row_list.h"

namespace cellgrain {

ResultOrigin CollectedCell::origin(const QString& file) const { return {file, sheet, row, column}; }

void CollectedCells::clear() {
    sheets_.clear();
    cells_.clear();
    passedOver_ = false;
    size_ = 0;
    atValid_ = false;
}

CollectedCell CollectedCells::operator[](size_type index) const {
    const Place at = place(index);
    return {at.cell.value(), at.sheet, at.cell.row(), at.cell.column()};
}

void CollectedCells::enterSheetOf(size_type index) const {
    const auto after =
        std::upper_bound(sheets_.begin(), sheets_.end(), index,
                         [](size_type i, const Sheet& sheet) { return i < sheet.first; });
    sheet_ = static_cast<std::size_t>(after - sheets_.begin()) - 1;
    sheetBegin_ = sheets_[sheet_].first;
    sheetEnd_ = sheet_ + 1 < sheets_.size() ? sheets_[sheet_ + 1].first : size_;
    atOffset_ = 0;
    skipsBefore_ = 0;
    atValid_ = true;
}

CollectedCells::Place CollectedCells::search(size_type index) const {
    if (index >= size_) throw std::out_of_range("no such collected cell");
    // Another sheet than the last cell's: found by search, and walked from its first cell.
    if (!atValid_ || index < sheetBegin_ || index >= sheetEnd_) enterSheetOf(index);
    const std::uint32_t place = placeInSheet(index);
    at_ = sheets_[sheet_].cells.begin() + place;
    atPlace_ = place;
    return {*at_, sheets_[sheet_].name};
}

void CollectedTexts::clear() {
    texts_.clear();
    cells_.clear();
    sheets_.clear();
}

}  // namespace cellgrain
