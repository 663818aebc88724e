#pragma once

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

#include "commands/pointer.h"

class QWidget;

namespace cellgrain {

// Twips to pixels at `dpi` dots per inch (1440 twips to the inch: 15 twips are one pixel at 96
// dpi).
int twipsToPixels(int dpi, int twips);
// The same at the widget's logical dpi.
int twipsToPixels(const QWidget* widget, int twips);

// The program's font, Arial bold: 9 points in the windows, 11.25 on their buttons.
inline constexpr double kWindowPoints = 9;
inline constexpr double kButtonPoints = 11.25;
QFont programFont(double points);

// Shrinks the face of each push button, check box and one-line label of `window` whose text is
// wider than the room its control gives it, half a point at a time, until it fits (or reaches 6
// points). The layout is measured in Arial, whose metric twin Liberation Sans is normally there;
// where the desktop falls back to a wider face, labels stay whole instead of being clipped. A text
// that fits keeps its face.
void fitTextsToControls(QWidget* window);

// Gives `widget` a place given in twips, at the logical dpi of `window`.
void placeInTwips(const QWidget* window, QWidget* widget, int left, int top, int width, int height);

// Shows a pointer state on a window: the busy cursor, the hand (the custom one when given) or
// the window's default for the arrow.
void showPointer(QWidget* window, Pointer pointer, const std::optional<QCursor>& hand);

// Where a window of size `window` sits in the middle of a screen of size `screen` (any one unit):
// (screen - window) / 2 on each axis.
QPoint centredTopLeft(QSize screen, QSize window);

// Places a window in the middle of the whole primary screen.
void centreWindow(QWidget* window);

// Gives a window and its check boxes, frames and labels the button-face colour.
void colourDialog(QWidget* window);

// Loads "x/o.cjs" from the program folder, when it exists, as the main window's style sheet,
// after colouring the window as a dialog. A missing or unreadable file changes nothing.
void loadSkin(QWidget* mainWindow, const QString& programFolder);

// The hand pointer "HAND-M.CUR" from the program folder, with the hotspot its directory entry
// gives; nothing when the file is missing or can't be read as a picture.
std::optional<QCursor> loadHandPointer(const QString& programFolder);

// The program's icon, drawn from its SVG at the sizes desktops ask for.
QIcon programIcon();

}  // namespace cellgrain
