/*
 * The cell block window's "Extract" reads, from every listed workbook, the rectangle between two
 * typed corners on one named sheet, joins its non-empty values with ", " and offers the joined
 * text to the result rule. The per-file frame opens each workbook and runs the numbered steps,
 * while the step body below tests the inputs and the sheet, reads the block and joins it. Reads
 * are limited beforehand to the named sheet and, when the corners parse, to the block's cells. A
 * missing sheet, an unopened workbook or a failed read leaves the block empty, so that file adds
 * no row.
 */
#include "commands/extract/extract_cell_block.h"

#include <optional>
#include <vector>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/host_check.h"
#include "commands/extract/per_file_frame.h"
#include "commands/extract/result_rule.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"
#include "host/model/host.h"

namespace cellgrain {

// Gives false for a null workbook and for any lookup that throws, so a sheet name the workbook
// lacks never escapes as an error.
bool sheetExists(const host::Workbook* workbook, const QString& sheetName) {
    try {
        // The comma expression calls name() only so that a failed lookup throws; a sheet that is
        // found yields true.
        return workbook != nullptr && (workbook->sheet(sheetName).name(), true);
    } catch (...) {
        return false;
    }
}

namespace {

// The steps of the cell block window's "Extract", numbered as its error reports name them.
enum Step : int {
    kClearBlock = 100,
    kTestInputs = 102,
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
    kTestSheetExists = 122,
    kReadBlock = 124,
    kSaySheetMissing = 126,
    kClearJoined = 128,
    kValueLoop = 130,
    kJoinValue = 132,
    kNextValue = 134,
    kTestJoinedEmpty = 136,
    kTakeJoined = 138,
    // The result rule, with the duplicate test.
    kTestKeepDuplicates = 140,
    kTestShowFilenameKept = 142,
    kAppendKeptWithPath = 144,
    kAppendKept = 146,
    kTestDuplicate = 148,
    kTestShowFilename = 150,
    kAppendWithPath = 152,
    kAppend = 154,
    // The frame's closing steps.
    kQuitHost = 156,
    kArrowAfterQuit = 158,
    kNextFile = 160,
    kSayHostAlreadyOpen = 162,
    kSayNoFilesAdded = 164,
    kSayFillOutInputs = 166,
};

// Every step in table order.
// clang-format off
constexpr int kTable[] = {
    kClearBlock, kTestInputs, kTestFileList, kTestHostRunning, kFileLoop, kTakePath,
    kBusyBeforeOpen, kOpenWorkbook, kBusyAfterOpen, kTakeWorkbook, kBusyBeforeWork,
    kTestSheetExists, kReadBlock, kSaySheetMissing, kClearJoined, kValueLoop, kJoinValue,
    kNextValue, kTestJoinedEmpty, kTakeJoined, kTestKeepDuplicates, kTestShowFilenameKept,
    kAppendKeptWithPath, kAppendKept, kTestDuplicate, kTestShowFilename, kAppendWithPath, kAppend,
    kQuitHost, kArrowAfterQuit, kNextFile, kSayHostAlreadyOpen, kSayNoFilesAdded,
    kSayFillOutInputs
};
// clang-format on
static_assert(step_table::inOrder(kTable));

constexpr PerFileFrame::Layout kFrame = PerFileFrame::named(kTestSheetExists);
static_assert(PerFileFrame::fits(kTable, kFrame));

// After the rule has dealt with the joined text it goes on to quitting the host, so each workbook
// adds at most one row.
constexpr ResultRule::Layout kRule = ResultRule::named(kQuitHost);
static_assert(ResultRule::fits(kTable, kRule));

}  // namespace

void extractCellBlock(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                      const QString& upperLeft, const QString& bottomRight,
                      const QString& sheetName) {
    PerFileFrame frame(world, handler, window, kFrame);
    Procedure& procedure = frame.procedure();
    ResultRule rule(world, kRule);
    StepLoop values(kJoinValue, kTestJoinedEmpty);
    std::vector<host::Value> block;
    ResultOrigin origin;
    QString joined;

    // Only the block's sheet is read from each workbook; a workbook without it still lists its
    // sheets, so its message is the same. Of that sheet's cells, only the block's are kept.
    host::SheetWanted blockSheet(
        [sheetName](const QString& name) { return host::sameSheetName(name, sheetName); });
    // The two corners span their rectangle as one address of both does.
    if (const std::optional<host::CellArea> area =
            host::addressArea(upperLeft + u':' + bottomRight)) {
        blockSheet.cells = host::CellsWanted::of({*area});
    }
    frame.readOnly(std::move(blockSheet));
    frame.endWith(kSayHostAlreadyOpen, kHostAlreadyOpen);
    frame.endWith(kSayNoFilesAdded, kNoFilesAdded);
    frame.endWith(kSayFillOutInputs,
                  QStringLiteral("Fill out Upper Left, Lower Right, and Sheet Name."));

    // The input tests run in the order of the text boxes, then the file list, then the host, and
    // the first one that fails picks the message.
    frame.run(kClearBlock, &rule, [&](int step) -> int {
        switch (step) {
            case kClearBlock:
                block.clear();
                return kTestInputs;
            case kTestInputs:
                return upperLeft.isEmpty() || bottomRight.isEmpty() || sheetName.isEmpty()
                           ? kSayFillOutInputs
                           : kTestFileList;
            case kTestFileList:
                return world.files.isEmpty() ? kSayNoFilesAdded : kTestHostRunning;
            case kTestHostRunning:
                return hostAlreadyRunning(world) ? kSayHostAlreadyOpen : kFileLoop;
            case kTestSheetExists:
                block.clear();  // empty at the start of each file
                return sheetExists(frame.workbookIfOpen(), sheetName) ? kReadBlock
                                                                      : kSaySheetMissing;
            case kReadBlock: {
                // The block is cleared at kTestSheetExists and set only after the whole read
                // succeeds, so a failure here goes on to the join with an empty block and adds no
                // row.
                procedure.onFailureGoTo(kClearJoined);
                const host::Worksheet sheet = frame.workbook().sheet(sheetName);
                // Each corner is first resolved to its own address, so "B2" and "D5" give the
                // range B2:D5; origin then records its top row 2 and left column 2.
                const host::Range range = sheet.range(sheet.range(upperLeft).address(),
                                                      sheet.range(bottomRight).address());
                std::vector<host::Value> read;
                // Only stored cells are visited, so a block spanning a whole sheet costs no more
                // than the cells it holds.
                range.forEachStoredCell([&](const host::Cell& cell) {
                    // A block may span a whole sheet: the run still turns and stops within it.
                    if (!frame.commandRun().pace()) throw RunStopped{};
                    host::Value value = cell.value();
                    // Empty texts are skipped, so they never add a bare ", " to the joined text.
                    if (!value.isEmptyText()) read.push_back(std::move(value));
                });
                block = std::move(read);
                origin = {frame.path(), sheet.name(), range.top(), range.left()};
                return kClearJoined;
            }
            case kSaySheetMissing:
                // A failure while telling about the missing sheet still goes on to the join, which
                // finds the block empty.
                procedure.onFailureGoTo(kClearJoined);
                // A workbook that didn't open has no sheet either: its failure was reported.
                if (frame.workbookIfOpen() == nullptr) {
                    world.desktop.followOnMessage(kSheetDoesNotExist);
                } else {
                    world.desktop.message(kSheetDoesNotExist);
                }
                return kClearJoined;
            case kClearJoined:
                joined.clear();
                return kValueLoop;
            case kValueLoop:
                return values.startOver(block.size());
            case kJoinValue:
                // For the values 1, "a" and 3 the loop builds "1, a, 3, ", and kTakeJoined chops
                // the trailing ", " to give "1, a, 3".
                joined +=
                    block[static_cast<std::size_t>(values.index())].toText() + QStringLiteral(", ");
                return kNextValue;
            case kNextValue:
                return values.next();
            case kTestJoinedEmpty:
                // An empty join means the block held no non-empty value, so the rule is passed
                // over and the host quit.
                return joined.isEmpty() ? kQuitHost : kTakeJoined;
            case kTakeJoined:
                joined.chop(2);
                // The joined text is both the row appended and the text the duplicate test
                // compares.
                rule.set(frame.path(), joined, joined, origin);
                return kTestKeepDuplicates;
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
