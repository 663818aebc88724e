#pragma once

#include <QCursor>
#include <QString>
#include <optional>

class QWidget;

namespace cellgrain {

// Twips to pixels at the widget's logical dpi (15 twips are one pixel at 96 dpi).
int twipsToPixels(const QWidget* widget, int twips);

// Places a window in the middle of its screen.
void centreWindow(QWidget* window);

// Gives a window and its check boxes, frames and labels the button-face colour.
void colourDialog(QWidget* window);

// Loads "x/o.cjs" from the program folder, when it exists, as the main window's style sheet,
// after colouring the window as a dialog. A missing or unreadable file changes nothing.
void loadSkin(QWidget* mainWindow, const QString& programFolder);

// The hand pointer "HAND-M.CUR" from the program folder, with the hotspot its directory entry
// gives; nothing when the file is missing or can't be read.
std::optional<QCursor> loadHandPointer(const QString& programFolder);

}  // namespace cellgrain
