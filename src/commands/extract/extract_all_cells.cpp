#include "commands/extract/extract_all_cells.h"

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/per_file_frame.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"

namespace cellgrain {

void extractAllCellsFromFile(const CommandWorld& world, HandlerName handler,
                             WindowFeedback& window) {
    Procedure procedure(world.desktop, handler);
    PerFileFrame frame(world, window, procedure, {.loop = 106, .quit = 134});
    ResultRule rule(world, 126, 132, ResultRule::Duplicates::Kept);
    StepLoop values(124, frame.quit());
    CollectedCells collected;
    // The current cell's text and origin, kept beside the loop for the rule to read in place: a
    // cell costs no copy of the path, the sheet's name or a stored text. `shown` is the text: a
    // stored text where the workbook keeps it, or `text`, the value turned into text (`spare`
    // keeps the room of the one before).
    QString text, spare;
    const QString* shown = &text;
    ResultOrigin origin;

    frame.run(100, &rule, [&](int step) -> int {
        switch (step) {
            case 100:
                collected.clear();
                return 102;
            case 102:
                return world.files.isEmpty() ? 142 : 104;
            case 104:
                return hostAlreadyRunning(world) ? 140 : 106;
            case 120:
                collected.clear();
                collected = usedRangeWalk(frame.workbook());
                return 122;
            case 122:
                return values.startOver(collected.size());
            case 124: {
                const CollectedCells::Place at =
                    collected.place(static_cast<std::size_t>(values.index()));
                // Nothing changes before the cell is read, so a cell that can't be read leaves
                // the rule with the last one, as a copy into it would.
                const QString* stored = at.cell.storedText();
                if (!stored) {
                    at.cell.valueText(spare);
                    text.swap(spare);
                }
                shown = stored ? stored : &text;
                if (!origin.file.isSharedWith(frame.path())) origin.file = frame.path();
                if (!origin.sheet.isSharedWith(at.sheet)) origin.sheet = at.sheet;
                origin.row = at.cell.row();
                origin.column = at.cell.column();
                rule.refer(origin.file, *shown, *shown, origin);
                return rule.first();
            }
            case 132: {
                const int next = values.next();
                if (next != 124 && shown != &text) {
                    // The workbook closes after its last cell: the rule keeps a copy of its text.
                    text = *shown;
                    shown = &text;
                    rule.refer(origin.file, text, text, origin);
                }
                return next;
            }
            case 140:
                return procedure.endWithMessage(kHostAlreadyOpen);
            case 142:
                return procedure.endWithMessage(kNoFilesAdded);
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
