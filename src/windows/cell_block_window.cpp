/*
 * Builds the "Extract Cell Block" dialog: boxes for the upper-left corner, the bottom-right corner
 * and the sheet name, each writing its changes to its setting, with Help, Extract and Close
 * buttons. The window is deleted when a close is accepted, so every new instance runs load().
 * load() steps through a Procedure that centres and colours the dialog, loads the hand pointer
 * only when the cursor file exists, and restores the three texts. Extract passes the three texts
 * to extractCellBlock through the base class's run machinery.
 */
#include "windows/cell_block_window.h"

#include <QLineEdit>
#include <QPushButton>

#include "commands/extract/extract_cell_block.h"
#include "commands/file_exists.h"
#include "commands/help_messages.h"
#include "commands/lists/folder_walk.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/window_settings.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"

namespace cellgrain {

using namespace cell_block_window;

CellBlockWindow::CellBlockWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                                 QWidget* mainWindow, QString programFolder)
    : CommandWindow(world, mainFeedback, mainWindow, kObjectName,
                    QStringLiteral("Extract Cell Block"), 4440, 3165),
      programFolder_(std::move(programFolder)) {
    using Click = void (CommandWindow::*)();
    // No mainClosing callback is set here, so closeEvent accepts every close, and thereby deletes
    // the window, except one that comes while a run this window owns is still going.
    setAttribute(Qt::WA_DeleteOnClose);  // "Close" unloads the window
    onClick(addButton(kHelpButton, QStringLiteral("Help"), 120, 120, 4200),
            static_cast<Click>(&CellBlockWindow::onHelpClicked));
    addLabel(kUpperLeftLabel, QStringLiteral("Upper Left:"), 120, 690, 1335, 255);
    upperLeftBox_ = addTextBox(kUpperLeftBox, window_settings::kUpperLeft, 1560, 660, 2760, 345);
    addLabel(kBottomRightLabel, QStringLiteral("Bottom Right:"), 120, 1170, 1335, 255);
    bottomRightBox_ =
        addTextBox(kBottomRightBox, window_settings::kBottomRight, 1560, 1140, 2760, 345);
    addLabel(kSheetLabel, QStringLiteral("Sheet Name:"), 120, 1650, 1335, 255);
    sheetBox_ = addTextBox(kSheetBox, window_settings::kSheet, 1560, 1620, 2760, 345);
    QPushButton* extract = addButton(kExtractButton, QStringLiteral("Extract"), 120, 2100, 4215);
    onClick(extract, static_cast<Click>(&CellBlockWindow::onExtractBlockClicked));
    // This must come before any click: runExtraction uses the RunButtons this call creates.
    setExtractButton(extract);
    onClick(addButton(kCloseButton, QStringLiteral("Close"), 120, 2640, 4200),
            static_cast<Click>(&CellBlockWindow::onCloseClicked));
    new PointerFeedback(
        this, [this] { return pointerState(); },
        [this](Pointer pointer) { setPointerState(pointer); },
        {kCloseButton, kExtractButton, kHelpButton}, {});
}

namespace {

// The steps of the window's load, numbered as its error reports name them.
enum LoadStep : int {
    // The numbers go up by two from 100. Each case of load() returns the step that follows, so the
    // order comes from those returns, not from these values.
    kCentre = 100,
    kColour = 102,
    kTestHandPointer = 104,
    kLoadHandPointer = 106,
    kShowUpperLeft = 108,
    kShowBottomRight = 110,
    kShowSheet = 112,
};

}  // namespace

void CellBlockWindow::load() {
    Procedure procedure(world_.desktop, kLoad);
    // This is the file kTestHandPointer checks. For a program folder /opt/cg, for example, it is
    // /opt/cg/HAND-M.CUR.
    const QString cursor = programFolder_ + QStringLiteral("/HAND-M.CUR");
    procedure.run(kCentre, [&](int step) -> int {
        switch (step) {
            case kCentre:
                centreWindow(this);
                return kColour;
            case kColour:
                colourDialog(this);
                return kTestHandPointer;
            case kTestHandPointer:
                // When the cursor file is missing, the pointer load is skipped: handPointer_ keeps
                // what it held and the three boxes are still filled.
                return fileExists(cursor) ? kLoadHandPointer : kShowUpperLeft;
            case kLoadHandPointer:
                handPointer_ = loadHandPointer(programFolder_);
                return kShowUpperLeft;
            case kShowUpperLeft:
                upperLeftBox_->setText(world_.settings.text(window_settings::kUpperLeft));
                return kShowBottomRight;
            case kShowBottomRight:
                bottomRightBox_->setText(world_.settings.text(window_settings::kBottomRight));
                return kShowSheet;
            case kShowSheet:
                // A failure in this last step goes straight to the end of the procedure.
                procedure.onFailureGoTo(Procedure::kEnd);  // the load's last step
                sheetBox_->setText(world_.settings.text(window_settings::kSheet));
                return Procedure::kEnd;
            default:
                // Any step number outside the cases goes to the Procedure's handling of unknown
                // steps, and its answer becomes the next step.
                return procedure.unknownStep(step);
        }
    });
}

void CellBlockWindow::onExtractBlockClicked() {
    runExtraction([this] {
        extractCellBlock(world_, kExtract, feedback_, upperLeftBox_->text(),
                         bottomRightBox_->text(), sheetBox_->text());
    });
}

void CellBlockWindow::onHelpClicked() { showHelpMessage(world_.desktop, cellBlockHelp(), kHelp); }

void CellBlockWindow::onCloseClicked() {
    // The close runs as step 100 of kClose, so a failure in it is reported under that procedure
    // and step.
    Procedure(world_.desktop, kClose).step(100, [this] { close(); });
}

}  // namespace cellgrain
