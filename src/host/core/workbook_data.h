#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "host/core/caps.h"
#include "host/core/cell.h"

namespace cellgrain::host {

constexpr std::uint32_t kNoShownText = 0xFFFFFFFFu;

enum class SheetKind { Worksheet, Chart, Macro, Dialog };

struct SheetData {
    QString name;
    SheetKind kind = SheetKind::Worksheet;
    bool hidden = false;
    std::vector<CellRecord> cells;  // row-major, at most one record per position
    // Formats that store the text a cell displays (OpenDocument) give it here: either empty, or
    // one string-pool index per cell in `cells`, kNoShownText where the file stores none.
    std::vector<std::uint32_t> shownTexts;
};

// Everything a reader extracts from one workbook file, whatever its format. The object model
// (Application, Workbook, Worksheet, Range) sits on top of this and knows no format.
struct WorkbookData {
    std::vector<SheetData> sheets;     // workbook order, every kind
    std::vector<QString> strings;      // string pool shared by all sheets
    std::vector<QString> formatCodes;  // number-format code of each cell format (style index)
    bool date1904 = false;
    // The format stores no sheet names (an Excel 2, 3 or 4 worksheet file): its one sheet takes
    // the file's name when the file is opened by path, as the classic host names it.
    bool sheetNamedAfterFile = false;

    // Appends a string to the pool and returns its index. Every reader adds its strings here, so
    // the pool's cap is held to in this one place.
    std::uint32_t addString(QString s) {
        checkCap(WorkbookCap::Strings, strings.size() + 1);
        strings.push_back(std::move(s));
        return static_cast<std::uint32_t>(strings.size() - 1);
    }
};

// Puts a sheet's cells in row-major order and keeps the last record of any repeated position,
// so that every walk and lookup can rely on sorted, unique cells.
void normalizeCells(std::vector<CellRecord>& cells);

}  // namespace cellgrain::host
