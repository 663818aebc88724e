#pragma once

#include <QElapsedTimer>

#include "commands/desktop.h"

namespace cellgrain {

// The clock of the program's turns to the event loop while it works: a turn is due once
// kEveryMs went by since the last, and before the first one.
class TurnClock {
public:
    // The longest the program works without a turn, in milliseconds, as far as its work allows.
    static constexpr qint64 kEveryMs = 15;

    bool due() const { return !sinceLast_.isValid() || sinceLast_.elapsed() >= kEveryMs; }
    // A turn was just taken (or the work just began, when it must not turn at once).
    void turned() { sinceLast_.restart(); }

private:
    QElapsedTimer sinceLast_;
};

// Yields to the message loop when the turn clock says so, so that a walk calling it at every
// entry keeps the window responsive without spending its time in the event loop. The first call
// always yields.
class ThrottledYield {
public:
    explicit ThrottledYield(Desktop& desktop) : desktop_(desktop) {}
    void operator()() {
        if (!clock_.due()) return;
        desktop_.processEvents();
        clock_.turned();
    }

private:
    Desktop& desktop_;
    TurnClock clock_;
};

}  // namespace cellgrain
