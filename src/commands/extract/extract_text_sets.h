#pragma once

#include <QStringList>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;

// "Start Extracting" of the text-sets window: the text of every non-empty cell of every listed
// workbook, once for each entry of `textSet` it holds (letter case ignored), under the duplicate
// rule tested on the whole row. No host-already-running check. The results list is disabled while
// a cell is matched, and titled after the workbook being read; the window closes at the end.
// `textSet` is the set as it stands when the run starts.
void extractTextSets(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     const QStringList& textSet);

}  // namespace cellgrain
