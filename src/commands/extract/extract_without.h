#pragma once

#include <QString>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;

// "Extract All Cells Without This Text:": the displayed texts of the non-empty cells that don't
// hold the text (letter case ignored), under the duplicate rule. Doesn't yield.
void extractCellsWithout(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                         const QString& searchText);

}  // namespace cellgrain
