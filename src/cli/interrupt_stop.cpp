#include "cli/interrupt_stop.h"

#include <atomic>

#include "commands/run_control.h"

namespace cellgrain {

namespace {

// What the handler reaches: a signal handler can take no argument but the signal's number.
std::atomic<RunControl*> stopTarget{nullptr};
std::atomic<bool> interruptCame{false};
static_assert(std::atomic<RunControl*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// Only lock-free atomic stores: safe in a signal handler, on whichever thread it runs.
void onInterrupt(int) {
    interruptCame.store(true, std::memory_order_relaxed);
    if (RunControl* runs = stopTarget.load(std::memory_order_relaxed)) runs->requestStop();
}

}  // namespace

InterruptStop::InterruptStop(RunControl& runs) {
    interruptCame.store(false, std::memory_order_relaxed);
    if (sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN) return;
    stopTarget.store(&runs, std::memory_order_relaxed);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the default action is back before the handler runs, so the second SIGINT
    // ends the program. SA_RESTART: a write or read it lands in goes on, rather than failing and
    // leaving a record half written.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    installed_ = sigaction(SIGINT, &action, nullptr) == 0;
    if (!installed_) stopTarget.store(nullptr, std::memory_order_relaxed);
}

void InterruptStop::release() {
    if (!installed_) return;
    sigaction(SIGINT, &previous_, nullptr);
    stopTarget.store(nullptr, std::memory_order_relaxed);
    installed_ = false;
}

bool InterruptStop::interrupted() const { return interruptCame.load(std::memory_order_relaxed); }

}  // namespace cellgrain
