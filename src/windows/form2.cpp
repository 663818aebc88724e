/*
 * Builds the "Extract Between" window on top of CommandWindow. It has two text boxes stored under
 * "Start With" and "End With", an Extract button, Help and Close. The constructor wires the
 * buttons, and Form_Load, called once by the main window after construction, restores the texts.
 * Extract runs the between-extraction over the shared world with both texts as they stand at the
 * click.
 */
#include "windows/form2.h"

#include <QLineEdit>
#include <QPushButton>

#include "commands/extract/extract_between.h"
#include "commands/help_messages.h"
#include "commands/names/between_window_names.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"

namespace cellgrain {

Form2::Form2(const CommandWorld& world, const WindowFeedback& mainFeedback, QWidget* mainWindow,
             QString programFolder, std::function<bool()> mainClosing)
    : CommandWindow(world, mainFeedback, mainWindow, "Form2", QStringLiteral("Extract Between"),
                    4440, 2025),
      programFolder_(std::move(programFolder)) {
    // From here on a close request only hides this window, unless the main window's closing
    // function returns true.
    hideOnClose(std::move(mainClosing));
    addLabel("Label2", QStringLiteral("Start With:"), 120, 165, 975, 255);
    text3_ = addTextBox("Text3", QStringLiteral("Start With"), 1200, 120, 3120, 345);
    addLabel("Label6", QStringLiteral("End With:"), 120, 645, 975, 255);
    text4_ = addTextBox("Text4", QStringLiteral("End With"), 1200, 600, 3120, 345);
    extract_ = addButton("PushButton4", QStringLiteral("Extract"), 120, 1080, 3015);
    // onClick takes a CommandWindow member pointer, so each Form2 handler is cast to that type; it
    // is only ever called on this Form2.
    onClick(extract_, static_cast<void (CommandWindow::*)()>(&Form2::PushButton4_Click));
    onClick(addButton("PushButton11", QStringLiteral("Help"), 3240, 1080, 1080),
            static_cast<void (CommandWindow::*)()>(&Form2::PushButton11_Click));
    onClick(addButton("PushButton1", QStringLiteral("Close"), 120, 1560, 4200),
            static_cast<void (CommandWindow::*)()>(&Form2::PushButton1_Click));
    // The pointer feedback watches these three buttons by object name and no other areas.
    new PointerFeedback(
        this, [this] { return pointerState(); }, [this](int state) { setPointerState(state); },
        {"PushButton1", "PushButton4", "PushButton11"}, {});
}

void Form2::Form_Load() {
    centreWindow(this);
    colourDialog(this);
    handPointer_ = loadHandPointer(programFolder_);
    // The keys match the settings given to addTextBox in the constructor, so setText stores the
    // same text straight back.
    text3_->setText(world_.settings.value(QStringLiteral("Start With")));
    text4_->setText(world_.settings.value(QStringLiteral("End With")));
}

void Form2::PushButton4_Click() {
    // The run yields once per turn, so this window stays live during it; a second run waits for
    // the first to end, and the two texts are read once, so that each run's search ends.
    if (running_) return;
    running_ = true;
    // Greyed while the run goes on and enabled again only after extractBetween returns.
    extract_->setEnabled(false);
    extractBetween(world_, between_window::kExtract, feedback_, text3_->text(), text4_->text());
    extract_->setEnabled(true);
    running_ = false;
}

void Form2::PushButton11_Click() {
    showHelpMessage(world_.desktop, textBetweenHelp(), between_window::kHelp);
}

void Form2::PushButton1_Click() {
    // close() goes through CommandWindow's closeEvent, which hides this window unless the main
    // window is closing.
    Procedure(world_.desktop, between_window::kClose).step(100, [this] { close(); });
}

}  // namespace cellgrain
