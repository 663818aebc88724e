#include "commands/extract/extract_text_cells.h"

#include <algorithm>
#include <optional>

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

const QString kFillOutText = QStringLiteral("Fill out text.");

namespace containing {

// The steps of "Extract All Cells Containing This Text:", numbered as its error reports name them.
enum Step : int {
    kClearCollected = 100,
    kTestSearchText = 102,
    kTestFileList = 104,
    kTestHostRunning = 106,
    kFileLoop = 108,  // the per-file frame's opening steps, 108 to 120
    kFindCells = 122,
    kValueLoop = 124,
    kTakeValue = 126,
    kTestValueHoldsText = 128,
    kAddValue = 130,  // the result rule with the duplicate test, 130 to 144
    kNextValue = 146,
    kQuitHost = 148,  // the per-file frame's closing steps, 148 to 152
    kSayNoFilesAdded = 154,
    kSayFillOutText = 156,
};

constexpr PerFileFrame::Layout kFrame = PerFileFrame::layout(kFileLoop, kQuitHost);
static_assert(kFrame.body == kFindCells);
constexpr ResultRule::Layout kRule = ResultRule::withDuplicateTest(kAddValue, kNextValue);

}  // namespace containing

namespace without {

// The steps of "Extract All Cells Without This Text:".
enum Step : int {
    kClearCollected = 100,
    kTestSearchText = 102,
    kTestFileList = 104,
    kTestHostRunning = 106,
    kFileLoop = 108,  // the per-file frame's opening steps, 108 to 120
    kWalkCellsWithout = 122,
    kValueLoop = 124,
    kTakeValue = 126,
    kAddValue = 128,  // the result rule with the duplicate test, 128 to 142
    kNextValue = 144,
    kQuitHost = 146,  // the per-file frame's closing steps, 146 to 150
    kSayNoFilesAdded = 152,
    kSayFillOutText = 154,
};

constexpr PerFileFrame::Layout kFrame = PerFileFrame::layout(kFileLoop, kQuitHost);
static_assert(kFrame.body == kWalkCellsWithout);
// How many texts ahead the results list's slot for a text's exact-text test is fetched.
constexpr std::size_t kPrefetchAhead = 8;
constexpr ResultRule::Layout kRule = ResultRule::withDuplicateTest(kAddValue, kNextValue);

}  // namespace without

}  // namespace

void extractCellsContaining(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                            const std::function<QString()>& searchText) {
    using namespace containing;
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
                if (!origin.file.isSharedWith(frame.path())) origin.file = frame.path();
                if (!origin.sheet.isSharedWith(at.sheet)) origin.sheet = at.sheet;
                origin.row = at.cell.row();
                origin.column = at.cell.column();
                rule.refer(origin.file, text, text, origin);
                return kTestValueHoldsText;
            }
            case kTestValueHoldsText: {
                // A walk in a search scope took only the cells whose value holds the text.
                if (world.search) return kAddValue;
                // The box as it reads now: the person may have changed it while the walk
                // yielded.
                const QString now = searchText();
                if (!held || now != box) {
                    box = now;
                    held.emplace(box, CaseMapping::Lower);
                }
                return held->foundIn(text) ? kAddValue : kNextValue;
            }
            case kNextValue:
                return values.next();
            default:
                return procedure.unknownStep(step);
        }
    });
}

void extractCellsWithout(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                         const QString& searchText) {
    using namespace without;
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
            case kTakeValue: {
                auto index = static_cast<std::size_t>(values.index());
                // A cell whose text the list holds while duplicates aren't kept would go through
                // the rule's tests to the next cell and add nothing: such cells are passed over
                // here, each by the same two tests, and the run is paced for each as for a step.
                // Only once the test has begun, so that asking it can't fail a step.
                const std::size_t last = collected.size() - 1;
                for (;; ++index) {
                    prefetchAhead(index, last);
                    if (!world.results.exactTestBegun() || world.keepDuplicates() ||
                        !world.results.containsExact(collected.text(index),
                                                     collected.hash(index))) {
                        break;
                    }
                    if (values.next() == kQuitHost) return kQuitHost;
                    if (!frame.commandRun().pace()) return kTakeValue;  // where the frame stops
                }
                // Into the room of the text before, unless the list took that text as it was.
                const QStringView shown = collected.text(index);
                text.resize(shown.size());
                std::copy_n(shown.data(), shown.size(), text.data());
                if (!origin.file.isSharedWith(frame.path())) origin.file = frame.path();
                const QString& sheet = collected.sheet(index);
                if (!origin.sheet.isSharedWith(sheet)) origin.sheet = sheet;
                origin.row = collected.row(index);
                origin.column = collected.column(index);
                rule.refer(origin.file, text, text, origin);
                rule.knowTestHash(collected.hash(index));
                return kAddValue;
            }
            case kNextValue:
                return values.next();
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
