#pragma once

#include <QObject>
#include <QString>
#include <atomic>

namespace cellgrain {

// What the end of the last run says when it didn't go through cleanly: "Stopped after 87 of 300
// workbooks", "2 workbooks skipped (password)", "3 workbooks could not be opened", those that
// hold joined by "; "; the empty text after a run that read every workbook.
class RunControl;
QString runEndLine(const RunControl& runs);

// Thrown through a run's steps when the run was asked to stop while it waited (for a workbook
// read on another thread): not a failure of the step, so never reported. Not a std::exception,
// so that the step runner lets it through.
struct RunStopped {};

// The program's one extraction run at a time. An extraction command holds it through a
// CommandRun for as long as it works; while it does, no other extraction command starts (the
// windows grey theirs), and anyone may ask it to stop after its current step: the Stop button,
// Escape, closing a window, the companion's SIGINT.
class RunControl : public QObject {
    Q_OBJECT
public:
    bool running() const { return running_; }

    // Asks the run under way (or, when none is, the next one) to stop after its current step.
    // Safe from any thread and from a signal handler. The request lasts until a run has ended.
    void requestStop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }
    // The flag a stop request sets, for the reads made on the run's own thread to watch
    // (host::ReadStopScope).
    const std::atomic<bool>& stopFlag() const noexcept { return stop_; }

    // How far the run under way is, or the last one went: the workbook of its list it was at
    // (1-based; 0 before the first) and how many the list had when the run began to read them.
    int workbookAt() const { return workbookAt_; }
    int workbookCount() const { return workbookCount_; }
    // Whether the last run that ended was stopped before its end.
    bool lastRunStopped() const { return lastRunStopped_; }
    // How many workbooks of the run under way, or of the last one, the person chose not to open
    // when asked for their password, and how many failed to open for any other cause.
    int workbooksSkipped() const { return skipped_; }
    int workbooksUnopened() const { return unopened_; }

signals:
    // A run began (true) or ended (false).
    void runningChanged(bool running);

private:
    friend class CommandRun;
    // Takes the program's run; false when another run holds it.
    bool begin();
    void end(bool stopped);
    void setWorkbook(int at, int count) {
        workbookAt_ = at;
        workbookCount_ = count;
    }

    void countSkipped() { ++skipped_; }
    void countUnopened(int count) { unopened_ += count; }

    bool running_ = false;
    bool lastRunStopped_ = false;
    int skipped_ = 0, unopened_ = 0;
    int workbookAt_ = 0, workbookCount_ = 0;
    std::atomic<bool> stop_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace cellgrain
