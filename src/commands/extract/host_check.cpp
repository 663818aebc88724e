/*
 * Asks the host for its running instance's name and, only when that name is the one checked for,
 * shows a Yes/No message; the command stops unless the answer is Yes.
 */
#include "commands/extract/host_check.h"

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "host/model/host.h"

namespace cellgrain {

bool hostAlreadyRunning(const CommandWorld& world) {
    std::optional<QString> name;
    try {
        name = world.host.runningInstanceName();
    } catch (...) {
        return false;  // asking failed: no host is running
    }
    // No name, or any other name, counts as no host running.
    if (!name || *name != QLatin1String("Microsoft Excel")) return false;
    const auto answer = world.desktop.message(
        QStringLiteral("Excel may be open. It is recommended that you close Excel first.\r"
                       "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
                       "Would you like to proceed anyway?"),
        {}, Desktop::Icon::None, Desktop::Buttons::YesNo);
    // Every answer other than Yes means stop.
    return answer != Desktop::Answer::Yes;
}

}  // namespace cellgrain
