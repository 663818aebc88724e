/*
 * Turns decoded cell values into the sheet's cell list: every value goes through add, which checks
 * Excel's grid, counts the cell against the workbook's cap, and keeps it only when the sheet wants
 * it. A formula whose result is text is held as pending until formulaText receives that text.
 */
#include "host/xls/biff_sheet.h"

#include "host/core/caps.h"
#include "host/core/host_error.h"

namespace cellgrain::host::xls {

void recordPastEnd(std::size_t offset, const char* stream) {
    throw HostError::damaged(QString("the record at offset %1 of the %2 runs past its end")
                                 .arg(offset)
                                 .arg(QLatin1StringView(stream)));
}

void BiffSheetBuilder::add(std::uint32_t row, std::uint32_t col, std::uint32_t style,
                           CellRecord cell) {
    // A cell beyond the grid is refused before counting, even when the sheet would not keep it.
    if (row >= kMaxRows || col >= kMaxCols) {
        throw HostError::damagedCell(HostError::kBeyondLastColumn, row, col);
    }
    // Cells the sheet does not keep still count towards the cap.
    checkCap(WorkbookCap::Cells, ++cellCount_);
    if (!sheet_.keeps(row, col)) return;
    cell.row = row;
    cell.col = col;
    cell.style = style;
    sheet_.cells.push_back(cell);
    data_.noteCells(1);
}

void BiffSheetBuilder::number(std::uint32_t row, std::uint32_t col, std::uint32_t style,
                              double value) {
    CellRecord cell;
    cell.setNumber(value);
    add(row, col, style, cell);
}

void BiffSheetBuilder::text(std::uint32_t row, std::uint32_t col, std::uint32_t style,
                            std::uint32_t string) {
    CellRecord cell;
    cell.type = CellRecord::String;
    cell.string = string;
    add(row, col, style, cell);
}

void BiffSheetBuilder::text(std::uint32_t row, std::uint32_t col, std::uint32_t style,
                            QStringView string) {
    // A cell not kept is checked and counted all the same; its text joins no pool.
    text(row, col, style, sheet_.keeps(row, col) ? data_.addString(string) : 0);
}

void BiffSheetBuilder::boolOrError(std::uint32_t row, std::uint32_t col, std::uint32_t style,
                                   bool isError, std::uint8_t value) {
    // An error code without an error value adds nothing and is not counted.
    if (const auto cell = boolOrErrorCell(isError, value)) add(row, col, style, *cell);
}

void BiffSheetBuilder::formulaText(QString text) {
    // An empty text adds no cell and counts nothing, yet the wait still ends below.
    if (!text.isEmpty()) {
        this->text(pending_.row, pending_.col, pending_.style, QStringView(text));
    }
    pending_.waiting = false;
}

}  // namespace cellgrain::host::xls
