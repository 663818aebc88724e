/*
 * Opens and closes the program's single run, and builds the line that sums up how the last one
 * ended.
 */
#include "commands/run_control.h"

#include <QStringList>

namespace cellgrain {

// The counters are reset here rather than at end, so a finished run's figures stay readable until
// the next run begins.
bool RunControl::begin() {
    if (running_) return false;
    running_ = true;
    lastRunStopped_ = false;
    workbookAt_ = workbookCount_ = 0;
    skipped_ = unopened_ = 0;
    emit runningChanged(true);
    return true;
}

void RunControl::end(bool stopped) {
    running_ = false;
    lastRunStopped_ = stopped;
    // Cleared only when a run ends, so a request made while no run is under way stops the next
    // one.
    stop_.store(false, std::memory_order_relaxed);
    emit runningChanged(false);
}

QString runEndLine(const RunControl& runs) {
    if (runs.running()) return {};
    QStringList parts;
    if (runs.lastRunStopped()) {
        parts << QStringLiteral("Stopped after %1 of %2 workbooks")
                     .arg(runs.workbookAt())
                     .arg(runs.workbookCount());
    }
    // For example, 1 gives "1 workbook" and 3 gives "3 workbooks".
    const auto workbooks = [](int count) {
        return count == 1 ? QStringLiteral("1 workbook")
                          : QStringLiteral("%1 workbooks").arg(count);
    };
    if (runs.workbooksSkipped() > 0) {
        parts << workbooks(runs.workbooksSkipped()) + QStringLiteral(" skipped (password)");
    }
    if (runs.workbooksUnopened() > 0) {
        parts << workbooks(runs.workbooksUnopened()) + QStringLiteral(" could not be opened");
    }
    // A run that read every workbook leaves parts empty, and join gives the empty text.
    return parts.join(QStringLiteral("; "));
}

}  // namespace cellgrain
