#pragma once

#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/core/caps.h"
#include "host/core/cell.h"
#include "host/core/packed_cells.h"
#include "host/core/string_pool.h"

namespace cellgrain::host {

constexpr std::uint32_t kNoShownText = 0xFFFFFFFFu;

static_assert(kMaxCellFormats <= (1u << 24), "a cell format's index must fit a cell's record");

enum class SheetKind { Worksheet, Chart, Macro, Dialog };

// A rectangle of a sheet's cells, corners included, 0-based.
struct CellArea {
    std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
    bool holds(std::uint32_t row, std::uint32_t col) const {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
};

// The cells of each sheet a command looks at, when it looks at a few places only (the addresses
// of `location`, the rectangle of `block`). A reading keeps only these; it reads and checks the
// other cells as ever, counts them against the workbook's cap, and drops them, so that their
// memory is never held. A sheet read so answers for the cells kept alone.
class CellsWanted {
public:
    // More areas than this would cost every cell a long test: every cell is kept.
    static constexpr std::size_t kMostAreas = 64;
    // Nothing (every cell kept) for no areas, or for more than kMostAreas.
    static std::shared_ptr<const CellsWanted> of(std::vector<CellArea> areas) {
        if (areas.empty() || areas.size() > kMostAreas) return nullptr;
        return std::shared_ptr<const CellsWanted>(new CellsWanted(std::move(areas)));
    }
    bool operator()(std::uint32_t row, std::uint32_t col) const {
        if (!bounds_.holds(row, col)) return false;
        for (const CellArea& area : areas_) {
            if (area.holds(row, col)) return true;
        }
        return false;
    }

private:
    explicit CellsWanted(std::vector<CellArea> areas) : areas_(std::move(areas)) {
        bounds_ = areas_.front();
        for (const CellArea& area : areas_) {
            bounds_.top = std::min(bounds_.top, area.top);
            bounds_.left = std::min(bounds_.left, area.left);
            bounds_.bottom = std::max(bounds_.bottom, area.bottom);
            bounds_.right = std::max(bounds_.right, area.right);
        }
    }
    std::vector<CellArea> areas_;
    CellArea bounds_;
};

// Which sheets a reading parses the cells of, asked with each sheet's name as the workbook
// stores it; empty: every sheet. A sheet not wanted keeps its name, kind and place in the
// workbook, and its part (or stream, or table) is passed over unread.
//
// With `onDemand`, a reading that can leaves the cells of the sheets wanted unread too, keeping
// the workbook's package in memory, and each such sheet is read the first time its cells are
// asked for (see SheetData::readLater): a run that stops looking in a workbook early reads only
// the sheets it looked at. xlsx and xlsb packages read from a file do, and Excel 97 to 2003
// workbooks (keeping a copy of their workbook stream); every other reading reads the sheets
// wanted at once.
class SheetWanted {
public:
    SheetWanted() = default;
    // Any test of a sheet's name stands for the choice it makes.
    template <typename Test,
              typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<Test>, SheetWanted> &&
                                          std::is_invocable_r_v<bool, Test&, const QString&>>>
    SheetWanted(Test test) : test_(std::move(test)) {}

    // Whether only some sheets are wanted.
    explicit operator bool() const { return static_cast<bool>(test_); }
    bool operator()(const QString& name) const { return test_(name); }

    bool onDemand = false;
    // The cells kept of each sheet read; nothing: every cell.
    std::shared_ptr<const CellsWanted> cells;

private:
    std::function<bool(const QString& name)> test_;
};

inline bool wanted(const SheetWanted& which, const QString& name) { return !which || which(name); }

struct WorkbookData;
struct SheetData;
// Reads the cells of a sheet left for later into it, adding to `book`'s strings as the reading
// at once would have; throws as that reading would have.
using SheetReader = std::function<void(WorkbookData& book, SheetData& sheet)>;

struct SheetData {
    QString name;
    SheetKind kind = SheetKind::Worksheet;
    bool hidden = false;
    // False for a sheet the reading was asked to pass over: it has no cells because none were
    // read, and the object model refuses to walk or look into it.
    bool cellsRead = true;
    // For a sheet wanted but left for later (SheetWanted::onDemand): what reads its cells, once.
    // Such a sheet's cellsRead is false until then.
    SheetReader readLater;
    // The cells its reading keeps (see CellsWanted); nothing: every cell.
    std::shared_ptr<const CellsWanted> cellsKept;
    bool keeps(std::uint32_t row, std::uint32_t col) const {
        return !cellsKept || (*cellsKept)(row, col);
    }
    // Row-major, at most one record per position: the cells of a sheet read whole, or, while a
    // reading adds cells (addCell), those not yet packed.
    std::vector<CellRecord> cells;
    // The cells of a big sheet: a reading through addCell packs them as it goes. Once the
    // reading ends (finishCells), either these hold every cell and `cells` none, or these none.
    PackedCells packed;
    // How many cells a reading adds before it packs them: a sheet of fewer stays as records.
    static constexpr std::size_t kPackBatch = std::size_t(1) << 19;
    // False once a reading met cells out of order: they are then kept as records and sorted.
    bool packs = true;

