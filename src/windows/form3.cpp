/*
 * Builds the text-sets window: a framed combo box holding the texts to look for, and push buttons
 * that add a text, remove the selected one, empty the list, close, show help and start the
 * extraction. Each button handler goes through handle, which wraps its work in a Procedure named
 * for that handler and drops the click while an extraction is running. The extraction reads the
 * combo's items through textSet and hands them, with the shared command world and the window's
 * feedback, to extractTextSets.
 */
#include "windows/form3.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "commands/desktop.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/help_messages.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/procedure.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"

namespace cellgrain {

Form3::Form3(const CommandWorld& world, const WindowFeedback& mainFeedback, QWidget* mainWindow,
             QString programFolder, std::function<bool()> mainClosing)
    : CommandWindow(world, mainFeedback, mainWindow, "Form3",
                    QStringLiteral("Extract Lines Containing These Text Sets"), 8040, 3045),
      programFolder_(std::move(programFolder)) {
    hideOnClose(std::move(mainClosing));
    using Click = void (CommandWindow::*)();
    onClick(addButton("PushButton11", QStringLiteral("Help"), 120, 120, 7800),
            static_cast<Click>(&Form3::PushButton11_Click));
    auto* frame2 = new QGroupBox(QStringLiteral("Containing Text"), this);
    frame2->setObjectName("Frame2");
    place(frame2, 120, 600, 7800, 800);
    combo1_ = new QComboBox(frame2);
    combo1_->setObjectName("Combo1");
    // Only the combo's left, top and width come from twips (240, 300 and 7320 are 16, 20 and 488
    // pixels at 96 dpi); its height stays the one its size hint gives.
    combo1_->setGeometry(twipsToPixels(this, 240), twipsToPixels(this, 300),
                         twipsToPixels(this, 7320), combo1_->sizeHint().height());
    onClick(addButton("PushButton2", QStringLiteral("Add Text"), 120, 1500, 3840),
            static_cast<Click>(&Form3::PushButton2_Click));
    onClick(addButton("PushButton3", QStringLiteral("Close"), 4080, 1500, 3840),
            static_cast<Click>(&Form3::PushButton3_Click));
    onClick(addButton("PushButton1", QStringLiteral("Remove Selected Text"), 120, 2010, 3840),
            static_cast<Click>(&Form3::PushButton1_Click));
    onClick(addButton("PushButton5", QStringLiteral("Remove All"), 4080, 2010, 3840),
            static_cast<Click>(&Form3::PushButton5_Click));
    onClick(addButton("PushButton4", QStringLiteral("Start Extracting"), 120, 2520, 7800),
            static_cast<Click>(&Form3::PushButton4_Click));
    // Mirrors the main window: the hand over each listed push button, the arrow over the frame,
    // with the pointer state read and set through the two lambdas.
    new PointerFeedback(
        this, [this] { return pointerState(); }, [this](int state) { setPointerState(state); },
        {"PushButton1", "PushButton2", "PushButton3", "PushButton4", "PushButton5", "PushButton11"},
        {"Frame2"});
}

void Form3::Form_Load() {
    centreWindow(this);
    colourDialog(this);
    // A missing or unreadable HAND-M.CUR leaves handPointer_ empty.
    handPointer_ = loadHandPointer(programFolder_);
}

QStringList Form3::textSet() const {
    QStringList set;
    // Every item in the combo's order, duplicates included, since addItem inserts regardless of
    // duplicates; an empty combo gives an empty list.
    for (int i = 0; i < combo1_->count(); ++i) set << combo1_->itemText(i);
    return set;
}

void Form3::handle(HandlerName handler, const std::function<void(Procedure&)>& statements) {
    // A click that arrives while the extraction is still running returns here without building a
    // Procedure, so it is dropped rather than queued.
    if (running_) return;
    Procedure procedure(world_.desktop, handler);
    statements(procedure);
}

void Form3::PushButton2_Click() {
    handle(text_sets_window::kAddText, [this](Procedure& procedure) {
        QString text;
        procedure.step(100, [&] { text = world_.desktop.inputBox(QStringLiteral("Enter text:")); });
        // An empty answer adds nothing, so this button never puts an empty text in the list.
        if (text.isEmpty()) return;
        procedure.step(104, [&] {
            // Adding keeps the selection as it was: nothing is selected until the user picks.
            const int selected = combo1_->currentIndex();
            combo1_->addItem(text);
            combo1_->setCurrentIndex(selected);
        });
    });
}

void Form3::PushButton1_Click() {
    handle(text_sets_window::kRemoveSelectedText, [this](Procedure& procedure) {
        procedure.step(100, [&] {
            const int selected = combo1_->currentIndex();
            // With no item selected currentIndex is -1, and nothing is removed.
            if (selected != -1) combo1_->removeItem(selected);
        });
    });
}

void Form3::PushButton5_Click() {
    handle(text_sets_window::kRemoveAllTexts,
           [this](Procedure& procedure) { procedure.step(100, [&] { combo1_->clear(); }); });
}

void Form3::PushButton3_Click() {
    handle(text_sets_window::kClose,
           [this](Procedure& procedure) { procedure.step(100, [&] { close(); }); });
}

void Form3::PushButton11_Click() {
    // Help takes no step of the Procedure; the message is shown directly, under the help handler's
    // name.
    handle(text_sets_window::kHelp, [this](Procedure&) {
        showHelpMessage(world_.desktop, textSetsHelp(), text_sets_window::kHelp);
    });
}

void Form3::PushButton4_Click() {
    handle(text_sets_window::kExtract, [this](Procedure&) {
        // The run yields once per cell; the window's other buttons wait until it ends.
        running_ = true;
        // running_ stays set for the whole call, so every other button of this window, and a
        // second Start, is ignored until extractTextSets returns.
        extractTextSets(world_, text_sets_window::kExtract, feedback_, textSet());
        running_ = false;
    });
}

}  // namespace cellgrain
