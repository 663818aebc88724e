#include "commands/extract/extraction_run.h"

#include "commands/command_context.h"
#include "commands/desktop.h"

namespace cellgrain {

bool hostAlreadyRunning(const CommandWorld& world) {
    std::optional<QString> name;
    try {
        name = world.host.runningInstanceName();
    } catch (...) {
        return false;  // asking failed: no host is running
    }
    if (!name || *name != QLatin1String("Microsoft Excel")) return false;
    const auto answer = world.desktop.message(
        QStringLiteral("Excel may be open. It is recommended that you close Excel first.\r"
                       "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
                       "Would you like to proceed anyway?"),
        {}, Desktop::Icon::None, Desktop::Buttons::YesNo);
    return answer != Desktop::Answer::Yes;
}

std::unique_ptr<host::Application> openWorkbook(host::HostFactory& factory, const QString& path) {
    std::unique_ptr<host::Application> app = factory.createApplication();
    if (!app) {
        throw host::HostError(host::HostError::Kind::NoObject,
                              QStringLiteral("the spreadsheet host could not be created"));
    }
    app->open(path, path.endsWith(QLatin1String("xlt"), Qt::CaseSensitive));
    app->setDisplayAlerts(false);
    return app;
}

std::vector<host::Value> usedRangeWalk(const host::Workbook& workbook) {
    std::vector<host::Value> values;
    for (int k = 1; k <= workbook.worksheetCount(); ++k) {
        // The walk visits stored cells only, row by row; positions never written are empty.
        const host::Worksheet sheet = workbook.worksheet(k);
        const std::size_t stored = sheet.data().cells.size();
        for (std::size_t i = 0; i < stored; ++i) {
            host::Value value = sheet.storedValue(i);
            if (!value.isEmptyText()) values.push_back(std::move(value));
        }
    }
    return values;
}

}  // namespace cellgrain
