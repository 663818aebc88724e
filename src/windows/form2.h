#pragma once

#include <functional>

#include "windows/command_window.h"

class QLineEdit;

namespace cellgrain {

// "Extract Between": every piece of text between a start and an end text, from every listed
// workbook. Loaded once and then only hidden on close, unless the main window is closing.
class Form2 : public CommandWindow {
    Q_OBJECT
public:
    Form2(const CommandWorld& world, const WindowFeedback& mainFeedback, QWidget* mainWindow,
          QString programFolder, std::function<bool()> mainClosing);

    // The load step: centre, colour, hand pointer, the two remembered texts.
    void Form_Load();

    void PushButton4_Click();   // "Extract"
    void PushButton11_Click();  // "Help"
    void PushButton1_Click();   // "Close"

    bool running() const { return running_; }

private:
    QString programFolder_;
    QLineEdit* text3_;
    QLineEdit* text4_;
    QPushButton* extract_;
    bool running_ = false;
};

}  // namespace cellgrain
