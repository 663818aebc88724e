#pragma once

#include "windows/command_window.h"

class QLineEdit;

namespace cellgrain {

// "Extract Cell Block": the block between two corners on a named sheet, from every listed
// workbook. Unloaded by "Close"; each load restores the three texts from the settings.
class Form4 : public CommandWindow {
    Q_OBJECT
public:
    Form4(const CommandWorld& world, const WindowFeedback& mainFeedback, QWidget* mainWindow,
          QString programFolder);

    // The load step: centre, colour, hand pointer, the three remembered texts.
    void Form_Load();

    void PushButton4_Click();   // "Extract"
    void PushButton11_Click();  // "Help"
    void PushButton1_Click();   // "Close"

private:
    QString programFolder_;
    QLineEdit* text3_;
    QLineEdit* text4_;
    QLineEdit* text5_;
};

}  // namespace cellgrain
