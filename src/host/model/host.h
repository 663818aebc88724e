#pragma once

// The workbook host's object model, shaped like the classic spreadsheet host's automation model
// (Application, Workbooks, Worksheets, Sheets, UsedRange, Cells, Range, Value, Text, Find,
// FindNext, Address, Name, DisplayAlerts, Quit) over the built-in reader. Operations that the
// classic host refuses throw HostError with a description a person can act on.

#include <QHash>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/core/host_error.h"
#include "host/core/workbook_data.h"
#include "host/model/value.h"

namespace cellgrain::host {

namespace numfmt {
class NumberFormat;
}

class Workbook;

// One cell position of a sheet; cheap to copy. Reading an empty position gives the empty value.
class Cell {
public:
    Cell(const Workbook* book, int sheet, std::uint32_t row, std::uint32_t col)
        : book_(book), sheet_(sheet), row_(row), col_(col) {}

    std::uint32_t row() const { return row_; }  // 0-based
    std::uint32_t column() const { return col_; }
    Value value() const;
    // The text the sheet shows, formatted with the cell's number format.
    QString text() const;
    // The absolute address, "$C$2".
    QString address() const;

private:
    const Workbook* book_;
    int sheet_;
    std::uint32_t row_, col_;
};

// A rectangle of cells on one sheet, corners inclusive, 0-based.
class Range {
public:
    Range(const Workbook* book, int sheet, std::uint32_t top, std::uint32_t left,
          std::uint32_t bottom, std::uint32_t right)
        : book_(book), sheet_(sheet), top_(top), left_(left), bottom_(bottom), right_(right) {}

    bool isSingleCell() const { return top_ == bottom_ && left_ == right_; }
    // A one-cell range's value; a range of several cells has no single value and throws.
    Value value() const;
    QString address() const;
    // Every stored cell in the range, row by row, each row left to right.
    void forEachStoredCell(const std::function<void(const Cell&)>& visit) const;
    // Every position in the range, stored or not, in the same order.

    std::uint32_t top() const { return top_; }
    std::uint32_t left() const { return left_; }
    std::uint32_t bottom() const { return bottom_; }
    std::uint32_t right() const { return right_; }

private:
    const Workbook* book_;
    int sheet_;
    std::uint32_t top_, left_, bottom_, right_;
};

// One stored cell met on a walk of a worksheet: where it is, its value, and the text it shows.
// The text is formatted only when asked, as most walks need only values. Cheap to copy; valid
// while its workbook is open.
class StoredCell {
public:
    std::uint32_t row() const { return record().row; }  // 0-based
    std::uint32_t column() const { return record().col; }
    // The absolute address, "$C$2".
    QString address() const;
    Value value() const;
    // The text of a cell that holds one (value() as a text value) where the workbook keeps it,
    // without a copy; nothing for every other cell. Valid while the workbook is open.
    std::optional<QStringView> storedText() const;
    // Whether value() is the empty text, which only a cell holding a text can be.
    bool isEmptyText() const;
    // value().toText(into), without making the value first; a stored text is shared into `into`.
    void valueText(QString& into) const;
    // The text the sheet shows, formatted with the cell's number format at each call.
    QString text() const;
    // The same without a text of its own: a text the workbook keeps as shown is viewed where it
    // stands, any other formatted into `room`, whose room is reused. For walks that look at the
    // shown text of many cells; the view is valid until `room` changes.
    QStringView text(QString& room) const;

private:
    friend class StoredCells;
    StoredCell(const Workbook* book, const SheetData* sheet, std::size_t index,
               const CellRecord& record)
        : book_(book), sheet_(sheet), index_(index), record_(record) {}
    const CellRecord& record() const { return record_; }

    const Workbook* book_;
    const SheetData* sheet_;
    std::size_t index_;  // among the sheet's stored cells
    CellRecord record_;  // a copy: a packed sheet's cells are unpacked as they are walked
};

// The stored cells of a worksheet, row by row, each row left to right; positions never written
// are not visited. A view: valid while its workbook is open. The cells of a big sheet are kept
// packed (see PackedCells): they are unpacked as they are walked, so a walk in order costs no
// search, and a cell far from where a walk stands costs the unpacking of up to a chunk.
//   for (const StoredCell& c : sheet.storedCells()) use(c.row(), c.column(), c.value());
class StoredCells {
public:
    class Iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using value_type = StoredCell;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        StoredCell operator*() const {
            return {book_, sheet_, index_, packed_ ? cursor_.cell() : sheet_->cells[index_]};
        }
        Iterator& operator++() {
            ++index_;
            if (packed_) cursor_.next();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        Iterator& operator+=(std::size_t n) {
            index_ += n;
            if (packed_) cursor_.seek(index_);
            return *this;
        }
        Iterator operator+(std::size_t n) const {
            Iterator moved = *this;
            return moved += n;
        }
        // Iterators of one view compare by position.
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class StoredCells;
        Iterator(const Workbook* book, const SheetData* sheet, std::size_t index)
            : book_(book), sheet_(sheet), index_(index), packed_(!sheet->packed.empty()) {
            if (packed_) cursor_ = sheet->packed.at(index);
        }

        const Workbook* book_ = nullptr;
        const SheetData* sheet_ = nullptr;
        std::size_t index_ = 0;
        bool packed_ = false;
        PackedCells::Cursor cursor_;  // at index_, for a packed sheet
    };

