#pragma once

#include <QString>
#include <functional>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;

// "Extract All Cells Containing This Text:": the values of the cells that the host's search finds
// for the text, kept when their own text holds it (letter case ignored), under the duplicate
// rule. `searchText` is the text box, read at each use: the command yields while it searches, and
// the person may change the box meanwhile.
void extractCellsContaining(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                            const std::function<QString()>& searchText);

}  // namespace cellgrain
