#pragma once

#include <QString>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;
namespace host {
class Workbook;
}

// What the cell block's "Extract" says of a workbook without the sheet.
inline const QString kSheetDoesNotExist = QStringLiteral("Sheet does not exist");

// The sheet-exists test: whether the workbook has a sheet of that name (as the host matches
// names). Never fails.
bool sheetExists(const host::Workbook* workbook, const QString& sheetName);

// "Extract" of the cell block window: for every listed workbook whose sheet exists, the texts of
// the non-empty cells of the block between the two corners (in either order), row by row, joined
// with ", " into one row under the duplicate rule. A workbook without the sheet says
// "Sheet does not exist".
void extractCellBlock(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                      const QString& upperLeft, const QString& bottomRight,
                      const QString& sheetName);

}  // namespace cellgrain
