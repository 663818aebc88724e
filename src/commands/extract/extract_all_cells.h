#pragma once

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;

// "Extract All Cells From File": every non-empty cell value of every worksheet of every listed
// workbook, turned into text, appended without the duplicate test.
void extractAllCellsFromFile(const CommandWorld& world, HandlerName handler,
                             WindowFeedback& window);

}  // namespace cellgrain