    std::size_t cellCount() const { return packed.size() + cells.size(); }
    // Adds the cell a reading read next; inline, as the readers' loops add every cell here.
    [[gnu::always_inline]] void addCell(const CellRecord& cell) {
        cells.push_back(cell);
        if (cells.size() >= kPackBatch && packs) [[unlikely]]
            packCells();
    }
    // Ends a reading that added its cells through addCell: packs the rest of a big sheet, or
    // puts the records in order (normalizeCells).
    void finishCells();
    // Keeps the first `count` cells only, as a reading undone leaves them.
    void truncateCells(std::size_t count);
    // Formats that store the text a cell displays (OpenDocument) give it here: either empty, or
    // one string-pool index per cell in `cells`, kNoShownText where the file stores none.
    std::vector<std::uint32_t> shownTexts;

private:
    // Packs the cells added so far; when they are not in order, unpacks every cell instead and
    // packs no more.
    void packCells();
    // Every cell as records, in `cells`.
    void unpackCells();
};

// Everything a reader extracts from one workbook file, whatever its format. The object model
// (Application, Workbook, Worksheet, Range) sits on top of this and knows no format.
struct WorkbookData {
    std::vector<SheetData> sheets;     // workbook order, every kind
    StringPool strings;                // string pool shared by all sheets
    std::vector<QString> formatCodes;  // number-format code of each cell format (style index)
    bool date1904 = false;
    // The format stores no sheet names (an Excel 2, 3 or 4 worksheet file): its one sheet takes
    // the file's name when the file is opened by path, as the classic host names it.
    bool sheetNamedAfterFile = false;
    // The memory budget the pool's text counts against while the workbook is read: its
    // container's, for a workbook read from a zip package; one without a limit, which only
    // counts, for an Excel 97 to 2003 or an earlier workbook.
    std::shared_ptr<MemoryBudget> budget;
    // The bytes of the package kept in memory for the sheets left for later; 0 when none is.
    std::uint64_t heldForLater = 0;

    // Appends a string to the pool and returns its index. Every reader adds its strings here, so
    // the pool's cap and the budget are held to in this one place.
    std::uint32_t addString(QStringView s) {
        charge(std::uint64_t(s.size()));
        return strings.add(s);
    }
    // The same for UTF-8 text, decoded as QString::fromUtf8 decodes it.
    std::uint32_t addUtf8String(std::string_view utf8) {
        // Decoding never gives more UTF-16 than the bytes it reads.
        const std::size_t before = strings.size();
        const std::uint32_t index = strings.addUtf8(utf8);
        try {
            charge(strings.length(index));
        } catch (...) {
            strings.truncate(before);
            throw;
        }
        return index;
    }

    // Refuses a text being gathered for the pool once it has grown to `bytes` of UTF-8 that the
    // budget could not hold together with the string it becomes.
    void checkTextRoom(std::uint64_t bytes) const {
        if (budget) budget->checkRoom(kStringOverhead + 3 * bytes);
    }

    // Counts `count` more cells of the sheets against the budget, when there is one.
    void chargeCells(std::uint64_t count) {
        if (budget) budget->charge(count * sizeof(CellRecord));
    }

    // Counts `count` more cells that the format's reader holds to no limit, so that a gauge
    // watching the budget learns of them all the same.
    void noteCells(std::uint64_t count) {
        if (budget) budget->note(count * sizeof(CellRecord));
    }

    // Takes back what a reading undone added: the strings past the first `count` and `cells`
    // cells, whose memory the budget has back.
    void undoAdded(std::size_t count, std::uint64_t cells) {
        if (budget) {
            std::uint64_t bytes = cells * sizeof(CellRecord);
            for (std::size_t i = count; i < strings.size(); ++i) {
                bytes += kStringOverhead + 2 * std::uint64_t(strings.length(i));
            }
            budget->release(bytes);
        }
        strings.truncate(count);
    }

private:
    void charge(std::uint64_t length) {
        checkCap(WorkbookCap::Strings, strings.size() + 1);
        if (budget) budget->charge(kStringOverhead + 2 * length);
    }
};

// Puts a sheet's cells in row-major order and keeps the last record of any repeated position,
// so that every walk and lookup can rely on sorted, unique cells.
void normalizeCells(std::vector<CellRecord>& cells);

}  // namespace cellgrain::host
