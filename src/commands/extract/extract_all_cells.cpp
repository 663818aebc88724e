#include "commands/extract/extract_all_cells.h"

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"

namespace cellgrain {

void extractAllCellsFromFile(CommandContext& ctx) {
    std::vector<host::Value> collected;
    std::unique_ptr<host::Application> app;
    host::Workbook* workbook = nullptr;
    QString path;
    QString text;
    int fileCount = 0;
    int i = 0;
    std::size_t j = 0;

    Procedure procedure(ctx.desktop, QStringLiteral("Form1"), QStringLiteral("PushButton3_Click"));
    procedure.resumeAfter(128, 132);
    procedure.run(100, [&](int step) -> int {
        switch (step) {
            case 100:
                collected.clear();
                return 102;
            case 102:
                return ctx.files.isEmpty() ? 142 : 104;
            case 104:
                return hostAlreadyRunning(ctx) ? 140 : 106;
            case 106:
                fileCount = ctx.files.count();
                i = 1;
                return i <= fileCount ? 108 : Procedure::kEnd;
            case 108:
                path = ctx.files.text(i - 1);
                return 110;
            case 110:
                ctx.setPointer(kPointerHourglass);
                return 112;
            case 112:
                // A failed open leaves no application and no workbook for this file.
                app.reset();
                workbook = nullptr;
                app = openWorkbook(ctx.host, path);
                return 114;
            case 114:
                ctx.setPointer(kPointerHourglass);
                return 116;
            case 116: {
                host::Application& a = require(app.get(), "open workbook");
                workbook = &a.workbook(a.workbookCount());
                return 118;
            }
            case 118:
                ctx.setPointer(kPointerHourglass);
                return 120;
            case 120:
                collected.clear();
                collected = usedRangeWalk(require(workbook, "open workbook"));
                return 122;
            case 122:
                j = 0;
                return j < collected.size() ? 124 : 134;
            case 124:
                text = collected[j].toText();
                return 126;
            case 126:
                return ctx.showFilename() ? 128 : 130;
            case 128:
                ctx.results.append(path + ' ' + text);
                return 132;
            case 130:
                ctx.results.append(text);
                return 132;
            case 132:
                ++j;
                return j < collected.size() ? 124 : 134;
            case 134:
                require(app.get(), "spreadsheet host running").quit();
                app.reset();
                workbook = nullptr;
                return 136;
            case 136:
                ctx.setPointer(kPointerArrow);
                return 138;
            case 138:
                ++i;
                return i <= fileCount ? 108 : Procedure::kEnd;
            case 140:
                ctx.desktop.message(QStringLiteral(
                    "Excel is already open, please close and try again. Use CTRL+ALT+DEL if "
                    "necessary."));
                return Procedure::kEnd;
            case 142:
                ctx.desktop.message(QStringLiteral("No files added."));
                return Procedure::kEnd;
            default:
                return Procedure::kEnd;
        }
    });
}

}  // namespace cellgrain
