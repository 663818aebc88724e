#pragma once

#include <QElapsedTimer>

#include "commands/desktop.h"

namespace cellgrain {

// Yields to the message loop at most once every 15 ms, so that a walk calling it at every entry
// keeps the window responsive without spending its time in the event loop. The first call always
// yields.
class ThrottledYield {
public:
    explicit ThrottledYield(Desktop& desktop) : desktop_(desktop) {}
    void operator()() {
        if (sinceLast_.isValid() && sinceLast_.elapsed() < kEveryMs) return;
        desktop_.processEvents();
        sinceLast_.restart();
    }

private:
    static constexpr qint64 kEveryMs = 15;
    Desktop& desktop_;
    QElapsedTimer sinceLast_;
};

}  // namespace cellgrain