    Iterator begin() const { return {book_, sheet_, 0}; }
    Iterator end() const { return {book_, sheet_, size()}; }
    std::size_t size() const { return sheet_->cellCount(); }
    bool empty() const { return size() == 0; }
    // The cell `index` (before size()). Of a packed sheet, found from the last one asked for
    // when it lies on from it in its chunk: asking in order costs no search.
    StoredCell at(std::size_t index) const {
        if (sheet_->packed.empty()) return {book_, sheet_, index, sheet_->cells[index]};
        if (!memoSet_) {
            memo_ = sheet_->packed.at(index);
            memoSet_ = true;
        } else {
            memo_.seek(index);
        }
        return {book_, sheet_, index, memo_.cell()};
    }

private:
    friend class Worksheet;
    StoredCells(const Workbook* book, const SheetData* sheet) : book_(book), sheet_(sheet) {}

    const Workbook* book_;
    const SheetData* sheet_;
    mutable PackedCells::Cursor memo_;  // where at() stood last, for a packed sheet
    mutable bool memoSet_ = false;
};

// The wildcard match of the classic host's Find: "*" any run, "?" one character, "~" takes the
// next character literally. Letter case is ignored; `pattern` and `text` come case-folded.
bool findWildcardMatch(QStringView pattern, QStringView text);

// One sheet of an open workbook (a worksheet, or a chart or macro sheet, which has no cells).
class Worksheet {
public:
    Worksheet(const Workbook* book, int sheet) : book_(book), sheet_(sheet) {}

    QString name() const;
    bool isWorksheet() const;
    // Spans the stored cells; empty sheets give the single cell A1.
    // `Range`(address): "C2", "$C$2", "c2", "A1:B4"; two corners span their rectangle.
    Range range(const QString& address) const;
    // `Range`(corner1, corner2).
    Range range(const QString& corner1, const QString& corner2) const;
    Cell cell(std::uint32_t row, std::uint32_t col) const { return {book_, sheet_, row, col}; }

    // `Cells.Find`(What, LookIn values, LookAt part): the first cell whose displayed text contains
    // `what` (letter case ignored; "*", "?" and "~" as wildcards), searching by rows from the
    // cell after A1 and wrapping, so a match in A1 comes last.
    std::optional<Cell> find(const QString& what) const;
    // `Cells.FindNext`(after): the next match after `after`, wrapping round the sheet.
    std::optional<Cell> findNext(const QString& what, const Cell& after) const;

    // Every stored cell, row by row; see StoredCells.
    StoredCells storedCells() const;

private:
    const Workbook* book_;
    int sheet_;
};

// An open workbook. It holds everything read from the file; the file itself is closed.
class Workbook {
public:
    explicit Workbook(QString path, WorkbookData data);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const QString& path() const { return path_; }
    // Hands back what was read, for a workbook opened only to be looked at before its data goes
    // on to be opened again; the workbook is empty after.
    WorkbookData takeData() && { return std::move(data_); }
    // Reads every sheet still left for later (SheetWanted::onDemand), in workbook order: a run
    // that looked at fewer sheets than it could have stopped early; one that did not reads the
    // rest, so that it fails where the reading of the whole workbook would have.
    void readEverySheet() const { readSheetsUpTo(data_.sheets.size()); }
    // `Worksheets`: the sheets with cells, in workbook order, hidden ones included.
    int worksheetCount() const { return static_cast<int>(worksheets_.size()); }
    Worksheet worksheet(int index) const;  // 1-based, throws when out of range
    // `Sheets`(name): any sheet by name, letter case ignored (see sameSheetName); throws when
    // there is none.
    Worksheet sheet(const QString& name) const;

    // `Date1904`: whether the workbook counts its date serials from 1904 rather than 1900.
    bool date1904() const { return data_.date1904; }
    const numfmt::NumberFormat& format(std::uint32_t style) const;
    // Whether the numbers of cell format `style` are dates: its format shows a date or a time.
    bool isDateStyle(std::uint32_t style) const {
        if (style >= dateStyles_.size()) style = 0;
        const std::int8_t known = dateStyles_[style];
        return known >= 0 ? known != 0 : learnDateStyle(style);
    }

private:
    // What was read is the host's own: its cells, sheets and strings are reached through the
    // classes below, which read them in place.
    friend class Cell;
    friend class Range;
    friend class StoredCell;
    friend class Worksheet;
    const WorkbookData& data() const { return data_; }
    const SheetData& sheetData(int sheet) const {
        return data_.sheets[static_cast<std::size_t>(sheet)];
    }
    // The sheet whose cells are to be looked at. A sheet left for later is read now, after
    // every sheet before it left for later too, so that a reading fails where and as the reading
    // of the whole workbook would have (see readSheetsUpTo). A sheet whose cells were not read
    // (the workbook was opened for other sheets) has none to give: asking is a fault of the
    // caller, thrown as std::logic_error, never answered as an empty sheet.
    const SheetData& sheetCells(int sheet) const {
        const SheetData& data = sheetData(sheet);
        if (!data.cellsRead) {
            if (!data.readLater) cellsNotRead(data);
            readSheetsUpTo(static_cast<std::size_t>(sheet) + 1);
        }
        return data;
    }
    [[noreturn]] static void cellsNotRead(const SheetData& sheet);
    // Reads the sheets left for later among the first `count`, in workbook order.
    void readSheetsUpTo(std::size_t count) const;
    // What every way of reading a stored cell gives: its value, and the text it shows.
    Value valueOf(const CellRecord& rec) const;
    // The text of the cell `rec`, the sheet's stored cell `index`.
    QString textOf(const SheetData& sheet, std::size_t index, const CellRecord& rec) const;
    QStringView textOf(const SheetData& sheet, std::size_t index, const CellRecord& rec,
                       QString& room) const;

