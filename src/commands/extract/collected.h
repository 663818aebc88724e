#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

#include "commands/lists/row_list.h"
#include "host/model/host.h"

namespace cellgrain {

class CommandRun;
struct SearchScope;

// One cell a walk collected: its value (for the walks over displayed texts, the text it shows, as
// a text value) and where it stands.
struct CollectedCell {
    host::Value value;
    QString sheet;
    std::uint32_t row = 0, column = 0;

    ResultOrigin origin(const QString& file) const;
};

// The cells a walk collected, kept compactly: the place of each among its worksheet's stored
// cells, 4 bytes a cell where a cell of a walk's own list takes 80; and for the used-range walk,
// which takes nearly every stored cell, only the places it passed over, so that the cells of a
// sheet of twenty million cost next to nothing beside the sheet. Each is read again from the
// workbook when asked for, which gives the very value the walk saw, so the workbook must stay
// open while the list is used. Asking in order, as the commands' loops do, costs no search.
class CollectedCells {
public:
    using size_type = std::size_t;

    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();
    CollectedCell operator[](size_type index) const;

    // A collected cell where it stands, without a copy of its value or its sheet's name: for
    // loops over many cells. Valid until the list changes.
    struct Place {
        host::StoredCell cell;
        const QString& sheet;
    };
    Place place(size_type index) const {
        // The cell after the last one asked for, or another further on in the same sheet.
        if (atValid_ && index >= sheetBegin_ && index < sheetEnd_) {
            const std::uint32_t place = placeInSheet(index);
            if (place >= atPlace_) {
                at_ += place - atPlace_;
                atPlace_ = place;
                return {*at_, sheets_[sheet_].name};
            }
        }
        return search(index);
    }

private:
    friend CollectedCells usedRangeWalk(const host::Workbook& workbook, CommandRun* run);
    template <typename Test>
    friend CollectedCells findWalkWith(const host::Workbook& workbook, CommandRun& run,
                                       std::size_t limit, Test& test);
    // place() for a cell of another sheet, or one before the last asked for.
    Place search(size_type index) const;
    // The place among its sheet's stored cells of the list's cell `index`, of the sheet the last
    // cell asked for stands in.
    std::uint32_t placeInSheet(size_type index) const {
        if (!passedOver_) return cells_[index];
        // Every stored cell from the sheet's first on, but those passed over: the cell's place is
        // its offset in the sheet's list and the count of those passed over before it.
        const auto offset = static_cast<std::uint32_t>(index - sheetBegin_);
        if (offset < atOffset_) skipsBefore_ = 0;
        const Sheet& sheet = sheets_[sheet_];
        while (sheet.firstSkipped + skipsBefore_ < sheet.endSkipped &&
               cells_[sheet.firstSkipped + skipsBefore_] <= offset + skipsBefore_) {
            ++skipsBefore_;
        }
        atOffset_ = offset;
        return offset + static_cast<std::uint32_t>(skipsBefore_);
    }
    // Makes the sheet whose list spans `index` the one cells are looked for in.
    void enterSheetOf(size_type index) const;

    struct Sheet {
        QString name;
        host::StoredCells cells;
        size_type first;  // the list's index of the sheet's first collected cell
        // With passedOver_: the stored cells the walk passed over, cells_[firstSkipped] up to
        // cells_[endSkipped].
        size_type firstSkipped = 0, endSkipped = 0;
    };
    std::vector<Sheet> sheets_;  // only those with a collected cell
    // The place among its sheet's stored cells of each cell; with passedOver_, the places of the
    // stored cells passed over instead, each sheet's in rising order.
    std::vector<std::uint32_t> cells_;
    bool passedOver_ = false;
    size_type size_ = 0;
    // Where the last cell asked for was found, so that the next one in order is found from there:
    // its sheet, the list's indices that sheet spans, and the place among its stored cells; with
    // passedOver_, its offset in the sheet's list and how many cells passed over lie before it.
    mutable std::size_t sheet_ = 0;
    mutable size_type sheetBegin_ = 0, sheetEnd_ = 0;
    mutable host::StoredCells::Iterator at_;
    mutable std::uint32_t atPlace_ = 0;
    mutable bool atValid_ = false;
    mutable std::uint32_t atOffset_ = 0;
    mutable size_type skipsBefore_ = 0;
};

// The cells of the without-text walk: for each, the text it shows and where it stands. The texts
// lie one after another in one block, so that a million of them cost two allocations that grow
// as the walk goes, not one or more a cell, and free at once.
class CollectedTexts {
public:
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    void clear();

    QStringView text(std::size_t index) const {
        const std::size_t from = cells_[index].from;
        const std::size_t to = index + 1 < cells_.size() ? cells_[index + 1].from : texts_.size();
        return QStringView(texts_.data() + from, static_cast<qsizetype>(to - from));
    }
    const QString& sheet(std::size_t index) const { return sheets_[cells_[index].sheet]; }
    std::uint32_t row(std::size_t index) const { return cells_[index].row; }
    std::uint32_t column(std::size_t index) const { return cells_[index].column; }
    // The text's hash for the results list's exact-text test (TextIndex::hashOf), worked out
    // as the walk collected it.
    std::uint32_t hash(std::size_t index) const { return cells_[index].hash; }
    // What the collected texts take in memory, roughly.
    std::size_t footprint() const {
        std::size_t bytes = sizeof(*this) + 2 * static_cast<std::size_t>(texts_.capacity()) +
                            cells_.capacity() * sizeof(Entry);
        for (const QString& sheet : sheets_) bytes += sizeof(QString) + 2 * sheet.size();
        return bytes;
    }

private:
    template <typename Test, typename Pace>
    friend CollectedTexts withoutTextWalkWith(const host::Workbook& workbook, const Pace& pace,
                                              std::size_t limit, Test& holds);
    // 16 bytes a cell: a walk of a sheet of twenty million collects nearly every cell.
    struct Entry {
        std::uint32_t from;  // where its text begins in texts_; it ends where the next one begins
        std::uint32_t row;
        std::uint16_t column;
        std::uint16_t sheet;  // index into sheets_
        std::uint32_t hash;
    };
    static_assert(sizeof(Entry) == 16);
    static_assert(host::kMaxCols <= 0x10000 && host::kMaxSheets <= 0x10000,
                  "a cell's column and sheet must fit its entry");
    // The most text the collected texts hold, in UTF-16 units: what an entry can point into.
    static constexpr std::size_t kMaxTexts = 0xFFFFFFFFu;
    std::vector<char16_t> texts_;  // appended to many times, which a plain vector does fastest
    std::vector<Entry> cells_;
    std::vector<QString> sheets_;
};

// Makes `origin` the cell at `row`, `column` of the sheet `sheet` of the workbook `file`. The
// texts are taken as shared copies only when `origin` doesn't share them already, so that a loop
// over the cells of one sheet costs no text copy a cell.
inline void placeOrigin(ResultOrigin& origin, const QString& file, const QString& sheet,
                        std::uint32_t row, std::uint32_t column) {
    if (!origin.file.isSharedWith(file)) origin.file = file;
    if (!origin.sheet.isSharedWith(sheet)) origin.sheet = sheet;
    origin.row = row;
    origin.column = column;
}

}  // namespace cellgrain
