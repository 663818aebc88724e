#include "host/model/host.h"

#include <malloc.h>

#include <algorithm>
#include <stdexcept>

#include "host/numfmt/date_text.h"
#include "host/numfmt/number_format.h"
#include "host/numfmt/number_text.h"
#include "host/open/workbook_file.h"

namespace cellgrain::host {

namespace {

QString absoluteAddress(std::uint32_t row, std::uint32_t col) {
    return '$' + columnName(col) + '$' + QString::number(row + 1);
}

// The index of the sheet's first stored cell at or after (row, col) in row-major order.
std::size_t firstCellFrom(const SheetData& sheet, std::uint32_t row, std::uint32_t col) {
    if (!sheet.packed.empty()) return sheet.packed.lowerBound(row, col);
    const auto it =
        std::lower_bound(sheet.cells.begin(), sheet.cells.end(), std::pair(row, col),
                         [](const CellRecord& c, const std::pair<std::uint32_t, std::uint32_t>& p) {
                             return c.row != p.first ? c.row < p.first : c.col < p.second;
                         });
    return static_cast<std::size_t>(it - sheet.cells.begin());
}

// The stored cell at (row, col), and its index among the sheet's stored cells; false when none
// is stored there.
bool findRecord(const SheetData& sheet, std::uint32_t row, std::uint32_t col, CellRecord& rec,
                std::size_t& index) {
    index = firstCellFrom(sheet, row, col);
    if (index >= sheet.cellCount()) return false;
    rec = sheet.packed.empty() ? sheet.cells[index] : sheet.packed.at(index).cell();
    return rec.row == row && rec.col == col;
}

// Parses one A1 reference, with or without "$", letters in any case.
bool parseA1(const QString& text, std::uint32_t& row, std::uint32_t& col) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == '$') ++i;
    std::uint64_t c = 0;
    const qsizetype lettersFrom = i;
    while (i < n && text[i].isLetter() && text[i].unicode() < 128) {
        c = c * 26 + static_cast<std::uint64_t>(text[i].toUpper().unicode() - 'A' + 1);
        if (c > kMaxCols) return false;
        ++i;
    }
    if (i == lettersFrom) return false;
    if (i < n && text[i] == '$') ++i;
    std::uint64_t r = 0;
    const qsizetype digitsFrom = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        r = r * 10 + static_cast<std::uint64_t>(text[i].unicode() - '0');
        if (r > kMaxRows) return false;
        ++i;
    }
    if (i == digitsFrom || i != n || r == 0) return false;
    row = static_cast<std::uint32_t>(r - 1);
    col = static_cast<std::uint32_t>(c - 1);
    return true;
}

HostError badAddress(const QString& address) {
    return {HostError::Kind::BadAddress,
            QString("\"%1\" is not a cell address (write it as C2, $C$2 or A1:B4)").arg(address)};
}

}  // namespace

