/*
 * Builds the "Extract Between" dialog: two text boxes for the start and end texts, each writing
 * its changes to its setting, and Extract, Help and Close buttons. load() centres and colours the
 * dialog, loads the hand pointer from the program folder and fills both boxes from the settings.
 * Extract hands the two texts to extractBetween through the base class's run machinery.
 */
#include "windows/between_window.h"

#include <QLineEdit>
#include <QPushButton>

#include "commands/extract/extract_between.h"
#include "commands/help_messages.h"
#include "commands/names/between_window_names.h"
#include "commands/names/window_settings.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"

namespace cellgrain {

using namespace between_window;

BetweenWindow::BetweenWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                             QWidget* mainWindow, QString programFolder,
                             std::function<bool()> mainClosing)
    : CommandWindow(world, mainFeedback, mainWindow, kObjectName, QStringLiteral("Extract Between"),
                    4440, 2025),
      programFolder_(std::move(programFolder)) {
    using Click = void (CommandWindow::*)();
    // The callback is what closeEvent asks before ending the window: while it answers false, a
    // close only hides the window, so one instance serves every use.
    hideOnClose(std::move(mainClosing));
    addLabel(kStartTextLabel, QStringLiteral("Start With:"), 120, 165, 975, 255);
    startTextBox_ = addTextBox(kStartTextBox, window_settings::kStartText, 1200, 120, 3120, 345);
    addLabel(kEndTextLabel, QStringLiteral("End With:"), 120, 645, 975, 255);
    endTextBox_ = addTextBox(kEndTextBox, window_settings::kEndText, 1200, 600, 3120, 345);
    extractButton_ = addButton(kExtractButton, QStringLiteral("Extract"), 120, 1080, 3015);
    onClick(extractButton_, static_cast<Click>(&BetweenWindow::onExtractBetweenClicked));
    // This must come before any click, because runExtraction and running() both go through the
    // RunButtons it creates.
    setExtractButton(extractButton_);
    onClick(addButton(kHelpButton, QStringLiteral("Help"), 3240, 1080, 1080),
            static_cast<Click>(&BetweenWindow::onHelpClicked));
    onClick(addButton(kCloseButton, QStringLiteral("Close"), 120, 1560, 4200),
            static_cast<Click>(&BetweenWindow::onCloseClicked));
    // Its pointer is not kept. It is handed the window first, and the two lambdas let it read and
    // set the pointer the window shows over the three named buttons.
    new PointerFeedback(
        this, [this] { return pointerState(); },
        [this](Pointer pointer) { setPointerState(pointer); },
        {kCloseButton, kExtractButton, kHelpButton}, {});
}

void BetweenWindow::load() {
    centreWindow(this);
    colourDialog(this);
    handPointer_ = loadHandPointer(programFolder_);
    startTextBox_->setText(world_.settings.text(window_settings::kStartText));
    endTextBox_->setText(world_.settings.text(window_settings::kEndText));
}

void BetweenWindow::onExtractBetweenClicked() {
    // The two texts are read once, so that each run's search ends whatever the boxes say later.
    runExtraction([this] {
        extractBetween(world_, kExtract, feedback_, startTextBox_->text(), endTextBox_->text());
    });
}

void BetweenWindow::onHelpClicked() { showHelpMessage(world_.desktop, textBetweenHelp(), kHelp); }

void BetweenWindow::onCloseClicked() {
    // The close runs as step 100 of the kClose procedure, so a failure in it is reported under
    // that procedure and step.
    Procedure(world_.desktop, kClose).step(100, [this] { close(); });
}

}  // namespace cellgrain
