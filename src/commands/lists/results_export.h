#pragma once

#include <QString>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;
class Desktop;
class RowList;

// The table text of a list: one line per row (after a header line when `header`), each cell
// padded with blanks to its column's width (counted in characters, that is code points) and
// followed by a TAB, each line ended by CR LF. The rows are those of the list when the call
// begins: rows added or removed while it yields change nothing in the text.
QString tableText(const RowList& list, bool header, Desktop& desktop);

// The comma-delimited text: every row followed by one comma, nothing escaped, then CR LF.
QString commaDelimitedText(const RowList& list, Desktop& desktop);

// "Save Results As Text File": the save dialog, the overwrite question for an existing file, then
// the table text with its header line and one more CR LF, in UTF-8. The file is replaced only
// when the whole text has been written; a failed or cancelled export leaves it as it was.
void saveResultsAsText(const CommandWorld& world, HandlerName handler, WindowFeedback& window);

// "Save As Comma Delimited": the same dialog and question, then the comma-delimited text.
void saveResultsAsCommaDelimited(const CommandWorld& world, HandlerName handler,
                                 WindowFeedback& window);

// "Copy Results To Clipboard": the table text without header line (the clipboard is left alone
// when there are no results), then the message that says how to paste it.
void copyResultsToClipboard(const CommandWorld& world, HandlerName handler);

}  // namespace cellgrain
