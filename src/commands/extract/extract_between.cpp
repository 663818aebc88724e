#include "commands/extract/extract_between.h"

#include <optional>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/host_check.h"
#include "commands/extract/per_file_frame.h"
#include "commands/extract/result_rule.h"
#include "commands/extract/walks.h"
#include "commands/lists/folder_walk.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"

namespace cellgrain {

namespace {

QString lowered(const QString& text) {
    QString out;
    appendLowered(out, text);
    return out;
}

// A text given whole, lowered at once.
class WholeText final : public BetweenText {
public:
    explicit WholeText(const QString& text) : lowered_(lowered(text)) {}
    qsizetype indexOf(QStringView needle, qsizetype from) override {
        return QStringView(lowered_).indexOf(needle, from);
    }

private:
    QString lowered_;
};

}  // namespace

BetweenSearch::BetweenSearch(const QString& text, const QString& start, const QString& end)
    : whole_(std::make_unique<WholeText>(text)),
      text_(whole_.get()),
      start_(lowered(start)),
      end_(lowered(end)) {}

BetweenSearch::BetweenSearch(BetweenText& text, const QString& start, const QString& end)
    : text_(&text), start_(lowered(start)), end_(lowered(end)) {}

bool BetweenSearch::more() {
    if (start_.isEmpty() || end_.isEmpty()) return false;
    nextStart_ = text_->indexOf(start_, offset_);
    if (nextEnd_ < offset_) nextEnd_ = text_->indexOf(end_, offset_);
    return nextStart_ >= 0 && nextEnd_ >= 0;
}

BetweenTurn BetweenSearch::turn() {
    BetweenTurn t;
    t.start = nextStart_;
    const qsizetype after = nextStart_ + start_.size();
    qsizetype endAt = text_->indexOf(end_, nextStart_ + 1);
    // An end occurrence that begins inside the start occurrence: look again after it.
    if (endAt >= 0 && endAt < after) endAt = text_->indexOf(end_, after);
    if (endAt >= 0) {
        t.pieceFrom = after;
        t.pieceLength = endAt - after;
    }
    offset_ = after;
    return t;
}

namespace {

// The steps of the text-between window's "Extract", numbered as its error reports name them.
enum Step : int {
    kClearCollected = 100,
    kTestStartAndEnd = 102,
    kTestFileList = 104,
    kTestHostRunning = 106,
    // The per-file frame's opening steps.
    kFileLoop = 108,
    kTakePath = 110,
    kShowLookingAt = 112,
    kBusyBeforeOpen = 114,
    kOpenWorkbook = 116,
    kBusyAfterOpen = 118,
    kTakeWorkbook = 120,
    kBusyBeforeWork = 122,
    kWalkUsedRange = 124,
    kClearRemaining = 126,
    kCellLoop = 128,
    kAppendCellText = 130,
    kAppendBlank = 132,
    kNextCell = 134,
    kTestTurn = 136,
    kYield = 138,
    // A turn finds the start text, the rest after it and the end text in it, and cuts the
    // remaining text after the start text, all at kTakePiece; these steps only pass on.
    kFindStart = 140,
    kTakeRest = 142,
    kFindEnd = 144,
    kTestEndFound = 146,
    kTakePiece = 148,
    kCutRemaining = 150,
    // The result rule, with a test for an empty piece in each branch, the kept branch last.
    kTestKeepDuplicates = 152,
    kTestDuplicate = 154,
    kTestEmpty = 156,
    kTestShowFilename = 158,
    kAppendWithPath = 160,
    kAppend = 162,
    kTestEmptyKept = 164,
    kTestShowFilenameKept = 166,
    kAppendKeptWithPath = 168,
    kAppendKept = 170,
    // The frame's closing steps.
    kQuitHost = 172,
    kArrowAfterQuit = 174,
    kShowResults = 176,
    kNextFile = 178,
    kSayNoFilesInList = 180,
    kSayFillOutStartAndEnd = 182,
};

// Every step in table order.
// clang-format off
constexpr int kTable[] = {
    kClearCollected, kTestStartAndEnd, kTestFileList, kTestHostRunning, kFileLoop, kTakePath,
    kShowLookingAt, kBusyBeforeOpen, kOpenWorkbook, kBusyAfterOpen, kTakeWorkbook, kBusyBeforeWork,
    kWalkUsedRange, kClearRemaining, kCellLoop, kAppendCellText, kAppendBlank, kNextCell,
    kTestTurn, kYield, kFindStart, kTakeRest, kFindEnd, kTestEndFound, kTakePiece, kCutRemaining,
    kTestKeepDuplicates, kTestDuplicate, kTestEmpty, kTestShowFilename, kAppendWithPath,
    kAppend, kTestEmptyKept, kTestShowFilenameKept, kAppendKeptWithPath, kAppendKept,
    kQuitHost, kArrowAfterQuit, kShowResults, kNextFile, kSayNoFilesInList, kSayFillOutStartAndEnd
};
// clang-format on
static_assert(step_table::inOrder(kTable));

constexpr PerFileFrame::Layout kFrame =
    PerFileFrame::named(kWalkUsedRange, PerFileFrame::Title::PerFile);
static_assert(PerFileFrame::fits(kTable, kFrame));

// The result rule with a test for an empty piece in each branch, the kept branch after the other.
constexpr ResultRule::Layout kRule = ResultRule::named(kTestTurn);
static_assert(ResultRule::fits(kTable, kRule));

}  // namespace

void extractBetween(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                    const QString& start, const QString& end) {
    PerFileFrame frame(world, handler, window, kFrame);
    Procedure& procedure = frame.procedure();
    ResultRule rule(world, kRule);
    CollectedCells collected;
    StepLoop cells(kAppendCellText, kTestTurn);
    // The cells whose texts the loop appended, and whether the last one's blank followed: the
    // text is made from them as the search reads it (see CollectedCellsText).
    std::size_t appended = 0;
    bool blankAfterLast = false;
    std::optional<CollectedCellsText> text;
    std::optional<BetweenSearch> search;
    QString piece;
    ResultOrigin origin;

    // Where a piece begins: the cell whose text (or the blank after it) holds its first character.
    const auto originOf = [&](qsizetype at) {
        if (appended == 0) {
            return ResultOrigin{frame.path(), {}, ResultOrigin::kNoCell, ResultOrigin::kNoCell};
        }
        const CollectedCells::Place cell = collected.place(text->cellAt(at));
        return ResultOrigin{frame.path(), cell.sheet, cell.cell.row(), cell.cell.column()};
    };

    frame.endWith(kSayNoFilesInList, QStringLiteral("No files in list."));
    frame.endWith(kSayFillOutStartAndEnd,
                  QStringLiteral("Fill out starting text (or character) and fill out ending "
                                 "text (or character)."));

    frame.run(kClearCollected, &rule, [&](int step) -> int {
        switch (step) {
            case kClearCollected:
                collected.clear();
                return kTestStartAndEnd;
            case kTestStartAndEnd:
                return start.isEmpty() || end.isEmpty() ? kSayFillOutStartAndEnd : kTestFileList;
            case kTestFileList:
                return world.files.isEmpty() ? kSayNoFilesInList : kTestHostRunning;
            case kTestHostRunning:
                return hostAlreadyRunning(world) ? Procedure::kEnd : kFileLoop;
            case kWalkUsedRange:
                collected.clear();  // a walk that fails leaves no texts for this file
                collected = usedRangeWalk(frame.workbook(), &frame.commandRun());
                return kClearRemaining;
            case kClearRemaining:
                search.reset();
                text.reset();
                appended = 0;
                blankAfterLast = false;
                return kCellLoop;
            case kCellLoop:
                return cells.startOver(collected.size());
            case kAppendCellText:
                appended = static_cast<std::size_t>(cells.index()) + 1;
                blankAfterLast = false;
                return kAppendBlank;
            case kAppendBlank:
                blankAfterLast = true;
                return kNextCell;
            case kNextCell:
                procedure.onFailureGoTo(kTestTurn);
                return cells.next();
            case kTestTurn:
                if (!search) {
                    text.emplace(collected, appended, blankAfterLast);
                    search.emplace(*text, start, end);
                }
                return search->more() ? kYield : kQuitHost;
            case kYield:
                frame.commandRun().turnIfDue();  // a stop ends the run after this step
                return kFindStart;
            case kFindStart:
                return kTakeRest;
            case kTakeRest:
                return kFindEnd;
            case kFindEnd:
                return kTestEndFound;
            case kTestEndFound:
                return kTakePiece;
            case kTakePiece: {
                procedure.onFailureGoTo(kCutRemaining);
                piece.clear();
                const BetweenTurn turn = search->turn();
                piece =
                    turn.pieceLength >= 0 ? text->mid(turn.pieceFrom, turn.pieceLength) : QString();
                origin = originOf(turn.pieceFrom);
                rule.refer(frame.path(), piece, piece, origin);
                return kCutRemaining;
            }
            case kCutRemaining:
                return kTestKeepDuplicates;
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
