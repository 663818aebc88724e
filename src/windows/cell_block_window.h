#pragma once

#include "windows/command_window.h"

class QLineEdit;

namespace cellgrain {

// "Extract Cell Block": the block between two corners on a named sheet, from every listed
// workbook. Unloaded by "Close"; each load restores the three texts from the settings.
class CellBlockWindow : public CommandWindow {
    Q_OBJECT
public:
    CellBlockWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                    QWidget* mainWindow, QString programFolder);

    // The load step: centre, colour, hand pointer, the three remembered texts.
    void load();

    void onExtractBlockClicked();  // "Extract"
    void onHelpClicked();
    void onCloseClicked();

private:
    QString programFolder_;
    QLineEdit* upperLeftBox_;
    QLineEdit* bottomRightBox_;
    QLineEdit* sheetBox_;
};

}  // namespace cellgrain
