#include "commands/extract/extract_all_cells.h"

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/per_file_frame.h"
#include "commands/extract/result_rule.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"

namespace cellgrain {

namespace {

// The steps of "Extract All Cells From File", numbered as its error reports name them.
enum Step : int {
    kClearCollected = 100,
    kTestFileList = 102,
    kTestHostRunning = 104,
    kFileLoop = 106,  // the per-file frame's opening steps, 106 to 118
    kWalkUsedRange = 120,
    kValueLoop = 122,
    kTakeValue = 124,
    kAddValue = 126,  // the result rule without the duplicate test, 126 to 130
    kNextValue = 132,
    kQuitHost = 134,  // the per-file frame's closing steps, 134 to 138
    kSayHostAlreadyOpen = 140,
    kSayNoFilesAdded = 142,
};

constexpr PerFileFrame::Layout kFrame = PerFileFrame::layout(kFileLoop, kQuitHost);
static_assert(kFrame.body == kWalkUsedRange);
constexpr ResultRule::Layout kRule = ResultRule::withoutDuplicateTest(kAddValue, kNextValue);

}  // namespace

void extractAllCellsFromFile(const CommandWorld& world, HandlerName handler,
                             WindowFeedback& window) {
    PerFileFrame frame(world, handler, window, kFrame);
    Procedure& procedure = frame.procedure();
    ResultRule rule(world, kRule);
    StepLoop values(kTakeValue, kQuitHost);
    CollectedCells collected;
    // The current cell's text and origin, kept beside the loop for the rule to read in place: a
    // cell costs no copy of the path, the sheet's name or a stored text. `shown` is the text: a
    // stored text where the workbook keeps it, or `text`, the value turned into text (`spare`
    // keeps the room of the one before).
    QString text, spare;
    const QString* shown = &text;
    ResultOrigin origin;

    frame.endWith(kSayHostAlreadyOpen, kHostAlreadyOpen);
    frame.endWith(kSayNoFilesAdded, kNoFilesAdded);

    frame.run(kClearCollected, &rule, [&](int step) -> int {
        switch (step) {
            case kClearCollected:
                collected.clear();
                return kTestFileList;
            case kTestFileList:
                return world.files.isEmpty() ? kSayNoFilesAdded : kTestHostRunning;
            case kTestHostRunning:
                return hostAlreadyRunning(world) ? kSayHostAlreadyOpen : kFileLoop;
            case kWalkUsedRange:
                collected.clear();
                collected = usedRangeWalk(frame.workbook(), &frame.commandRun());
                return kValueLoop;
            case kValueLoop:
                return values.startOver(collected.size());
            case kTakeValue: {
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
                return kAddValue;
            }
            case kNextValue: {
                const int next = values.next();
                if (next != kTakeValue && shown != &text) {
                    // The workbook closes after its last cell: the rule keeps a copy of its text.
                    text = *shown;
                    shown = &text;
                    rule.refer(origin.file, text, text, origin);
                }
                return next;
            }
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
