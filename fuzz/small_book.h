#pragma once

#include <cstdint>

#include "host/core/workbook_data.h"

namespace cellgrain::fuzz {

// The workbook the address targets look things up in: one sheet of 4 × 4 cells, numbers in
// General and in a percent format, and a column of text.
inline host::WorkbookData smallBook() {
    using host::CellRecord;
    host::WorkbookData data;
    data.formatCodes.push_back("General");
    data.formatCodes.push_back("0.00%");
    data.strings.add(u"text");
    host::SheetData sheet;
    sheet.name = "Sheet1";
    for (std::uint32_t row = 0; row < 4; ++row) {
        for (std::uint32_t col = 0; col < 4; ++col) {
            CellRecord cell;
            cell.row = row;
            cell.col = col;
            cell.style = (row + col) % 2;
            if (col == 3) {
                cell.type = CellRecord::String;
                cell.string = 0;
            } else {
                cell.number = row * 10.0 + col;
            }
            sheet.cells.push_back(cell);
        }
    }
    data.sheets.push_back(sheet);
    return data;
}

}  // namespace cellgrain::fuzz
