#pragma once

// The parts of an Office Open XML workbook (ECMA-376 Part 1, SpreadsheetML), each read by a
// streaming handler. Internal to the xlsx reader.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

struct WorkbookPart {
    struct Sheet {
        QString name;
        std::string relationshipId;
        bool hidden = false;
    };
    std::vector<Sheet> sheets;
    bool date1904 = false;
    std::string root;  // the local name of the part's root element: "workbook" in a workbook
};

WorkbookPart readWorkbookPart(const ZipArchive& zip, const std::string& path);

// Appends the shared strings to the workbook's string pool (which must be empty, so that shared
// string i is pool entry i) and returns how many there are.
std::uint32_t readSharedStrings(const ZipArchive& zip, const std::string& path, WorkbookData& book);

// The number-format code of every cell format (cellXfs), in order.
std::vector<QString> readCellFormats(const ZipArchive& zip, const std::string& path);

// Reads one worksheet's cells into `sheet`. `sharedCount` bounds shared-string indices;
// `cellCount` counts the cells of the whole workbook against its cap and is increased.
void readWorksheetPart(const ZipArchive& zip, const std::string& path, std::uint32_t sharedCount,
                       WorkbookData& book, SheetData& sheet, std::size_t& cellCount);

// Text of a string element: UTF-8 to QString with the "_xHHHH_" escapes of ECMA-376 Part 1,
// 22.9.2.19 (ST_Xstring) decoded, as Excel shows them.
QString decodeXstring(std::string_view utf8);
// The same appended to the workbook's string pool, returning its index.
std::uint32_t addXstring(WorkbookData& book, std::string_view utf8);

// Parses an A1 reference ("BC12") into 0-based row and column; false when it is not one.
bool parseCellReference(std::string_view ref, std::uint32_t& row, std::uint32_t& col);

}  // namespace cellgrain::host
