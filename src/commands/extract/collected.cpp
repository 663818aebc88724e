/*
 * Reads the cells a walk collected back from the workbook when they are asked for. CollectedCells
 * turns a list index into a stored cell through the sheet it falls in and the place last found, so
 * asking in order only steps forward. CollectedTexts either holds every text or keeps a moving
 * window of texts made again, filled from a cursor that follows each walked sheet's taken bits.
 * Both keep mutable positions between calls, so the workbook's stored cells must stay as they were
 * while a list is read.
 */
#include "commands/extract/collected.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "commands/lists/row_list.h"
#include "commands/lists/text_index.h"

namespace cellgrain {

ResultOrigin CollectedCell::origin(const QString& file) const { return {file, sheet, row, column}; }

// With atValid_ false, the next place() searches afresh instead of stepping an iterator into
// sheets that are gone.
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

// With no entries and base_ at 0, the next read goes through fill's seek, so no text made from the
// old workbook is handed out.
void CollectedTexts::rebind(const host::Workbook& workbook) {
    // The walk names every worksheet in order, so a sheet's name index is its worksheet's.
    for (Walked& sheet : walked_) sheet.cells = workbook.worksheet(sheet.sheet + 1).storedCells();
    texts_.clear();
    cells_.clear();
    base_ = 0;
}

// For sheets whose first indices are 0, 10 and 25 and index 12, upper_bound stops at 25, so the
// sheet is the second, spanning 10 up to 25. The skip count restarts at the sheet's first cell.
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
    // Throws before any position changes, so a bad index leaves the next in-order read as it was.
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
    base_ = 0;
    sheets_.clear();
    size_ = 0;
    walked_.clear();
    taken_.clear();
    cursorSheet_ = cursorPlace_ = cursorIndex_ = 0;
}

void CollectedTexts::add(const host::StoredCell& cell, QStringView text,
                         std::uint16_t sheet) const {
    cells_.push_back({static_cast<std::uint32_t>(texts_.size()), cell.row(),
                      static_cast<std::uint16_t>(cell.column()), sheet, TextIndex::hashOf(text)});
    texts_.insert(texts_.end(), text.utf16(), text.utf16() + text.size());
}

// For a window at base 0 holding 4096 cells and index 4100, from is 4036: the 60 kept cells move
// to the front, new ones are appended up to 4096, and 64 is answered.
std::size_t CollectedTexts::fill(std::size_t index) const {
    Q_ASSERT(index < size_ && madeAgain());
    const std::size_t from = index > kKeepBehind ? index - kKeepBehind : 0;
    const std::size_t windowEnd = base_ + cells_.size();
    // Keeping part of the window relies on the cursor standing just past the window's last cell,
    // where appending goes on.
    if (from >= base_ && from < windowEnd) {
        // The window moves on: the cells from `from` stay, moved to its start.
        const std::size_t drop = from - base_;
        const std::uint32_t textsDropped = cells_[drop].from;
        cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(drop));
        for (Entry& entry : cells_) entry.from -= textsDropped;
        texts_.erase(texts_.begin(), texts_.begin() + textsDropped);
    } else {
        cells_.clear();
        texts_.clear();
        seek(from);
    }
    base_ = from;
    while (cells_.size() < kWindow && cursorIndex_ < size_ && appendAtCursor()) {
    }
    return index - base_;
}

void CollectedTexts::seek(std::size_t index) const {
    // The cursor only moves forward, so going back starts again from the first sheet.
    if (index < cursorIndex_) cursorSheet_ = cursorPlace_ = cursorIndex_ = 0;
    // Whole sheets are passed by their first cells' indices, the cells of the last by its bits.
    while (cursorSheet_ + 1 < walked_.size() && walked_[cursorSheet_ + 1].first <= index) {
        ++cursorSheet_;
        cursorPlace_ = 0;
        cursorIndex_ = walked_[cursorSheet_].first;
    }
    // Each step lands on the next taken cell and passes it, so the cursor ends on the place of the
    // cell `index`.
    while (cursorIndex_ < index && onTaken()) {
        ++cursorPlace_;
        ++cursorIndex_;
    }
}

bool CollectedTexts::onTaken() const {
    while (cursorSheet_ < walked_.size()) {
        const Walked& sheet = walked_[cursorSheet_];
        while (cursorPlace_ < sheet.cells.size()) {
            const std::size_t bit = sheet.firstBit + cursorPlace_;
            // The bits from the cursor's place on, so countr_zero gives the distance to the next
            // taken cell.
            const std::uint64_t ahead = taken_[bit / 64] >> (bit % 64);
            if (ahead != 0) {
                cursorPlace_ += static_cast<std::size_t>(std::countr_zero(ahead));
                return true;
            }
            // No taken cell left in this word: on to the next word's first bit. A sheet's bits
            // start at a word and its bits past the last cell are clear, so this leaves the sheet
            // once its cells are passed.
            cursorPlace_ += 64 - bit % 64;
        }
        ++cursorSheet_;
        cursorPlace_ = 0;
    }
    return false;
}

bool CollectedTexts::appendAtCursor() const {
    if (!onTaken()) return false;
    const Walked& sheet = walked_[cursorSheet_];
    const host::StoredCell cell = sheet.cells.at(cursorPlace_);
    // Each cell's text is formatted into the same room_.
    add(cell, cell.text(room_), sheet.sheet);
    ++cursorPlace_;
    ++cursorIndex_;
    return true;
}

}  // namespace cellgrain
