#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace cellgrain {

class Desktop;
class SettingsStore;

// The start-up splash: the first picture of the program folder's "Splash" folder, with a check
// box "Hide this at next startup", shown for a few seconds while the message loop runs.
class Splash : public QWidget {
    Q_OBJECT
public:
    Splash(SettingsStore& settings, Desktop& desktop, QString programFolder);

    // Decides whether to show the splash and, if so, shows it, waits and hides it again.
    // Returns whether it was shown.
    bool SplashShow();

    // The name under "Name"/"Name2" that skips the splash on its owner's machine.
    static constexpr const char* kOwnerName = "Margarethe Vollmer";

private:
    void Check1_Click();

    SettingsStore& settings_;
    Desktop& desktop_;
    QString programFolder_;
    QLabel* image1_;
    QCheckBox* check1_;
};

}  // namespace cellgrain
