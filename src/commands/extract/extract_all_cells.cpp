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
    std::vector<CollectedCell> collected;

    procedure.run(100, [&](int step) -> int {
        if (const auto next = frame.handle(step)) return *next;
        if (const auto next = rule.handle(step, &procedure)) return *next;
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
                return values.start(0, static_cast<long long>(collected.size()) - 1);
            case 124: {
                const CollectedCell& cell = collected[static_cast<std::size_t>(values.index())];
                const QString text = cell.value.toText();
                rule.set(frame.path(), text, text, cell.origin(frame.path()));
                return rule.first();
            }
            case 132:
                return values.next();
            case 140:
                world.desktop.message(QStringLiteral(
                    "Excel is already open, please close and try again. Use CTRL+ALT+DEL if "
                    "necessary."));
                return Procedure::kEnd;
            case 142:
                world.desktop.message(QStringLiteral("No files added."));
                return Procedure::kEnd;
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
