#include "commands/extract/extract_all_cells.h"

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/per_file_frame.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"

namespace cellgrain {

void extractAllCellsFromFile(const CommandWorld& world, WindowFeedback& window) {
    Procedure procedure(world.desktop, QStringLiteral("Form1"),
                        QStringLiteral("PushButton3_Click"));
    PerFileFrame frame(world, window, procedure, {.loop = 106, .quit = 134});
    ResultRule rule(world, 126, 132, ResultRule::Duplicates::Kept);
    StepLoop values(124, frame.quit());
    CollectedCells collected;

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
                const CollectedCell cell = values.in(collected);
                const QString text = cell.value.toText();
                rule.set(frame.path(), text, text, cell.origin(frame.path()));
                return rule.first();
            }
            case 132:
                return values.next();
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
