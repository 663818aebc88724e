#include "commands/extract/extract_by_location.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/command_run.h"
#include "commands/extract/host_check.h"
#include "commands/extract/open_workbook.h"
#include "commands/extract/read_ahead.h"
#include "commands/extract/result_rule.h"
#include "commands/extract/run_reader.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"
#include "host/model/host.h"

namespace cellgrain {

namespace {

// The steps of "Extract Cells By Location", numbered as its error reports name them.
enum Step : int {
    kClearLocations = 100,
    kTestLocationText = 102,
    kTestHostRunning = 104,
    kTestFileList = 106,
    kShowBusy = 108,
    kSplitLocations = 110,
    kPieceLoop = 112,
    kRemoveBlanks = 114,
    kNextPiece = 116,
    kFileLoop = 118,
    kResetFirstCounter = 120,  // counters the command never reads: the steps only pass on
    kResetSecondCounter = 122,
    kTakePath = 124,
    kCreateHost = 126,
    kOpenWorkbook = 128,
    kTakeWorkbook = 130,
    kLocationLoop = 132,
    kSheetLoop = 134,
    // The result rule, with the duplicate test.
    kTestKeepDuplicates = 136,
    kTestShowFilenameKept = 138,
    kAppendKeptWithPath = 140,
    kAppendKept = 142,
    kTestDuplicate = 144,
    kTestShowFilename = 146,
    kAppendWithPath = 148,
    kAppend = 150,
    kNextSheet = 152,
    kNextLocation = 154,
    kAlertsOff = 156,
    kQuitHost = 158,
    kNextFile = 160,
    kShowArrow = 162,
    kSayNoFilesAdded = 164,
    kSayHostAlreadyOpen = 166,
    kSayFillOutText = 168,
};
// Every step in table order.
// clang-format off
constexpr int kTable[] = {
    kClearLocations, kTestLocationText, kTestHostRunning, kTestFileList, kShowBusy,
    kSplitLocations, kPieceLoop, kRemoveBlanks, kNextPiece, kFileLoop, kResetFirstCounter,
    kResetSecondCounter, kTakePath, kCreateHost, kOpenWorkbook, kTakeWorkbook, kLocationLoop,
    kSheetLoop, kTestKeepDuplicates, kTestShowFilenameKept, kAppendKeptWithPath, kAppendKept,
    kTestDuplicate, kTestShowFilename, kAppendWithPath, kAppend, kNextSheet, kNextLocation,
    kAlertsOff, kQuitHost, kNextFile, kShowArrow, kSayNoFilesAdded, kSayHostAlreadyOpen,
    kSayFillOutText
};
// clang-format on
static_assert(step_table::inOrder(kTable));

constexpr ResultRule::Layout kRule = ResultRule::named(kNextSheet);
static_assert(ResultRule::fits(kTable, kRule));

// The workbook the application opened last. With none open, its open failed and was reported:
// the host's failure then follows from that one, in the same words.
host::Workbook& lastWorkbook(host::Application& app) {
    try {
        return app.workbook(app.workbookCount());
    } catch (const host::HostError& error) {
        if (app.workbookCount() != 0) throw;
        throw Procedure::FollowOn(error.message().toStdString());
    }
}

// The cells the locations name, the only ones kept of each sheet read. A location that names
// no cell adds none: its step fails as it reads it, whatever cells the sheet holds.
std::shared_ptr<const host::CellsWanted> cellsAt(const QStringList& locations) {
    std::vector<host::CellArea> areas;
    for (const QString& location : locations) {
        if (const std::optional<host::CellArea> area = host::addressArea(location)) {
            areas.push_back(*area);
        }
    }
    return host::CellsWanted::of(std::move(areas));
}

}  // namespace

// This command opens its workbooks itself rather than through the per-file frame: it tests its
// inputs in another order and sets the busy pointer once for the whole run. It holds the run, turns
// to the event loop, stops and tells a cause that fails every remaining workbook once, as the frame
// does.
void extractCellsByLocation(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                            const QString& locationText) {
    CommandRun run(world);
    if (!run.begun()) return;
    Procedure procedure(world.desktop, handler);
    std::unique_ptr<ReadAhead> readAhead;
    host::SheetWanted wanted;  // the sheets the run reads the cells of (--sheet)
    RestOfListGone restOfListGone;
    int fileCount = 0;
    bool busy = false;
    ResultRule rule(world, kRule);
    StepLoop pieces(kRemoveBlanks, kFileLoop), files(kResetFirstCounter, kShowArrow),
        locations(kSheetLoop, kAlertsOff), sheets(kTestKeepDuplicates, kNextLocation);
    QStringList list;
    QString path;
    std::unique_ptr<host::Application> app;
    host::Workbook* workbook = nullptr;

    // The current worksheet and location, read anew at each use.
    const auto sheet = [&] {
        return require(workbook, "open workbook").worksheet(static_cast<int>(sheets.index()));
    };
    const auto location = [&] { return list[static_cast<qsizetype>(locations.index())]; };
    const auto cellText = [&] { return sheet().range(location()).value().toText(); };
    const auto runningHost = [&]() -> host::Application& {
        return require(app.get(), "spreadsheet host running");
    };

    const auto stop = [&] {
        run.markStopped();
        return Procedure::kEnd;
    };

    const auto body = [&](int step) -> int {
        if (const auto next = rule.handle(step, &procedure)) return *next;
        switch (step) {
            case kClearLocations:
                list.clear();
                return kTestLocationText;
            case kTestLocationText:
                return locationText.isEmpty() ? kSayFillOutText : kTestHostRunning;
            case kTestHostRunning:
                return hostAlreadyRunning(world) ? kSayHostAlreadyOpen : kTestFileList;
            case kTestFileList:
                return world.files.isEmpty() ? kSayNoFilesAdded : kShowBusy;
            case kShowBusy:
                window.setPointer(Pointer::Busy);
                busy = true;
                return kSplitLocations;
            case kSplitLocations:
                list = locationText.split(u',');
                return kPieceLoop;
            case kPieceLoop:
                return pieces.start(0, list.size() - 1);
            case kRemoveBlanks:
                list[static_cast<qsizetype>(pieces.index())].remove(u' ');
                return kNextPiece;
            case kNextPiece:
                return pieces.next();
            case kFileLoop:
                fileCount = world.files.count();
                wanted = sheetsOfRun(world);
                wanted.cells = cellsAt(list);
                readAhead = ReadAhead::forRun(world, {}, wanted);
                return files.start(1, fileCount);
            case kResetFirstCounter:
                return kResetSecondCounter;
            case kResetSecondCounter:
                return kTakePath;
            case kTakePath: {
                const int entry = static_cast<int>(files.index());
                if (fileCount > 1) window.showProgress(entry, fileCount);
                // An entry past the list's end means every later one is gone too: told once.
                if (entry > world.files.count()) procedure.onFailureGoTo(kShowArrow);
                path = world.files.text(entry - 1);
                procedure.setSubject(path);
                return kCreateHost;
            }
            case kCreateHost:
                // The previous file's application is held until this one replaces it.
                app.reset();
                workbook = nullptr;
                app = world.host.createApplication();
                if (app) {
                    host::Application::Reader read = readerWithPasswords(world, wanted);
                    if (readAhead) {
                        read = [&](const QString& file) {
                            return readAhead->take(file, [&] { return run.turnIfDue(); });
                        };
                    }
                    app->setReader(readerForRun(world, run, std::move(read), wanted));
                }
                return kOpenWorkbook;
            case kOpenWorkbook:
                if (!run.atWorkbook(static_cast<int>(files.index()), fileCount)) return stop();
                try {
                    runningHost().open(path);
                } catch (const host::HostError& error) {
                    if (error.kind() == host::HostError::Kind::PasswordSkipped) {
                        // The person's own choice: passed over unreported, on to the next file.
                        run.countSkipped();
                        app.reset();
                        return kNextFile;
                    }
                    const int entry = static_cast<int>(files.index());
                    if (error.kind() == host::HostError::Kind::Unreadable &&
                        restOfListGone(world.files, entry, path)) {
                        run.countUnopened(std::max(1, fileCount - entry + 1));
                        procedure.onFailureGoTo(kShowArrow);
                    } else {
                        run.countUnopened();
                    }
                    throw;
                } catch (const RunStopped&) {
                    throw;
                } catch (...) {
                    run.countUnopened();
                    throw;
                }
                return kTakeWorkbook;
            case kTakeWorkbook:
                workbook = &lastWorkbook(runningHost());
                return kLocationLoop;
            case kLocationLoop:
                rule.setRead(
                    path, [&] { return sheet().name() + '!' + location() + ' ' + cellText(); },
                    cellText,
                    [&] {
                        const host::Worksheet ws = sheet();
                        const host::Range range = ws.range(location());
                        return ResultOrigin{path, ws.name(), range.top(), range.left()};
                    });
                return locations.start(0, list.size() - 1);
            case kSheetLoop:
                return sheets.start(1, require(workbook, "open workbook").worksheetCount());
            case kNextSheet:
                return sheets.next();
            case kNextLocation:
                return locations.next();
            case kAlertsOff:
                // The built-in host asks nothing, so no alert needs switching off; the step
                // still needs the application, and fails without one.
                runningHost();
                return kQuitHost;
            case kQuitHost:
                runningHost().quit();
                return kNextFile;
            case kNextFile:
                return files.next();
            case kShowArrow:
                procedure.onFailureGoTo(Procedure::kEnd);
                window.setPointer(Pointer::Arrow);
                busy = false;
                return Procedure::kEnd;
            case kSayNoFilesAdded:
                return procedure.endWithMessage(kNoFilesAdded);
            case kSayHostAlreadyOpen:
                return procedure.endWithMessage(kHostAlreadyOpen);
            case kSayFillOutText:
                return procedure.endWithMessage(
                    QStringLiteral("Fill out text to use to extract lines."));
            default:
                return procedure.unknownStep(step);
        }
    };

    try {
        procedure.run(kClearLocations, [&](int step) -> int {
            if (!run.pace()) return stop();
            return body(step);
        });
    } catch (const RunStopped&) {
        stop();
    }
    app.reset();
    readAhead.reset();
    if (fileCount > 1) window.showProgress(0, 0);
    if (busy) window.setPointer(Pointer::Arrow);
}

}  // namespace cellgrain