bool findWildcardMatch(QStringView pattern, QStringView text) {
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar pc = pattern[p];
            if (pc == '*') {
                starP = ++p;
                starT = t;
                continue;
            }
            if (pc == '~' && p + 1 < pattern.size()) {
                if (pattern[p + 1] == text[t]) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (pc == '?' || pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP < 0) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

void appendColumnName(QString& to, std::uint32_t col) {
    char letters[8];  // 16,384 columns need three, any 32-bit index seven
    int n = 0;
    for (std::uint64_t c = std::uint64_t(col) + 1; c > 0; c = (c - 1) / 26) {
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    }
    std::reverse(letters, letters + n);
    to += QLatin1String(letters, n);
}

QString columnName(std::uint32_t col) {
    QString name;
    appendColumnName(name, col);
    return name;
}

// --- Workbook's reading of its cells ---------------------------------------------------------

Value Workbook::valueOf(const CellRecord& rec) const {
    switch (rec.type) {
        case CellRecord::Number:
            if (isDateStyle(rec.style)) return Value::date(rec.number, data_.date1904);
            return Value::number(rec.number);
        case CellRecord::String:
            return Value::text(data_.strings.at(rec.string));
        case CellRecord::Boolean:
            return Value::boolean(rec.boolean);
        case CellRecord::Error:
            return Value::error(static_cast<ErrorCode>(rec.error));
    }
    return {};
}

QString Workbook::textOf(const SheetData& sheet, std::size_t index, const CellRecord& rec) const {
    // A text the workbook keeps as the cell shows it is shared; any other is formatted as the
    // view below formats it, and the room it was formatted into handed over.
    if (!sheet.shownTexts.empty() && sheet.shownTexts[index] != kNoShownText) {
        return data_.strings.at(sheet.shownTexts[index]);
    }
    if (rec.type == CellRecord::String && !format(rec.style).hasTextSection()) {
        return data_.strings.at(rec.string);
    }
    QString room;
    const QStringView text = textOf(sheet, index, rec, room);
    return text.data() == room.constData() ? room : text.toString();
}

QStringView Workbook::textOf(const SheetData& sheet, std::size_t index, const CellRecord& rec,
                             QString& room) const {
    // Formats that store the displayed text (OpenDocument) are shown as stored.
    if (!sheet.shownTexts.empty() && sheet.shownTexts[index] != kNoShownText) {
        return data_.strings[sheet.shownTexts[index]];
    }
    const numfmt::NumberFormat& cellFormat = format(rec.style);
    switch (rec.type) {
        case CellRecord::Number:
            cellFormat.format(rec.number, data_.date1904, room);
            return room;
        case CellRecord::String: {
            const QStringView text = data_.strings[rec.string];
            if (!cellFormat.hasTextSection()) return text;
            cellFormat.formatText(text.toString(), room);
            return room;
        }
        case CellRecord::Boolean:
            return rec.boolean ? u"TRUE" : u"FALSE";
        case CellRecord::Error:
            room.resize(0);
            room += QLatin1StringView(errorText(static_cast<ErrorCode>(rec.error)));
            return room;
    }
    return {};
}

// --- Cell ------------------------------------------------------------------------------------

Value Cell::value() const {
    CellRecord rec;
    std::size_t index = 0;
    return findRecord(book_->sheetCells(sheet_), row_, col_, rec, index) ? book_->valueOf(rec)
                                                                         : Value();
}

QString Cell::text() const {
    CellRecord rec;
    std::size_t index = 0;
    const SheetData& sheet = book_->sheetCells(sheet_);
    if (!findRecord(sheet, row_, col_, rec, index)) return {};
    return book_->textOf(sheet, index, rec);
}

QString Cell::address() const { return absoluteAddress(row_, col_); }

// --- StoredCell ------------------------------------------------------------------------------

QString StoredCell::address() const { return absoluteAddress(row(), column()); }

Value StoredCell::value() const { return book_->valueOf(record()); }

void StoredCell::valueText(QString& into) const {
    // A stored text is copied into the room `into` has.
    if (const std::optional<QStringView> stored = storedText()) {
        // One call at most: sized anew only when the length differs.
        const qsizetype length = stored->size();
        if (into.size() != length) into.resize(length);
        std::copy_n(stored->utf16(), length, reinterpret_cast<char16_t*>(into.data()));
        return;
    }
    const CellRecord& rec = record();
    if (rec.type != CellRecord::Number) {
        into = book_->valueOf(rec).toText();
    } else if (book_->isDateStyle(rec.style)) {
        numfmt::dateToText(rec.number, book_->date1904(), into);
    } else {
        numfmt::numberToText(rec.number, into);
    }
}

QString StoredCell::text() const { return book_->textOf(*sheet_, index_, record_); }

QStringView StoredCell::text(QString& room) const {
    return book_->textOf(*sheet_, index_, record_, room);
}

// --- Range -----------------------------------------------------------------------------------

Value Range::value() const {
    if (!isSingleCell()) {
        throw HostError(
            HostError::Kind::NoSingleValue,
            QString("the range %1 holds several cells and has no single value").arg(address()));
    }
    return Cell(book_, sheet_, top_, left_).value();
}

QString Range::address() const {
    const QString first = Cell(book_, sheet_, top_, left_).address();
    return isSingleCell() ? first : first + ':' + Cell(book_, sheet_, bottom_, right_).address();
}

void Range::forEachStoredCell(const std::function<void(const Cell&)>& visit) const {
    const StoredCells cells = Worksheet(book_, sheet_).storedCells();
    const auto end = cells.end();
    for (auto it = cells.begin() + firstCellFrom(book_->sheetCells(sheet_), top_, 0); it != end;
         ++it) {
        const StoredCell cell = *it;
        if (cell.row() > bottom_) break;
        if (cell.column() >= left_ && cell.column() <= right_) {
            visit(Cell(book_, sheet_, cell.row(), cell.column()));
        }
    }
}

// --- Worksheet -------------------------------------------------------------------------------

QString Worksheet::name() const { return book_->sheetData(sheet_).name; }

StoredCells Worksheet::storedCells() const { return {book_, &book_->sheetCells(sheet_)}; }

bool Worksheet::isWorksheet() const {
    return book_->sheetData(sheet_).kind == SheetKind::Worksheet;
}

namespace {

// The rectangle `address` names: "C2", "$C$2", "c2", or two corners spanning their rectangle,
// "A1:B4". When it names none, false, and `failing` is the first part that names no cell.
bool readArea(const QString& address, CellArea& area, QString& failing) {
    const QString trimmed = address.trimmed();
    const qsizetype colon = trimmed.indexOf(':');
    if (colon >= 0) {
        CellArea a, b;
        if (!readArea(trimmed.left(colon), a, failing) ||
            !readArea(trimmed.mid(colon + 1), b, failing)) {
            return false;
        }
        area = {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
        return true;
    }
    std::uint32_t row = 0, col = 0;
    if (!parseA1(trimmed, row, col)) {
        failing = address;
        return false;
    }
    area = {row, col, row, col};
    return true;
}

}  // namespace

std::optional<CellArea> addressArea(const QString& address) {
    CellArea area;
    QString failing;
    if (!readArea(address, area, failing)) return std::nullopt;
    return area;
}

Range Worksheet::range(const QString& address) const {
    CellArea area;
    QString failing;
    if (!readArea(address, area, failing)) throw badAddress(failing);
    return {book_, sheet_, area.top, area.left, area.bottom, area.right};
}

Range Worksheet::range(const QString& corner1, const QString& corner2) const {
    const Range a = range(corner1);
    const Range b = range(corner2);
    return {book_,
            sheet_,
            std::min(a.top(), b.top()),
            std::min(a.left(), b.left()),
            std::max(a.bottom(), b.bottom()),
            std::max(a.right(), b.right())};
}

std::optional<Cell> Worksheet::findNext(const QString& what, const Cell& after) const {
    const StoredCells cells = storedCells();
    if (cells.empty()) return std::nullopt;
    const QString pattern = '*' + what.toCaseFolded() + '*';
    // Start at the first stored cell after `after`, in row order, and go once round the sheet.
    const std::uint32_t row = after.row(), col = after.column();
    const std::size_t first = col + 1 < kMaxCols
                                  ? firstCellFrom(book_->sheetCells(sheet_), row, col + 1)
                                  : firstCellFrom(book_->sheetCells(sheet_), row + 1, 0);
    const auto matches = [&](const StoredCell& cell) {
        return findWildcardMatch(pattern, cell.text().toCaseFolded());
    };
    // Each bound is made once: a packed sheet's iterator unpacks its way to where it stands.
    const auto from = cells.begin() + first, end = cells.end();
    for (auto it = from; it != end; ++it) {
        if (const StoredCell cell = *it; matches(cell)) {
            return Cell(book_, sheet_, cell.row(), cell.column());
        }
    }
    for (auto it = cells.begin(); it != from; ++it) {
        if (const StoredCell cell = *it; matches(cell)) {
            return Cell(book_, sheet_, cell.row(), cell.column());
        }
    }
    return std::nullopt;
}

std::optional<Cell> Worksheet::find(const QString& what) const {
    return findNext(what, Cell(book_, sheet_, 0, 0));
}

// --- Workbook --------------------------------------------------------------------------------

Workbook::Workbook(QString path, WorkbookData data)
    : path_(std::move(path)), data_(std::move(data)) {
    for (std::size_t i = 0; i < data_.sheets.size(); ++i) {
        if (data_.sheets[i].kind == SheetKind::Worksheet)
            worksheets_.push_back(static_cast<int>(i));
    }
    if (data_.formatCodes.empty()) data_.formatCodes.push_back(QStringLiteral("General"));
    formats_.resize(data_.formatCodes.size());
    dateStyles_.assign(data_.formatCodes.size(), -1);
}

Workbook::~Workbook() = default;

const numfmt::NumberFormat& Workbook::format(std::uint32_t style) const {
    if (style >= formats_.size()) style = 0;
    auto& slot = formats_[style];
    if (!slot) {
        const QString& code = data_.formatCodes[style];
        auto it = compiledCodes_.constFind(code);
        if (it == compiledCodes_.constEnd()) {
            it = compiledCodes_.insert(code, std::make_shared<const numfmt::NumberFormat>(code));
        }
        slot = it.value();
    }
    return *slot;
}

bool Workbook::learnDateStyle(std::uint32_t style) const {
    const bool date = format(style).isDateTime();
    dateStyles_[style] = date ? 1 : 0;
    return date;
}

Worksheet Workbook::worksheet(int index) const {
    if (index < 1 || index > worksheetCount()) {
        throw HostError(HostError::Kind::NoObject,
                        QString("the workbook has no worksheet %1 (it has %2)")
                            .arg(index)
                            .arg(worksheetCount()));
    }
    return {this, worksheets_[static_cast<std::size_t>(index - 1)]};
}

void Workbook::readSheetsUpTo(std::size_t count) const {
    for (std::size_t i = 0; i < count && i < data_.sheets.size(); ++i) {
        SheetData& sheet = data_.sheets[i];
        if (sheet.cellsRead || !sheet.readLater) continue;
        const SheetReader read = std::exchange(sheet.readLater, {});
        // Told as the reading of the file tells its failures: a refusal names the file.
        try {
            read(data_, sheet);
        } catch (HostError& failure) {
            failure.inFile(path_);
            throw LateSheetFailure(std::current_exception());
        } catch (const std::exception&) {
            throw LateSheetFailure(std::current_exception());
        }
        sheet.cellsRead = true;
    }
}

void Workbook::cellsNotRead(const SheetData& sheet) {
    throw std::logic_error("the cells of the sheet \"" + sheet.name.toStdString() +
                           "\" were not read: the workbook was opened without them");
}

bool sameSheetName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Worksheet Workbook::sheet(const QString& name) const {
    for (std::size_t i = 0; i < data_.sheets.size(); ++i) {
        if (sameSheetName(data_.sheets[i].name, name)) {
            return {this, static_cast<int>(i)};
        }
    }
    throw HostError(HostError::Kind::NoSuchSheet,
                    QString("the workbook has no sheet named \"%1\"").arg(name));
}

// --- Application -----------------------------------------------------------------------------

void Application::open(const QString& path) {
    workbooks_.push_back(
        std::make_unique<Workbook>(path, reader_ ? reader_(path) : readWorkbookFile(path)));
}

Workbook& Application::workbook(int index) {
    if (index < 1 || index > workbookCount()) {
        throw HostError(HostError::Kind::NoObject,
                        QString("no workbook %1 is open (%2 are)").arg(index).arg(workbookCount()));
    }
    return *workbooks_[static_cast<std::size_t>(index - 1)];
}

void Application::quit() { workbooks_.clear(); }

namespace {

// Reading workbook after workbook allocates and frees blocks of the same sizes again and again:
// a sheet's cells, its texts, the pieces of its parts. Left to itself, the allocator maps a block
// above some hundred kilobytes afresh and unmaps it when freed (and hands back the top of its
// heap past twice that), so the next workbook takes new pages the system must clear for it: over
// many small workbooks, some 18,000 page faults for 50 and a tenth of the reading's time. Blocks
// up to 4 MB come from the heap and go back to it, and it keeps up to 32 MB free at its top;
// larger blocks still come and go on their own, and the read ahead of a large workbook hands back
// what it freed when it ends.
void keepFreedMemoryForReuse() {
    static const bool once = [] {
        ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
        return true;
    }();
    (void)once;
}

}  // namespace

HostFactory::HostFactory() { keepFreedMemoryForReuse(); }

std::unique_ptr<Application> HostFactory::createApplication() {
    return std::make_unique<Application>();
}

// No other instance of the built-in host can be running: see the declaration.
std::optional<QString> HostFactory::runningInstanceName() { return std::nullopt; }

}  // namespace cellgrain::host
