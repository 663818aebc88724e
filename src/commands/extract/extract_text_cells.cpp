#include "commands/extract/extract_text_cells.h"

#include <vector>

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/per_file_frame.h"
#include "commands/procedure.h"

namespace cellgrain {

namespace {

const QString kFillOutText = QStringLiteral("Fill out text.");

}  // namespace

void extractCellsContaining(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                            const std::function<QString()>& searchText) {
    Procedure procedure(world.desktop, handler);
    PerFileFrame frame(world, window, procedure, {.loop = 108, .quit = 148});
    ResultRule rule(world, 130, 146, ResultRule::Duplicates::Tested);
    StepLoop values(126, frame.quit());
    std::vector<CollectedCell> collected;
    QString text;

    frame.run(100, &rule, [&](int step) -> int {
        switch (step) {
            case 100:
                collected.clear();
                return 102;
            case 102:
                return searchText().isEmpty() ? 156 : 104;
            case 104:
                return world.files.isEmpty() ? 154 : 106;
            case 106:
                return hostAlreadyRunning(world) ? Procedure::kEnd : 108;
            case 122:
                collected.clear();
                collected = findWalk(frame.workbook(), searchText(), world.desktop);
                return 124;
            case 124:
                return values.startOver(collected.size());
            case 126: {
                const CollectedCell& cell = values.in(collected);
                text = cell.value.toText();
                rule.set(frame.path(), text, text, cell.origin(frame.path()));
                return 128;
            }
            case 128:
                // The box as it reads now: the person may have changed it while the walk
                // yielded.
                return text.toLower().contains(searchText().toLower()) ? rule.first() : 146;
            case 146:
                return values.next();
            case 154:
                return procedure.endWithMessage(kNoFilesAdded);
            case 156:
                return procedure.endWithMessage(kFillOutText);
            default:
                return procedure.unknownStep(step);
        }
    });
}

void extractCellsWithout(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                         const QString& searchText) {
    Procedure procedure(world.desktop, handler);
    PerFileFrame frame(world, window, procedure, {.loop = 108, .quit = 146});
    ResultRule rule(world, 128, 144, ResultRule::Duplicates::Tested);
    StepLoop values(126, frame.quit());
    std::vector<CollectedCell> collected;

    frame.run(100, &rule, [&](int step) -> int {
        switch (step) {
            case 100:
                collected.clear();
                return 102;
            case 102:
                return searchText.isEmpty() ? 154 : 104;
            case 104:
                return world.files.isEmpty() ? 152 : 106;
            case 106:
                return hostAlreadyRunning(world) ? Procedure::kEnd : 108;
            case 122:
                collected.clear();
                collected = withoutTextWalk(frame.workbook(), searchText);
                return 124;
            case 124:
                return values.startOver(collected.size());
            case 126: {
                const CollectedCell& cell = values.in(collected);
                const QString& text = cell.value.textValue();
                rule.set(frame.path(), text, text, cell.origin(frame.path()));
                return rule.first();
            }
            case 144:
                return values.next();
            case 152:
                return procedure.endWithMessage(kNoFilesAdded);
            case 154:
                return procedure.endWithMessage(kFillOutText);
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
