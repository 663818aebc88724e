#pragma once

#include <QString>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;

// "Extract Cells By Location": the typed text split at every "," with every blank removed from
// each piece (empty pieces kept, letter case as typed); then for every listed workbook, every
// location and every worksheet, the row "sheet!location text" under the duplicate rule, tested on
// the bare cell text.
void extractCellsByLocation(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                            const QString& locationText);

}  // namespace cellgrain
