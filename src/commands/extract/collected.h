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
    template <typename Last>
    friend CollectedCells usedRangeWalkUntil(const host::Workbook& workbook, CommandRun* run,
                                             const Last& last);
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
//
// A workbook of many cells keeps only which of its stored cells the walk took, a bit a cell: the
// texts are made again from the cells as the list is read, a window of them at a time, so that a
// sheet of twenty million costs a few megabytes beside the sheet, not its texts twice over. The
// workbook must then stay open while the list is used. Asking in order, or a few cells ahead of
// the last one asked for, costs no search; a view of a text is valid until a cell outside the
// window is asked for.
class CollectedTexts {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();

    QStringView text(std::size_t index) const {
        const std::size_t at = inWindow(index);
        const std::size_t from = cells_[at].from;
        const std::size_t to = at + 1 < cells_.size() ? cells_[at + 1].from : texts_.size();
        return QStringView(texts_.data() + from, static_cast<qsizetype>(to - from));
    }
    const QString& sheet(std::size_t index) const { return sheets_[cells_[inWindow(index)].sheet]; }
    std::uint32_t row(std::size_t index) const { return cells_[inWindow(index)].row; }
    std::uint32_t column(std::size_t index) const { return cells_[inWindow(index)].column; }
    // The text's hash for the results list's exact-text test (TextIndex::hashOf), worked out
    // as the walk collected it.
    std::uint32_t hash(std::size_t index) const { return cells_[inWindow(index)].hash; }
    // Whether the texts are made again from the workbook's cells as they are asked for.
    bool madeAgain() const { return !walked_.empty(); }
    // Makes the texts again from the cells of `workbook`: the workbook the walk walked opened
    // anew from the same reading. A walk made ahead, on the thread that read the workbook,
    // walked a workbook of its own that is gone once its reading is handed over.
    void rebind(const host::Workbook& workbook);
    // What the collected texts take in memory, roughly.
    std::size_t footprint() const {
        std::size_t bytes = sizeof(*this) + 2 * static_cast<std::size_t>(texts_.capacity()) +
                            cells_.capacity() * sizeof(Entry) + 8 * taken_.capacity() +
                            walked_.capacity() * sizeof(Walked);
        for (const QString& sheet : sheets_) bytes += sizeof(QString) + 2 * sheet.size();
        return bytes;
    }

    // How many cells a window made again holds, and how many before the cell asked for it keeps
    // when it moves on, so that the cells a loop looks ahead at don't drop the one it stands on.
    static constexpr std::size_t kWindow = 4096;
    static constexpr std::size_t kKeepBehind = 64;

private:
    template <typename Test, typename Pace>
    friend CollectedTexts withoutTextWalkWith(const host::Workbook& workbook, const Pace& pace,
                                              std::size_t limit, Test& holds, std::size_t mostHeld);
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

    // A sheet with a cell taken, when the texts are made again: its cells, its name's index, the
    // list's index of its first taken cell, and where its bits begin in taken_ (at a word's
    // start, so that the bits past its last cell are clear).
    struct Walked {
        host::StoredCells cells;
        std::uint16_t sheet;
        std::size_t first;
        std::size_t firstBit;
    };

    // Appends `cell`, showing `text`, of the sheet `sheet` to the texts held: the walk's, or the
    // window's.
    void add(const host::StoredCell& cell, QStringView text, std::uint16_t sheet) const;
    // The place in the window of the cell `index`, made there when it isn't.
    std::size_t inWindow(std::size_t index) const {
        const std::size_t at = index - base_;
        if (at < cells_.size()) [[likely]]
            return at;
        return fill(index);
    }
    // Makes the window hold `index`, keeping up to kKeepBehind cells before it, and answers its
    // place there.
    std::size_t fill(std::size_t index) const;
    // Puts the cursor on the list's cell `index`, the next taken cell at or after it.
    void seek(std::size_t index) const;
    // Moves the cursor onto the next taken cell at or after it: false past the last one.
    bool onTaken() const;
    // Appends the next taken cell to the window and moves the cursor past it: false past the
    // last one.
    bool appendAtCursor() const;

    // The window: the entries and texts of the list's cells base_ to base_ + cells_.size(), or,
    // when nothing is made again, every collected cell.
    mutable std::vector<char16_t> texts_;  // appended to many times, which a plain vector does
    mutable std::vector<Entry> cells_;     // fastest
    mutable std::size_t base_ = 0;
    std::vector<QString> sheets_;
    std::size_t size_ = 0;
    // With the texts made again: the sheets with a taken cell, a bit a stored cell of theirs set
    // when taken, and the cursor of the next cell to make: its sheet in walked_, its place among
    // that sheet's stored cells, and its index in the list.
    std::vector<Walked> walked_;
    std::vector<std::uint64_t> taken_;
    mutable std::size_t cursorSheet_ = 0, cursorPlace_ = 0, cursorIndex_ = 0;
    mutable QString room_;  // the texts formatted in turn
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
