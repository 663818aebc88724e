/*
 * Runs the two Remove Results commands as a Procedure whose steps each return the next step's
 * number, ending at kEnd. The steps ask for the text, stop on an empty answer, show the hourglass,
 * then either report an empty list or filter the results, and restore the arrow at 112.
 */
#include "commands/lists/results_commands.h"

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"

namespace cellgrain {

void removeResults(CommandContext& ctx, FilterMode mode) {
    const bool containing = mode == FilterMode::Containing;
    QString answer;
    Procedure procedure(
        ctx.desktop, QStringLiteral("Form1"),
        containing ? QStringLiteral("PushButton22_Click") : QStringLiteral("PushButton23_Click"));
    procedure.resumeAfter(108, 112);
    procedure.run(100, [&](int step) -> int {
        switch (step) {
            case 100:
                answer = ctx.desktop.inputBox(
                    containing ? QStringLiteral("Remove results containing this text: ")
                               : QStringLiteral("Remove results not containing this text: "));
                return 102;
            case 102:
                // An empty answer ends before step 104, so the pointer was never changed and needs
                // no restoring.
                return answer.isEmpty() ? Procedure::kEnd : 104;
            case 104:
                ctx.setPointer(kPointerHourglass);
                return 106;
            case 106:
                // Both branches go on to 112, so the arrow comes back either way.
                return ctx.results.isEmpty() ? 108 : 110;
            case 108:
                ctx.desktop.message(QStringLiteral("There are no results to remove."));
                return 112;
            case 110:
                listTextFilter(ctx.results, answer, mode);
                return 112;
            case 112:
                ctx.setPointer(kPointerArrow);
                return Procedure::kEnd;
            default:
                return Procedure::kEnd;
        }
    });
}

}  // namespace cellgrain
