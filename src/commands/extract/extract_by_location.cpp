#include "commands/extract/extract_by_location.h"

#include <memory>

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/procedure.h"
#include "host/model/host.h"

namespace cellgrain {

// This command opens its workbooks itself rather than through the per-file frame: it tests its
// inputs in another order, sets the hourglass once for the whole run, opens templates like any
// file and switches alerts off only before Quit.
void extractCellsByLocation(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                            const QString& locationText) {
    Procedure procedure(world.desktop, handler);
    ResultRule rule(world, 136, 152, ResultRule::Duplicates::Tested);
    StepLoop pieces(114, 118), files(120, 162), locations(134, 156), sheets(136, 154);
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

    procedure.run(100, [&](int step) -> int {
        if (const auto next = rule.handle(step, &procedure)) return *next;
        switch (step) {
            case 100:
                list.clear();
                return 102;
            case 102:
                return locationText.isEmpty() ? 168 : 104;
            case 104:
                return hostAlreadyRunning(world) ? 166 : 106;
            case 106:
                return world.files.isEmpty() ? 164 : 108;
            case 108:
                window.setPointer(Pointer::Busy);
                return 110;
            case 110:
                list = locationText.split(u',');
                return 112;
            case 112:
                return pieces.start(0, list.size() - 1);
            case 114:
                list[static_cast<qsizetype>(pieces.index())].remove(u' ');
                return 116;
            case 116:
                return pieces.next();
            case 118:
                return files.start(1, world.files.count());
            case 120:
            case 122:
                return step + 2;
            case 124:
                path = world.files.text(static_cast<int>(files.index() - 1));
                procedure.setSubject(path);
                return 126;
            case 126:
                // The previous file's application is held until this one replaces it.
                app.reset();
                workbook = nullptr;
                app = world.host.createApplication();
                return 128;
            case 128:
                require(app.get(), "spreadsheet host running").open(path);
                return 130;
            case 130: {
                host::Application& a = require(app.get(), "spreadsheet host running");
                workbook = &a.workbook(a.workbookCount());
                return 132;
            }
            case 132:
                rule.setRead(
                    path, [&] { return sheet().name() + '!' + location() + ' ' + cellText(); },
                    cellText,
                    [&] {
                        const host::Worksheet ws = sheet();
                        const host::Range range = ws.range(location());
                        return ResultOrigin{path, ws.name(), range.top(), range.left()};
                    });
                return locations.start(0, list.size() - 1);
            case 134:
                return sheets.start(1, require(workbook, "open workbook").worksheetCount());
            case 152:
                return sheets.next();
            case 154:
                return locations.next();
            case 156:
                require(app.get(), "spreadsheet host running").setDisplayAlerts(false);
                return 158;
            case 158:
                require(app.get(), "spreadsheet host running").quit();
                return 160;
            case 160:
                return files.next();
            case 162:
                procedure.onFailureGoTo(Procedure::kEnd);
                window.setPointer(Pointer::Arrow);
                return Procedure::kEnd;
            case 164:
                return procedure.endWithMessage(kNoFilesAdded);
            case 166:
                return procedure.endWithMessage(kHostAlreadyOpen);
            case 168:
                return procedure.endWithMessage(
                    QStringLiteral("Fill out text to use to extract lines."));
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
