#include "cli/console_desktop.h"

#include "cli/failure_log.h"

namespace cellgrain {

void ConsoleDesktop::errorReport(const ErrorReport& report) { log_.report(report); }

Desktop::Answer ConsoleDesktop::message(const QString& text, const QString& title, Icon,
                                        Buttons buttons) {
    // Nobody is at the screen to answer a question: it is answered No and told as such, one line
    // that asks nothing; it is no failure.
    if (buttons == Buttons::YesNo) {
        log_.message(text + QStringLiteral(" (answered No)"), title, false);
        return Answer::No;
    }
    if (!workbook_.isEmpty() && title.isEmpty()) {
        log_.fileFailure(workbook_, text);
    } else {
        log_.message(text, title, true);
    }
    return Answer::Ok;
}

void ConsoleDesktop::followOnMessage(const QString&) { log_.followOn(); }

}  // namespace cellgrain
