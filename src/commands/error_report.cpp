#include "commands/error_report.h"

#include "commands/desktop.h"

namespace cellgrain {

QString errorReportText(const QString& description, const QString& window, const QString& handler,
                        int step) {
    return description + "\r\nin Gleanbook." + window + '.' + handler + " at line " +
           QString::number(step) + "\r\rPlease email screenshot of this message to " +
           kSupportAddress;
}

void showErrorReport(Desktop& desktop, const QString& description, const QString& window,
                     const QString& handler, int step) {
    desktop.message(errorReportText(description, window, handler, step),
                    QStringLiteral("Application Error"), Desktop::Icon::Warning,
                    Desktop::Buttons::Ok);
}

}  // namespace cellgrain
