#pragma once

#include <functional>

#include "windows/command_window.h"

class QLineEdit;

namespace cellgrain {

// "Extract Between": every piece of text between a start and an end text, from every listed
// workbook. Loaded once and then only hidden on close, unless the main window is closing.
class BetweenWindow : public CommandWindow {
    Q_OBJECT
public:
    BetweenWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                  QWidget* mainWindow, QString programFolder, std::function<bool()> mainClosing);

    // The load step: centre, colour, hand pointer, the two remembered texts.
    void load();

    void onExtractBetweenClicked();  // "Extract"
    void onHelpClicked();
    void onCloseClicked();

    bool running() const { return runGoesOn(); }

private:
    QString programFolder_;
    QLineEdit* startTextBox_;
    QLineEdit* endTextBox_;
    QPushButton* extractButton_;
};

}  // namespace cellgrain
