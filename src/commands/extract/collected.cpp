#include "commands/extract/collected.h"

#include <algorithm>

#include "commands/lists/row_list.h"

namespace cellgrain {

ResultOrigin CollectedCell::origin(const QString& file) const { return {file, sheet, row, column}; }

void CollectedCells::clear() {
    sheets_.clear();
    cells_.clear();
    atValid_ = false;
}

CollectedCell CollectedCells::operator[](size_type index) const {
    const Place at = place(index);
    return {at.cell.value(), at.sheet, at.cell.row(), at.cell.column()};
}

CollectedCells::Place CollectedCells::search(size_type index) const {
    const std::uint32_t place = cells_.at(index);
    if (!atValid_ || index < sheetBegin_ || index >= sheetEnd_) {
        // Another sheet than the last cell's: found by search, and walked from its first cell.
        const auto after =
            std::upper_bound(sheets_.begin(), sheets_.end(), index,
                             [](size_type i, const Sheet& sheet) { return i < sheet.first; });
        sheet_ = static_cast<std::size_t>(after - sheets_.begin()) - 1;
        sheetBegin_ = sheets_[sheet_].first;
        sheetEnd_ = sheet_ + 1 < sheets_.size() ? sheets_[sheet_ + 1].first : cells_.size();
        atValid_ = true;
    }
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
