#include "commands/extract/extract_without.h"

#include <algorithm>
#include <optional>

#include "commands/command_world.h"
#include "commands/extract/host_check.h"
#include "commands/extract/per_file_frame.h"
#include "commands/extract/result_rule.h"
#include "commands/extract/walks.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"

namespace cellgrain {

namespace {

const QString kFillOutText = QStringLiteral("Fill out text.");

// How many texts ahead the results list's slot for a text's exact-text test is fetched.
constexpr std::size_t kPrefetchAhead = 8;

// The steps of "Extract All Cells Without This Text:", numbered as its error reports name them.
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
    kWalkCellsWithout = 122,
    kValueLoop = 124,
    kTakeValue = 126,
    // The result rule, with the duplicate test.
    kTestKeepDuplicates = 128,
    kTestShowFilenameKept = 130,
    kAppendKeptWithPath = 132,
    kAppendKept = 134,
    kTestDuplicate = 136,
    kTestShowFilename = 138,
    kAppendWithPath = 140,
    kAppend = 142,
    kNextValue = 144,
    // The frame's closing steps.
    kQuitHost = 146,
    kArrowAfterQuit = 148,
    kNextFile = 150,
    kSayNoFilesAdded = 152,
    kSayFillOutText = 154,
};

// Every step in table order.
// clang-format off
constexpr int kTable[] = {
    kClearCollected, kTestSearchText, kTestFileList, kTestHostRunning, kFileLoop, kTakePath,
    kBusyBeforeOpen, kOpenWorkbook, kBusyAfterOpen, kTakeWorkbook, kBusyBeforeWork,
    kWalkCellsWithout, kValueLoop, kTakeValue, kTestKeepDuplicates, kTestShowFilenameKept,
    kAppendKeptWithPath, kAppendKept, kTestDuplicate, kTestShowFilename, kAppendWithPath, kAppend,
    kNextValue, kQuitHost, kArrowAfterQuit, kNextFile, kSayNoFilesAdded, kSayFillOutText
};
// clang-format on
static_assert(step_table::inOrder(kTable));

constexpr PerFileFrame::Layout kFrame = PerFileFrame::named(kWalkCellsWithout);
static_assert(PerFileFrame::fits(kTable, kFrame));

constexpr ResultRule::Layout kRule = ResultRule::named(kNextValue);
static_assert(ResultRule::fits(kTable, kRule));

}  // namespace

void extractCellsWithout(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                         const QString& searchText) {
    PerFileFrame frame(world, handler, window, kFrame);
    Procedure& procedure = frame.procedure();
    ResultRule rule(world, kRule);
    StepLoop values(kTakeValue, kQuitHost);
    CollectedTexts collected;
    // The current cell's text and origin, kept beside the loop for the rule to read in place.
    QString text;
    ResultOrigin origin;
    // The exact-text test of a text some way ahead of the text at `index`: its place in a large
    // list is fetched from memory while this one and those between are tested; half way there,
    // when the place has come, the listed text a duplicate is compared with is fetched in turn.
    const auto prefetchAhead = [&](std::size_t index, std::size_t last) {
        world.results.prefetchExact(collected.hash(std::min(index + kPrefetchAhead, last)));
        world.results.prefetchExactText(collected.hash(std::min(index + kPrefetchAhead / 2, last)));
    };

    frame.endWith(kSayNoFilesAdded, kNoFilesAdded);
    frame.endWith(kSayFillOutText, kFillOutText);
    const SearchScope* scope = world.search.get();
    frame.walkAhead(
        [&searchText, scope](const host::Workbook& book, const std::atomic<bool>& stop) {
            return withoutTextWalk(book, searchText, stop, scope);
        });

    // The take step's work for the loop's current cell.
    const auto take = [&]() -> int {
        auto index = static_cast<std::size_t>(values.index());
        // A cell whose text the list holds while duplicates aren't kept would go through
        // the rule's tests to the next cell and add nothing: such cells are passed over
        // here, each by the same two tests, and the run is paced for each as for a step.
        // Only once the test has begun, so that asking it can't fail a step.
        const std::size_t last = collected.size() - 1;
        for (;; ++index) {
            prefetchAhead(index, last);
            if (!world.results.exactTestBegun() || world.keepDuplicates() ||
                !world.results.containsExact(collected.text(index), collected.hash(index))) {
                break;
            }
            if (values.next() == kQuitHost) return kQuitHost;
            if (!frame.commandRun().pace()) return kTakeValue;  // where the frame stops
        }
        // Into the room of the text before, unless the list took that text as it was.
        const QStringView shown = collected.text(index);
        text.resize(shown.size());
        std::copy_n(shown.data(), shown.size(), text.data());
        placeOrigin(origin, frame.path(), collected.sheet(index), collected.row(index),
                    collected.column(index));
        rule.refer(origin.file, text, text, origin);
        rule.knowTestHash(collected.hash(index));
        return kTestKeepDuplicates;
    };

    frame.run(kClearCollected, &rule, [&](int step) -> int {
        switch (step) {
            case kClearCollected:
                collected.clear();
                return kTestSearchText;
            case kTestSearchText:
                return searchText.isEmpty() ? kSayFillOutText : kTestFileList;
            case kTestFileList:
                return world.files.isEmpty() ? kSayNoFilesAdded : kTestHostRunning;
            case kTestHostRunning:
                return hostAlreadyRunning(world) ? Procedure::kEnd : kFileLoop;
            case kWalkCellsWithout:
                collected.clear();
                if (std::optional<CollectedTexts> walked = frame.walkedAhead()) {
                    collected = std::move(*walked);
                } else {
                    collected =
                        withoutTextWalk(frame.workbook(), searchText, frame.commandRun(), scope);
                }
                frame.countMatches(collected.size());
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
