#pragma once

#include <cstdint>

#include "commands/run_control.h"
#include "commands/throttled_yield.h"

namespace cellgrain {

class Desktop;
struct CommandWorld;

// One extraction command's hold on the program's run (see RunControl), and its turns to the
// event loop: one at every workbook, and others within a workbook whenever some milliseconds of
// work went by, so that the window repaints, shows the run's progress and answers the desktop
// while the run goes on. Anything a turn lets the person do (Stop, Escape, closing a window) can
// only ask the run to stop; the run ends after its current step.
class CommandRun {
public:
    // Takes the program's run, unless another run holds it: then begun() is false and the
    // command must do nothing at all.
    explicit CommandRun(const CommandWorld& world);
    ~CommandRun();
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    bool begun() const { return begun_; }
    bool stopRequested() const { return control_.stopRequested(); }

    // The run comes to workbook `at` of `count`: a turn to the event loop, always. Answers
    // whether the run may go on to that workbook (false: it was asked to stop).
    bool atWorkbook(int at, int count);
    // A turn to the event loop when enough work went by since the last one. Cheap enough for
    // every step and every cell: the clock is read only every so many calls. Answers whether
    // the run may go on (false: it was asked to stop).
    bool pace() {
        if ((++calls_ & (kCallsPerClockRead - 1)) != 0) return !stopRequested();
        return turnIfDue();
    }
    // The same for the walks whose every call is a cell's worth of work or more: reads the clock
    // at each call.
    bool turnIfDue();
    // A turn to the event loop now. Answers whether the run may go on.
    bool turn();

    // The run ends stopped (asked to stop, or ended early for a cause that fails every remaining
    // workbook).
    void markStopped() { stopped_ = true; }
    // A workbook the person chose not to open when asked for its password; `count` workbooks
    // that failed to open for another cause.
    void countSkipped() { control_.countSkipped(); }
    void countUnopened(int count = 1) { control_.countUnopened(count); }

private:
    static constexpr std::uint32_t kCallsPerClockRead = 64;

    RunControl& control_;
    Desktop& desktop_;
    bool begun_ = false;
    bool stopped_ = false;
    std::uint32_t calls_ = 0;
    TurnClock clock_;
};

}  // namespace cellgrain
