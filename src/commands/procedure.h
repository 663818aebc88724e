#pragma once

#include <QString>
#include <functional>
#include <map>

namespace cellgrain {

class Desktop;

// Runs a guarded handler written as numbered steps (100, 102, 104, ...). The body is called with
// the current step and returns the next one, or kEnd; a `switch` over the step numbers reads like
// the handler's table. When a step throws, the error report names the step, and the handler goes
// on with the step that follows it: the next number (a failing test goes into the branch taken
// when it holds, a failing loop head into the loop's body), unless `resume` says otherwise (the
// last step of a branch or loop body resumes at the loop's next-step).
class Procedure {
public:
    static constexpr int kEnd = 0;
    using Body = std::function<int(int step)>;

    Procedure(Desktop& desktop, QString window, QString handler)
        : desktop_(desktop), window_(std::move(window)), handler_(std::move(handler)) {}

    // Where to go after a failure of `step`, when it isn't `step + 2`.
    Procedure& resumeAfter(int step, int next) {
        resume_[step] = next;
        return *this;
    }

    void run(int firstStep, const Body& body);

    // How many error reports this run has shown.
    int failures() const { return failures_; }

private:
    Desktop& desktop_;
    QString window_;
    QString handler_;
    std::map<int, int> resume_;
    int failures_ = 0;
};

}  // namespace cellgrain
