/*
 * Builds the cell-block window: three labelled text boxes for the upper-left corner, the
 * bottom-right corner and the sheet name, with Extract, Close and Help buttons. Form_Load fills
 * the boxes from the settings store, and Extract hands their texts as typed to extractCellBlock
 * with the command world and the window's feedback.
 */
#include "windows/form4.h"

#include <QLineEdit>
#include <QPushButton>

#include "commands/extract/extract_cell_block.h"
#include "commands/help_messages.h"
#include "commands/lists/folder_walk.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"

namespace cellgrain {

Form4::Form4(const CommandWorld& world, const WindowFeedback& mainFeedback, QWidget* mainWindow,
             QString programFolder)
    : CommandWindow(world, mainFeedback, mainWindow, "Form4", QStringLiteral("Extract Cell Block"),
                    4440, 3165),
      programFolder_(std::move(programFolder)) {
    setAttribute(Qt::WA_DeleteOnClose);  // "Close" unloads the window
    onClick(addButton("PushButton11", QStringLiteral("Help"), 120, 120, 4200),
            static_cast<void (CommandWindow::*)()>(&Form4::PushButton11_Click));
    addLabel("Label1", QStringLiteral("Upper Left:"), 120, 690, 1335, 255);
    text3_ = addTextBox("Text3", QStringLiteral("Upper"), 1560, 660, 2760, 345);
    addLabel("Label2", QStringLiteral("Bottom Right:"), 120, 1170, 1335, 255);
    text4_ = addTextBox("Text4", QStringLiteral("Bottom"), 1560, 1140, 2760, 345);
    addLabel("Label3", QStringLiteral("Sheet Name:"), 120, 1650, 1335, 255);
    text5_ = addTextBox("Text5", QStringLiteral("Sheet"), 1560, 1620, 2760, 345);
    onClick(addButton("PushButton4", QStringLiteral("Extract"), 120, 2100, 4215),
            static_cast<void (CommandWindow::*)()>(&Form4::PushButton4_Click));
    onClick(addButton("PushButton1", QStringLiteral("Close"), 120, 2640, 4200),
            static_cast<void (CommandWindow::*)()>(&Form4::PushButton1_Click));
    new PointerFeedback(
        this, [this] { return pointerState(); }, [this](int state) { setPointerState(state); },
        {"PushButton1", "PushButton4", "PushButton11"}, {});
}

void Form4::Form_Load() {
    Procedure procedure(world_.desktop, cell_block_window::kLoad);
    const QString cursor = programFolder_ + QStringLiteral("/HAND-M.CUR");
    // Each case returns the number of the step to take next and the last returns Procedure::kEnd,
    // so the order is 100, 102, 104, then 106 or straight to 108, then 110 and 112.
    procedure.run(100, [&](int step) -> int {
        switch (step) {
            case 100:
                centreWindow(this);
                return 102;
            case 102:
                colourDialog(this);
                return 104;
            case 104:
                // A missing HAND-M.CUR skips step 106 and goes straight to the texts, leaving
                // handPointer_ as it was.
                return fileExists(cursor) ? 106 : 108;
            case 106:
                handPointer_ = loadHandPointer(programFolder_);
                return 108;
            case 108:
                text3_->setText(world_.settings.value(QStringLiteral("Upper")));
                return 110;
            case 110:
                text4_->setText(world_.settings.value(QStringLiteral("Bottom")));
                return 112;
            case 112:
                // Upper and Bottom take whatever value gives for a missing key; only the sheet
                // name has its own fallback, Sheet1.
                text5_->setText(world_.settings.value(QStringLiteral("Sheet"), "Sheet1"));
                return Procedure::kEnd;
            default:
                // Any other number is handed back to the Procedure, which decides what an unknown
                // step does.
                return procedure.unknownStep(step);
        }
    });
}

void Form4::PushButton4_Click() {
    // No check is made here: the three texts pass exactly as typed, empty ones included.
    extractCellBlock(world_, cell_block_window::kExtract, feedback_, text3_->text(), text4_->text(),
                     text5_->text());
}

void Form4::PushButton11_Click() {
    showHelpMessage(world_.desktop, cellBlockHelp(), cell_block_window::kHelp);
}

void Form4::PushButton1_Click() {
    // The Procedure is a temporary that lives only for this statement; with WA_DeleteOnClose set,
    // close() also has Qt delete the window.
    Procedure(world_.desktop, cell_block_window::kClose).step(100, [this] { close(); });
}

}  // namespace cellgrain
