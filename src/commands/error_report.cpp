/*
 * Builds the text of a guarded handler's error report and shows it through the desktop as a modal
 * warning box with only OK.
 */
#include "commands/error_report.h"

#include "commands/desktop.h"

namespace cellgrain {

QString errorReportText(const QString& description, const QString& window, const QString& handler,
                        int step) {
    // The report joins its lines with "\r\n" once and then with "\r\r", kept as they are for the
    // desktop to display.
    return description + "\r\nin Gleanbook." + window + '.' + handler + " at line " +
           QString::number(step) + "\r\rPlease email screenshot of this message to " +
           kSupportAddress;
}

void Desktop::errorReport(const ErrorReport& report) {
    message(errorReportText(report.description, report.window, report.handler, report.step),
            QStringLiteral("Application Error"), Icon::Warning, Buttons::Ok);
}

}  // namespace cellgrain
