#include "commands/extract/extract_text_sets.h"

#include <algorithm>
#include <vector>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/host_check.h"
#include "commands/extract/per_file_frame.h"
#include "commands/extract/result_rule.h"
#include "commands/extract/text_set_search.h"
#include "commands/extract/walks.h"
#include "commands/lists/folder_walk.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"

namespace cellgrain {

namespace {

// The steps of the text-sets window's "Start Extracting", numbered as its error reports name them.
enum Step : int {
    kTestFileList = 100,
    kShowBusy = 102,
    kTestTextSet = 104,
    // The per-file frame's opening steps.
    kFileLoop = 106,
    kTakePath = 108,
    kShowLookingAt = 110,
    kBusyBeforeOpen = 112,
    kOpenWorkbook = 114,
    kBusyAfterOpen = 116,
    kTakeWorkbook = 118,
    kBusyBeforeWork = 120,
    kWalkUsedRange = 122,
    kValueLoop = 124,
    kTakeValue = 126,
    kYield = 128,
    kDisableResults = 130,
    kEntryLoop = 132,
    kAddIfHeld = 134,  // adds by the result rule, outside the table
    kNextEntry = 136,
    kEnableResults = 138,
    kNextValue = 140,
    // The frame's closing steps.
    kQuitHost = 142,
    kArrowAfterQuit = 144,
    kNextFile = 146,
    kShowArrow = 148,
    kShowResultsTitle = 150,
    kCloseWindow = 152,
    kSayNoFilesAdded = 154,
    kSayFillOutTextSet = 156,
};

// Every step in table order.
// clang-format off
constexpr int kTable[] = {
    kTestFileList, kShowBusy, kTestTextSet, kFileLoop, kTakePath, kShowLookingAt, kBusyBeforeOpen,
    kOpenWorkbook, kBusyAfterOpen, kTakeWorkbook, kBusyBeforeWork, kWalkUsedRange, kValueLoop,
    kTakeValue, kYield, kDisableResults, kEntryLoop, kAddIfHeld, kNextEntry, kEnableResults,
    kNextValue, kQuitHost, kArrowAfterQuit, kNextFile, kShowArrow, kShowResultsTitle, kCloseWindow,
    kSayNoFilesAdded, kSayFillOutTextSet
};
// clang-format on
static_assert(step_table::inOrder(kTable));

constexpr PerFileFrame::Layout kFrame =
    PerFileFrame::named(kWalkUsedRange, PerFileFrame::Title::LookingAtOnly, kShowArrow);
static_assert(PerFileFrame::fits(kTable, kFrame));

}  // namespace

void extractTextSets(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     const QStringList& textSet) {
    PerFileFrame frame(world, handler, window, kFrame);
    Procedure& procedure = frame.procedure();
    StepLoop values(kTakeValue, kQuitHost), entries(kAddIfHeld, kEnableResults);
    CollectedCells collected;
    QString text;
    ResultOrigin origin;
    // The set's texts found in the current cell, looked for in one pass.
    const TextSetSearch search(textSet, world.search ? world.search->match : MatchRule{});
    std::vector<std::uint32_t> found;

    // Under -l and -m the walk ends with the cell that fills the scope, which it counts: the
    // sheets after that cell are not read.
    const std::size_t limit = world.search ? world.search->maxMatches : 0;
    const auto holdsSome = [&](const host::StoredCell& cell) {
        cell.valueText(text);
        search.find(text, found);
        return !found.empty();
    };
    frame.readOnDemand();
    frame.endWith(kSayNoFilesAdded, kNoFilesAdded);

    frame.run(kTestFileList, nullptr, [&](int step) -> int {
        switch (step) {
            case kTestFileList:
                return world.files.isEmpty() ? kSayNoFilesAdded : kShowBusy;
            case kShowBusy:
                window.setPointer(Pointer::Busy);
                return kTestTextSet;
            case kTestTextSet:
                return textSet.isEmpty() ? kSayFillOutTextSet : kFileLoop;
            case kWalkUsedRange: {
                collected.clear();
                if (limit == 0) {
                    collected = usedRangeWalk(frame.workbook(), &frame.commandRun());
                    return kValueLoop;
                }
                std::size_t matched = 0;
                collected =
                    usedRangeWalk(frame.workbook(), frame.commandRun(), limit, holdsSome, matched);
                frame.countMatches(matched);
                return kValueLoop;
            }
            case kValueLoop:
                return values.startOver(collected.size());
            case kTakeValue: {
                const CollectedCells::Place at =
                    collected.place(static_cast<std::size_t>(values.index()));
                at.cell.valueText(text);
                search.find(text, found);
                placeOrigin(origin, frame.path(), at.sheet, at.cell.row(), at.cell.column());
                return kYield;
            }
            case kYield:
                frame.commandRun().pace();  // a stop ends the run after this step
                return kDisableResults;
            case kDisableResults:
                window.enableResults(false);
                return kEntryLoop;
            case kEntryLoop:
                // Only the texts the cell holds: a row for each, as a test of every text of the
                // set in turn adds them. Without duplicates kept, the first adds the row unless
                // the list holds it, and each after it finds it there: one is asked.
                return entries.startOver(
                    world.keepDuplicates() ? found.size() : std::min<std::size_t>(found.size(), 1));
            case kAddIfHeld: {
                // The duplicate test looks for the whole row, path included when shown.
                const QString row = world.showFilename() ? frame.path() + ' ' + text : text;
                // Each row a text of the set adds tells that text; the one row asked for, the
                // text the set reports.
                const std::uint32_t which = world.keepDuplicates()
                                                ? found[static_cast<std::size_t>(entries.index())]
                                                : search.reported(found);
                origin.match = search.matched(text, which);
                addResult(world, frame.path(), text, row, origin);
                return kNextEntry;
            }
            case kNextEntry:
                return entries.next();
            case kEnableResults:
                window.enableResults(true);
                return kNextValue;
            case kNextValue:
                // The walk ended with the cell that filled the search scope, if any did.
                return values.next();
            case kShowArrow:
                window.setPointer(Pointer::Arrow);
                return kShowResultsTitle;
            case kShowResultsTitle:
                window.setResultsHeader(QStringLiteral("Results"));
                return kCloseWindow;
            case kCloseWindow:
                procedure.onFailureGoTo(Procedure::kEnd);
                window.closeWindow();
                return Procedure::kEnd;
            case kSayFillOutTextSet:
                procedure.onFailureGoTo(kShowArrow);
                window.setPointer(Pointer::Arrow);
                world.desktop.message(
                    QStringLiteral("Fill out combobox text to use to extract lines."));
                return kShowArrow;
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
