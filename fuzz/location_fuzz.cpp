// libFuzzer entry point for a location list as typed at "Extract Cells by Location" ("C2, C3"):
// the list is split at commas and its blanks removed, as the command does, and every location is
// looked up in a sheet. Each one reads a value or is refused as a bad address.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/core/host_error.h"
#include "host/model/host.h"

using namespace cellgrain::host;

namespace {

WorkbookData smallBook() {
    WorkbookData data;
    data.formatCodes.push_back("General");
    data.formatCodes.push_back("0.00%");
    data.strings.push_back("text");
    SheetData sheet;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workbook book(QStringLiteral("fuzz.xlsx"), smallBook());
    const Worksheet sheet = book.worksheet(1);
    QStringList list =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split(u',');
    for (QString& location : list) location.remove(u' ');
    for (const QString& location : list) {
        try {
            const Range range = sheet.range(location);
            (void)(sheet.name() + '!' + location + ' ' + range.value().toText());
            if (range.top() > range.bottom() || range.left() > range.right()) std::abort();
        } catch (const HostError& error) {
            // A range of many cells has no single value; anything else is a bad address.
            if (error.kind() != HostError::Kind::BadAddress &&
                error.kind() != HostError::Kind::NoSingleValue) {
                std::abort();
            }
        }
    }
    return 0;
}