    QString path_;
    // What was read; its sheets left for later are read into it when first looked at, the only
    // change it sees while open. Positions stay where they are, and the string pool only grows:
    // a view of one of its texts (storedText) stays valid.
    mutable WorkbookData data_;
    std::vector<int> worksheets_;  // indices into data_.sheets
    // The compiled format of each cell format, once asked. Each distinct code is compiled once,
    // however many cell formats share it: cell formats that only differ in font or border are
    // many, and compiling per cell format would cost their count times the code's length.
    mutable std::vector<std::shared_ptr<const numfmt::NumberFormat>> formats_;
    mutable QHash<QString, std::shared_ptr<const numfmt::NumberFormat>> compiledCodes_;
    // For each cell format, whether its numbers are dates, once asked: 1 or 0, -1 before.
    bool learnDateStyle(std::uint32_t style) const;
    mutable std::vector<std::int8_t> dateStyles_;
};

inline std::optional<QStringView> StoredCell::storedText() const {
    const CellRecord& rec = record();
    if (rec.type != CellRecord::String) return std::nullopt;
    return book_->data().strings[rec.string];
}

inline bool StoredCell::isEmptyText() const {
    const CellRecord& rec = record();
    return rec.type == CellRecord::String && book_->data().strings.length(rec.string) == 0;
}

// The failure of a sheet's reading left for later: the failure the workbook's reading would have
// met, in the workbook's file, thrown where its cells were first asked for. A reader that opened
// the workbook can take it for the failure of the opening (see readEverySheet).
class LateSheetFailure : public std::exception {
public:
    explicit LateSheetFailure(std::exception_ptr failure) : failure_(std::move(failure)) {}
    const char* what() const noexcept override { return "a sheet read late failed"; }
    // Throws the failure of the reading itself.
    [[noreturn]] void rethrow() const { std::rethrow_exception(failure_); }
    const std::exception_ptr& failure() const { return failure_; }

private:
    std::exception_ptr failure_;
};

// Whether two sheet names name one sheet, as `Sheets`(name) compares them: letter case ignored.
bool sameSheetName(const QString& a, const QString& b);

// A host application object: its own set of open workbooks.
class Application {
public:
    Application() = default;
    virtual ~Application() = default;

    // `Workbooks.Open`: reads the file read-only; it becomes the last member of the workbooks.
    // Templates open like any workbook: the host never writes, so there is nothing to edit.
    void open(const QString& path);
    // How open() reads a file: readWorkbookFile unless replaced, so that a caller that read the
    // file ahead of time (on another thread) can hand over the workbook, or the failure it met.
    using Reader = std::function<WorkbookData(const QString& path)>;
    void setReader(Reader reader) { reader_ = std::move(reader); }
    int workbookCount() const { return static_cast<int>(workbooks_.size()); }
    Workbook& workbook(int index);  // 1-based, throws when out of range
    // Releases every workbook. Nothing is ever saved.
    void quit();

private:
    std::vector<std::unique_ptr<Workbook>> workbooks_;
    Reader reader_;
};

// Creates host application objects and answers the running-instance check. Tests replace it.
class HostFactory {
public:
    // Sets the program's allocator up for reading workbook after workbook (once, however many
    // factories there are): see keepFreedMemoryForReuse in host.cpp.
    HostFactory();
    virtual ~HostFactory() = default;
    // A new, separate application object; throws HostError when the host can't be created.
    virtual std::unique_ptr<Application> createApplication();
    // The default value of an already running host instance, or nothing when none runs.
    // The built-in host always answers nothing: it runs inside this program, so no other
    // instance can be running beside it. The commands still ask, because a host that does answer
    // (as tests stand one in) makes them ask the person whether to go on.
    virtual std::optional<QString> runningInstanceName();
};

// The rectangle an address names as Worksheet::range reads it ("C2", "$C$2", "A1:B4"); nothing
// when it names none.
std::optional<CellArea> addressArea(const QString& address);

// Column letters of a 0-based column index ("A", "Z", "AA").
QString columnName(std::uint32_t col);
// The same appended to `to`, without a text of its own: for a loop over many cells.
void appendColumnName(QString& to, std::uint32_t col);

}  // namespace cellgrain::host
