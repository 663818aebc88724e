#include "commands/extract/extract_containing.h"

#include <optional>

#include "commands/command_world.h"
#include "commands/extract/case_blind_search.h"
#include "commands/extract/host_check.h"
#include "commands/extract/per_file_frame.h"
#include "commands/extract/result_rule.h"
#include "commands/extract/text_match.h"
#include "commands/extract/walks.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"

namespace cellgrain {

namespace {

const QString kFillOutText = QStringLiteral("Fill out text.");

// The steps of "Extract All Cells Containing This Text:", numbered as its error reports name them.
enum Step : int {
    kClearCollected = 100,
    kTestSearchText = 102,
    kTestFileList = 104,
    kTestHostRunning = 106,
    // The per-file frame's opening steps.
    kFileLoop = 108,
    kTakePath = 110,
    kBusyBeforeOpen = 112,
    kOpenWorkbook = 114,
    kBusyAfterOpen = 116,
    kTakeWorkbook = 118,
    kBusyBeforeWork = 120,
    kFindCells = 122,
    kValueLoop = 124,
    kTakeValue = 126,
    kTestValueHoldsText = 128,
    // The result rule, with the duplicate test.
    kTestKeepDuplicates = 130,
    kTestShowFilenameKept = 132,
    kAppendKeptWithPath = 134,
    kAppendKept = 136,
    kTestDuplicate = 138,
    kTestShowFilename = 140,
    kAppendWithPath = 142,
    kAppend = 144,
    kNextValue = 146,
    // The frame's closing steps.
    kQuitHost = 148,
    kArrowAfterQuit = 150,
    kNextFile = 152,
    kSayNoFilesAdded = 154,
    kSayFillOutText = 156,
};

// Every step in table order.
// clang-format off
constexpr int kTable[] = {
    kClearCollected, kTestSearchText, kTestFileList, kTestHostRunning, kFileLoop, kTakePath,
    kBusyBeforeOpen, kOpenWorkbook, kBusyAfterOpen, kTakeWorkbook, kBusyBeforeWork, kFindCells,
    kValueLoop, kTakeValue, kTestValueHoldsText, kTestKeepDuplicates, kTestShowFilenameKept,
    kAppendKeptWithPath, kAppendKept, kTestDuplicate, kTestShowFilename, kAppendWithPath, kAppend,
    kNextValue, kQuitHost, kArrowAfterQuit, kNextFile, kSayNoFilesAdded, kSayFillOutText
};
// clang-format on
static_assert(step_table::inOrder(kTable));

constexpr PerFileFrame::Layout kFrame = PerFileFrame::named(kFindCells);
static_assert(PerFileFrame::fits(kTable, kFrame));

constexpr ResultRule::Layout kRule = ResultRule::named(kNextValue);
static_assert(ResultRule::fits(kTable, kRule));

}  // namespace

void extractCellsContaining(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                            const std::function<QString()>& searchText) {
    PerFileFrame frame(world, handler, window, kFrame);
    Procedure& procedure = frame.procedure();
    ResultRule rule(world, kRule);
    StepLoop values(kTakeValue, kQuitHost);
    CollectedCells collected;
    // The current cell's text and origin, kept beside the loop for the rule to read in place.
    QString text;
    ResultOrigin origin;
    // The box's text the value test last looked for, and that test.
    QString box;
    std::optional<CaseBlindSearch> held;
    // Under a regular expression, the pattern again, for the part of each value it matched.
    std::optional<TextMatch> pattern;

    // Under -l and -m the walk stops early: the sheets it does not reach are not read.
    frame.readOnDemand();
    frame.endWith(kSayNoFilesAdded, kNoFilesAdded);
    frame.endWith(kSayFillOutText, kFillOutText);

    frame.run(kClearCollected, &rule, [&](int step) -> int {
        switch (step) {
            case kClearCollected:
                collected.clear();
                return kTestSearchText;
            case kTestSearchText:
                return searchText().isEmpty() ? kSayFillOutText : kTestFileList;
            case kTestFileList:
                return world.files.isEmpty() ? kSayNoFilesAdded : kTestHostRunning;
            case kTestHostRunning:
                return hostAlreadyRunning(world) ? Procedure::kEnd : kFileLoop;
            case kFindCells:
                collected.clear();
                collected = findWalk(frame.workbook(), searchText(), frame.commandRun(),
                                     world.search.get());
                frame.countMatches(collected.size());
                return kValueLoop;
            case kValueLoop:
                return values.startOver(collected.size());
            case kTakeValue: {
                const CollectedCells::Place at =
                    collected.place(static_cast<std::size_t>(values.index()));
                at.cell.valueText(text);
                placeOrigin(origin, frame.path(), at.sheet, at.cell.row(), at.cell.column());
                if (world.search && world.search->match.regex) {
                    if (!pattern) pattern.emplace(searchText(), world.search->match);
                    QStringView part;
                    origin.match = pattern->find(text, &part) ? part.toString() : QString();
                }
                rule.refer(origin.file, text, text, origin);
                return kTestValueHoldsText;
            }
            case kTestValueHoldsText: {
                // A walk in a search scope took only the cells whose value holds the text.
                if (world.search) return kTestKeepDuplicates;
                // The box as it reads now: the person may have changed it while the walk
                // yielded.
                const QString now = searchText();
                if (!held || now != box) {
                    box = now;
                    held.emplace(box, CaseMapping::Lower);
                }
                return held->foundIn(text) ? kTestKeepDuplicates : kNextValue;
            }
            case kNextValue:
                return values.next();
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
