/*
 * Takes the program's run when constructed, gives it back when destroyed only if it was taken, and
 * hands control to the event loop at each workbook or when the clock is due.
 */
#include "commands/extract/command_run.h"

#include "commands/command_world.h"
#include "commands/desktop.h"

namespace cellgrain {

CommandRun::CommandRun(const CommandWorld& world)
    : control_(*world.runs), desktop_(world.desktop), begun_(control_.begin()) {
    clock_.turned();  // the first turn comes with the first workbook
}

CommandRun::~CommandRun() {
    if (begun_) control_.end(stopped_);
}

bool CommandRun::atWorkbook(int at, int count) {
    // During the turn the progress stays at the workbook before, and it moves to `at` only when no
    // stop was asked.
    control_.setWorkbook(at - 1, count);
    if (!turn()) return false;
    control_.setWorkbook(at, count);
    return true;
}

bool CommandRun::turnIfDue() {
    if (clock_.due()) return turn();
    return !stopRequested();
}

bool CommandRun::turn() {
    desktop_.processEvents();
    clock_.turned();
    return !stopRequested();
}

}  // namespace cellgrain
