#include "commands/extract/extract_text_sets.h"

#include <vector>

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/per_file_frame.h"
#include "commands/lists/folder_walk.h"
#include "commands/procedure.h"

namespace cellgrain {

void extractTextSets(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     const QStringList& textSet) {
    Procedure procedure(world.desktop, handler);
    PerFileFrame frame(
        world, window, procedure,
        {.loop = 106, .quit = 142, .title = PerFileFrame::Title::LookingAtOnly, .after = 148});
    ThrottledYield yield(world.desktop);
    StepLoop values(126, frame.quit()), entries(134, 138);
    CollectedCells collected;
    QString text;
    ResultOrigin origin;
    QStringList lowered;
    for (const QString& entry : textSet) lowered << entry.toLower();

    frame.run(100, nullptr, [&](int step) -> int {
        switch (step) {
            case 100:
                return world.files.isEmpty() ? 154 : 102;
            case 102:
                window.setPointer(Pointer::Busy);
                return 104;
            case 104:
                return textSet.isEmpty() ? 156 : 106;
            case 122:
                collected.clear();
                collected = usedRangeWalk(frame.workbook());
                return 124;
            case 124:
                return values.startOver(collected.size());
            case 126: {
                const CollectedCell& cell = values.in(collected);
                text = cell.value.toText();
                origin = cell.origin(frame.path());
                return 128;
            }
            case 128:
                yield();
                return 130;
            case 130:
                window.enableResults(false);
                return 132;
            case 132:
                return entries.start(0, lowered.size() - 1);
            case 134:
                if (text.toLower().contains(lowered[static_cast<qsizetype>(entries.index())])) {
                    // The duplicate test looks for the whole row, path included when shown.
                    const QString row = world.showFilename() ? frame.path() + ' ' + text : text;
                    addResult(world, frame.path(), text, row, origin);
                }
                return 136;
            case 136:
                return entries.next();
            case 138:
                window.enableResults(true);
                return 140;
            case 140:
                return values.next();
            case 148:
                window.setPointer(Pointer::Arrow);
                return 150;
            case 150:
                window.setResultsHeader(QStringLiteral("Results"));
                return 152;
            case 152:
                window.closeWindow();
                return Procedure::kEnd;
            case 154:
                return procedure.endWithMessage(kNoFilesAdded);
            case 156:
                procedure.onFailureGoTo(148);
                window.setPointer(Pointer::Arrow);
                world.desktop.message(
                    QStringLiteral("Fill out combobox text to use to extract lines."));
                return 148;
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
