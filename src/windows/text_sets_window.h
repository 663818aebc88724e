#pragma once

#include <functional>

#include "commands/names/handler_name.h"
#include "windows/command_window.h"

class QComboBox;

namespace cellgrain {

class Procedure;

// "Extract Lines Containing These Text Sets": the user's set of texts (kept while the program
// runs, never stored) and the run that keeps the cells holding any of them. Loaded once and then
// only hidden on close, unless the main window is closing.
class TextSetsWindow : public CommandWindow {
    Q_OBJECT
public:
    TextSetsWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                   QWidget* mainWindow, QString programFolder, std::function<bool()> mainClosing);

    // The load step: colours and the hand pointer; the set starts empty.
    void load();

    QStringList textSet() const;

    void onAddTextClicked();
    void onRemoveSelectedTextClicked();
    void onRemoveAllTextsClicked();  // "Remove All"
    void onCloseClicked();
    void onHelpClicked();
    void onExtractTextSetsClicked();  // "Start Extracting"

    bool running() const { return runGoesOn(); }

private:
    // Runs a handler's statements under its guard; while a run is under way, only "Close" (which
    // stops the run first) and "Help" do anything, so the set stays as the run read it.
    void handle(HandlerName handler, const std::function<void(Procedure&)>& statements);

    // The drop-down's text while no text is selected: how many texts the set holds.
    void showSetSize();

    QString programFolder_;
    QComboBox* textsBox_;
};

}  // namespace cellgrain
