#pragma once

#include <signal.h>

namespace cellgrain {

class RunControl;

// While it lives, SIGINT (Ctrl+C) asks the program's run to stop after its current step instead
// of ending the program, so that the rows found so far are still written. Only the first one:
// the signal's default action is back as soon as it comes, so a second SIGINT ends the program
// at once, as it does again once this is gone. A SIGINT that was ignored when this began (nohup,
// a background job of a shell without job control) stays ignored.
class InterruptStop {
public:
    explicit InterruptStop(RunControl& runs);
    ~InterruptStop() { release(); }
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;

    // Gives SIGINT back its action from before; idempotent.
    void release();
    // Whether a SIGINT came while this was in force.
    bool interrupted() const;

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

}  // namespace cellgrain
