#include "commands/extract/extract_all_cells.h"

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/host_check.h"
#include "commands/extract/per_file_frame.h"
#include "commands/extract/result_rule.h"
#include "commands/extract/walks.h"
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
    // The per-file frame's opening steps.
    kFileLoop = 106,
    kTakePath = 108,
    kBusyBeforeOpen = 110,
    kOpenWorkbook = 112,
    kBusyAfterOpen = 114,
    kTakeWorkbook = 116,
    kBusyBeforeWork = 118,
    kWalkUsedRange = 120,
    kValueLoop = 122,
    kTakeValue = 124,
    // The result rule, without the duplicate test.
    kTestShowFilename = 126,
    kAppendWithPath = 128,
    kAppend = 130,
    kNextValue = 132,
    // The frame's closing steps.
    kQuitHost = 134,
    kArrowAfterQuit = 136,
    kNextFile = 138,
    kSayHostAlreadyOpen = 140,
    kSayNoFilesAdded = 142,
};

// Every step in table order.
// clang-format off
constexpr int kTable[] = {
    kClearCollected, kTestFileList, kTestHostRunning, kFileLoop, kTakePath, kBusyBeforeOpen,
    kOpenWorkbook, kBusyAfterOpen, kTakeWorkbook, kBusyBeforeWork, kWalkUsedRange, kValueLoop,
    kTakeValue, kTestShowFilename, kAppendWithPath, kAppend, kNextValue, kQuitHost,
    kArrowAfterQuit, kNextFile, kSayHostAlreadyOpen, kSayNoFilesAdded
};
// clang-format on
static_assert(step_table::inOrder(kTable));

constexpr PerFileFrame::Layout kFrame = PerFileFrame::named(kWalkUsedRange);
static_assert(PerFileFrame::fits(kTable, kFrame));

constexpr ResultRule::Layout kRule = ResultRule::named(kNextValue);
static_assert(ResultRule::fits(kTable, kRule));

}  // namespace

void extractAllCellsFromFile(const CommandWorld& world, HandlerName handler,
                             WindowFeedback& window) {
    PerFileFrame frame(world, handler, window, kFrame);
    Procedure& procedure = frame.procedure();
    ResultRule rule(world, kRule);
    StepLoop values(kTakeValue, kQuitHost);
    CollectedCells collected;
    // The current cell's text and origin, kept beside the loop for the rule to read in place: a
    // cell costs no copy of the path or the sheet's name, and its text is copied into room that
    // `text` and `spare` (the room of the one before) hand back and forth.
    QString text, spare;
    ResultOrigin origin;
    // The take step's work for the loop's current cell.
    const auto take = [&] {
        const CollectedCells::Place at = collected.place(static_cast<std::size_t>(values.index()));
        // Nothing changes before the cell is read, so a cell that can't be read leaves the rule
        // with the last one, as a copy into it would.
        at.cell.valueText(spare);
        text.swap(spare);
        placeOrigin(origin, frame.path(), at.sheet, at.cell.row(), at.cell.column());
        rule.refer(origin.file, text, text, origin);
        return int{kTestShowFilename};
    };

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
            case kTakeValue:
                // The cells' steps, each cell's after the one before, in this one call.
                return frame.valueSteps(values, kNextValue, rule, take);
            case kNextValue:
                return values.next();
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
