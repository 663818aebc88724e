#include "windows/cell_block_window.h"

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

using namespace cell_block_window;

CellBlockWindow::CellBlockWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                                 QWidget* mainWindow, QString programFolder)
    : CommandWindow(world, mainFeedback, mainWindow, kObjectName,
                    QStringLiteral("Extract Cell Block"), 4440, 3165),
      programFolder_(std::move(programFolder)) {
    using Click = void (CommandWindow::*)();
    setAttribute(Qt::WA_DeleteOnClose);  // "Close" unloads the window
    onClick(addButton(kHelpButton, QStringLiteral("Help"), 120, 120, 4200),
            static_cast<Click>(&CellBlockWindow::onHelpClicked));
    addLabel(kUpperLeftLabel, QStringLiteral("Upper Left:"), 120, 690, 1335, 255);
    upperLeftBox_ = addTextBox(kUpperLeftBox, kUpperLeftKey, 1560, 660, 2760, 345);
    addLabel(kBottomRightLabel, QStringLiteral("Bottom Right:"), 120, 1170, 1335, 255);
    bottomRightBox_ = addTextBox(kBottomRightBox, kBottomRightKey, 1560, 1140, 2760, 345);
    addLabel(kSheetLabel, QStringLiteral("Sheet Name:"), 120, 1650, 1335, 255);
    sheetBox_ = addTextBox(kSheetBox, kSheetKey, 1560, 1620, 2760, 345);
    onClick(addButton(kExtractButton, QStringLiteral("Extract"), 120, 2100, 4215),
            static_cast<Click>(&CellBlockWindow::onExtractBlockClicked));
    onClick(addButton(kCloseButton, QStringLiteral("Close"), 120, 2640, 4200),
            static_cast<Click>(&CellBlockWindow::onCloseClicked));
    new PointerFeedback(
        this, [this] { return pointerState(); },
        [this](Pointer pointer) { setPointerState(pointer); },
        {kCloseButton, kExtractButton, kHelpButton}, {});
}

void CellBlockWindow::load() {
    Procedure procedure(world_.desktop, kLoad);
    const QString cursor = programFolder_ + QStringLiteral("/HAND-M.CUR");
    procedure.run(100, [&](int step) -> int {
        switch (step) {
            case 100:
                centreWindow(this);
                return 102;
            case 102:
                colourDialog(this);
                return 104;
            case 104:
                return fileExists(cursor) ? 106 : 108;
            case 106:
                handPointer_ = loadHandPointer(programFolder_);
                return 108;
            case 108:
                upperLeftBox_->setText(world_.settings.value(kUpperLeftKey));
                return 110;
            case 110:
                bottomRightBox_->setText(world_.settings.value(kBottomRightKey));
                return 112;
            case 112:
                sheetBox_->setText(world_.settings.value(kSheetKey, "Sheet1"));
                return Procedure::kEnd;
            default:
                return procedure.unknownStep(step);
        }
    });
}

void CellBlockWindow::onExtractBlockClicked() {
    extractCellBlock(world_, kExtract, feedback_, upperLeftBox_->text(), bottomRightBox_->text(),
                     sheetBox_->text());
}

void CellBlockWindow::onHelpClicked() { showHelpMessage(world_.desktop, cellBlockHelp(), kHelp); }

void CellBlockWindow::onCloseClicked() {
    Procedure(world_.desktop, kClose).step(100, [this] { close(); });
}

}  // namespace cellgrain
