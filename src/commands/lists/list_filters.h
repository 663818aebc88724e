#pragma once

#include <QString>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;
class RowList;

enum class FilterMode { Containing, NotContaining };

// The list text filter: removes the rows whose text contains `text` (or, in NotContaining mode,
// doesn't), both lower-cased first, so letter case doesn't count. The other rows keep their order.
void listTextFilter(RowList& list, const QString& text, FilterMode mode);

// Removes the row at `row`, the list's selected row; nothing happens when there is none (-1) or
// the row is gone.
void removeSelectedRow(RowList& list, int row);

// "Remove Filenames Containing X" and "Remove Filenames Not Cont. X": asks for a text and removes
// the file-list rows that contain it (or don't), letter case ignored.
void removeFilenames(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     FilterMode mode);

// "Remove Results Containing X" and "Remove Results Not Cont. X": the same on the results list,
// path prefix included. An empty list says "There are no results to remove."
void removeResults(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                   FilterMode mode);

}  // namespace cellgrain
