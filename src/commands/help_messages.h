#pragma once

#include <QString>

#include "commands/names/handler_name.h"

namespace cellgrain {

class Desktop;

// The four help messages of the extraction commands that take special input. Lines are joined by
// lone carriage returns, with none after the last line; the display turns them into line breaks.

// Cells by location: how to type the cell addresses (the main window's "Help >" beside
// "Extract Cells By Location").
QString cellsByLocationHelp();
// Cell block: the two corners of the block (the main window and the "Extract Cell Block" window).
QString cellBlockHelp();
// Text between a start and an end, with two worked samples (the main window and the
// "Extract Between" window).
QString textBetweenHelp();
// Text sets, with a sample poem and the lines a set of three texts picks from it (the main window
// and the "Extract Lines Containing These Text Sets" window).
QString textSetsHelp();

// A "Help" button's click handler: shows `text` in a plain message box (program title, no icon,
// OK only). A failure of the box is shown as the error report of `handler` at step 100.
void showHelpMessage(Desktop& desktop, const QString& text, HandlerName handler);

}  // namespace cellgrain
