#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace cellgrain {

class Desktop;
class SettingsStore;

// The start-up splash: the first picture of the program folder's "Splash" folder at its natural
// size, a white band below it holding the check box "Hide this at next startup", and a thin frame
// along the edges; shown for four seconds while the message loop runs, then hidden for the rest
// of the run.
class Splash : public QWidget {
    Q_OBJECT
public:
    Splash(SettingsStore& settings, Desktop& desktop, QString programFolder);

    // Decides whether to show the splash and, if so, shows it, waits and hides it again.
    // Returns whether it was shown.
    bool showAtStartup();

    // The owner's name (stored under splash_window::kOwnerKey) that skips the splash on the
    // owner's machine.
    static constexpr const char* kOwnerName = "Margarethe Vollmer";

    // Where everything goes for a picture of `picture` pixels at `dpi` dots per inch: the image
    // control is 300 twips taller than the picture, the window as large as the image control, the
    // check box 20 twips above the bottom edge, and the right and bottom frame lines 10 twips in
    // from the edges.
    struct Layout {
        QSize image;
        QRect check;
        int rightLine = 0;
        int bottomLine = 0;
    };
    static Layout layoutFor(QSize picture, int dpi);

    // The picture to show: the first ordinary file (not hidden, not a folder, not a pipe, socket
    // or device) that a listing of "Splash" under `programFolder` yields, in the file system's
    // own order; the empty text when there is none.
    static QString picturePath(const QString& programFolder);

private:
    // "Hide this at next startup" stores its state at every change.
    void onHideAtNextStartupToggled();

    SettingsStore& settings_;
    Desktop& desktop_;
    QString programFolder_;
    QLabel* image_;
    QCheckBox* hideAtNextStartupBox_;
    QWidget* frameLines_[4];  // left, top, right, bottom
};

}  // namespace cellgrain
