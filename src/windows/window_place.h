#pragma once

#include <QMargins>

class QWidget;

namespace cellgrain {

class SettingsStore;

// The margins of `window`'s frame (title bar and borders) on the screen; before the window manager
// framed it, those the style draws.
QMargins frameMargins(const QWidget* window);

// The main window's place and size, kept in the settings from one start to the next: its frame's
// top left corner, its inside, and whether it was maximized.
class WindowPlace {
public:
    WindowPlace(QWidget& window, SettingsStore& settings) : window_(window), settings_(settings) {}

    // Where and how large the window was last time, inside the screen's free area and never below
    // its least size; nothing when no place is stored.
    void restore();
    // The place the window takes when not maximized, and whether it is maximized.
    void store();
    // The window was shown: a restored place is fitted again once the window manager framed it.
    void shown();

private:
    QWidget& window_;
    SettingsStore& settings_;
    bool fitFrameAfterShow_ = false;  // a restored place, fitted again once the frame is known
};

}  // namespace cellgrain
