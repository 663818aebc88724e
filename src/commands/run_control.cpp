#include "commands/run_control.h"

namespace cellgrain {

bool RunControl::begin() {
    if (running_) return false;
    running_ = true;
    lastRunStopped_ = false;
    workbookAt_ = workbookCount_ = 0;
    emit runningChanged(true);
    return true;
}

void RunControl::end(bool stopped) {
    running_ = false;
    lastRunStopped_ = stopped;
    stop_.store(false, std::memory_order_relaxed);
    emit runningChanged(false);
}

}  // namespace cellgrain
