#include "commands/extract/extract_cell_block.h"

#include <vector>

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/per_file_frame.h"
#include "commands/procedure.h"
#include "host/model/host.h"

namespace cellgrain {

bool sheetExists(const host::Workbook* workbook, const QString& sheetName) {
    try {
        return workbook != nullptr && (workbook->sheet(sheetName).name(), true);
    } catch (...) {
        return false;
    }
}

void extractCellBlock(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                      const QString& upperLeft, const QString& bottomRight,
                      const QString& sheetName) {
    Procedure procedure(world.desktop, handler);
    PerFileFrame frame(world, window, procedure, {.loop = 108, .quit = 156});
    ResultRule rule(world, 140, 156, ResultRule::Duplicates::Tested);
    StepLoop values(132, 136);
    std::vector<host::Value> block;
    ResultOrigin origin;
    QString joined;

    frame.run(100, &rule, [&](int step) -> int {
        switch (step) {
            case 100:
                block.clear();
                return 102;
            case 102:
                return upperLeft.isEmpty() || bottomRight.isEmpty() || sheetName.isEmpty() ? 166
                                                                                           : 104;
            case 104:
                return world.files.isEmpty() ? 164 : 106;
            case 106:
                return hostAlreadyRunning(world) ? 162 : 108;
            case 122:
                block.clear();  // empty at the start of each file
                return sheetExists(frame.workbookIfOpen(), sheetName) ? 124 : 126;
            case 124: {
                procedure.onFailureGoTo(128);
                const host::Worksheet sheet = frame.workbook().sheet(sheetName);
                const host::Range range = sheet.range(sheet.range(upperLeft).address(),
                                                      sheet.range(bottomRight).address());
                std::vector<host::Value> read;
                range.forEachStoredCell([&](const host::Cell& cell) {
                    host::Value value = cell.value();
                    if (!value.isEmptyText()) read.push_back(std::move(value));
                });
                block = std::move(read);
                origin = {frame.path(), sheet.name(), range.top(), range.left()};
                return 128;
            }
            case 126:
                procedure.onFailureGoTo(128);
                world.desktop.message(QStringLiteral("Sheet does not exist"));
                return 128;
            case 128:
                joined.clear();
                return 130;
            case 130:
                return values.startOver(block.size());
            case 132:
                joined +=
                    block[static_cast<std::size_t>(values.index())].toText() + QStringLiteral(", ");
                return 134;
            case 134:
                return values.next();
            case 136:
                return joined.isEmpty() ? frame.quit() : 138;
            case 138:
                joined.chop(2);
                rule.set(frame.path(), joined, joined, origin);
                return rule.first();
            case 162:
                return procedure.endWithMessage(kHostAlreadyOpen);
            case 164:
                return procedure.endWithMessage(kNoFilesAdded);
            case 166:
                return procedure.endWithMessage(
                    QStringLiteral("Fill out Upper Left, Lower Right, and Sheet Name."));
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
