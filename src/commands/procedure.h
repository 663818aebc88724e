#pragma once

#include <QString>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "commands/names/handler_name.h"

namespace cellgrain {

class Desktop;

// Runs a guarded handler and shows the error report for each of its failing steps.
//
// Handlers with a step table are written as `run(first, body)`: the body is called with the
// current step number and answers the next one, or kEnd; a `switch` over the step numbers reads
// like the table. When a step throws, the error report names it and the handler goes on with the
// step that follows it: the next number (a failing test goes into the branch taken when it holds,
// a failing loop head into the loop's body), unless the step said otherwise with `onFailureGoTo`
// before doing its work (the last step of a branch or loop body resumes at the loop's next-step).
//
// Handlers without a step table are plain statements, each guarded statement written as
// `step(number, statement)`: a failing one is reported under its number and the handler goes on
// with the statement after it.
class Procedure {
public:
    static constexpr int kEnd = 0;
    using Body = std::function<int(int step)>;

    // A step number that the handler's table doesn't hold: a fault of the program, never of the
    // input, so it isn't reported as a failing step but thrown out of the handler.
    class UnknownStep : public std::logic_error {
    public:
        explicit UnknownStep(const QString& where);
    };

    // The failure of a step that needs what an earlier failing step should have made (the
    // workbook of a file that didn't open): reported like any other in the window, and known as
    // a follow-on where only the first failure of a file is told.
    class FollowOn : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Test hook: while one lives, every step that a Procedure of its thread runs (by `run` or
    // `step`) is recorded in `stepsRun`, and the `failOnRun`-th run of step `failStep` fails: its
    // body runs as usual (so the step has said where the handler goes on after a failure, and
    // done its work) and then, instead of its answer, an "Injected failure" is thrown and
    // reported like any failure of that step. Only one run fails. Tests only: the program never
    // makes one, and without one a step costs one test of a pointer.
    class TestHook {
    public:
        TestHook() : previous_(std::exchange(testHook_, this)) {}
        ~TestHook() { testHook_ = previous_; }
        TestHook(const TestHook&) = delete;
        TestHook& operator=(const TestHook&) = delete;

        int failStep = 0;  // 0: no step fails
        int failOnRun = 1;
        std::vector<int> stepsRun;

        // Records a run of `step`; answers whether it is the run that fails.
        bool entered(int step);
        // Throws the injected failure.
        [[noreturn]] static void fail();

    private:
        TestHook* previous_;
        int runsOfFailStep_ = 0;
    };

    Procedure(Desktop& desktop, HandlerName handler)
        : desktop_(desktop),
          window_(QString::fromLatin1(handler.window)),
          handler_(QString::fromLatin1(handler.handler)) {}
    ~Procedure();
    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

    // `body` is any callable taking and answering a step number; called directly, so that the
    // steps of a long run cost no call through a std::function.
    template <typename StepBody>
    void run(int firstStep, StepBody&& body) {
        int step = firstStep;
        // Read once: a hook is installed before the handler runs, and the steps then cost no
        // read of a thread-local each.
        hook_ = testHook_;
        while (step != kEnd) {
            try {
                enter(step);
                // One call of the body, so that it stays inlined here.
                const int next = body(step);
                leave();
                step = next;
            } catch (...) {
                failing_ = false;
                step = failed(current_);
            }
        }
    }

    // Inside a step of `run`: where the handler goes on if this step fails.
    void onFailureGoTo(int step) { onFailure_ = step; }

    // Inside a step of `run`, for a step that runs the steps after it in the same call (a loop
    // over many cells, whose steps for each cell would cost more to dispatch one by one than
    // they cost to do): ends the step being run, then begins step `step`, as `run` ends and
    // begins each of its own. A step so begun fails, is reported and is gone on from as if `run`
    // had begun it, and the test hook sees it among the others. `run` ends the last one.
    void leave() {
        if (failing_) [[unlikely]] {
            failing_ = false;
            TestHook::fail();
        }
    }
    void enter(int step) {
        current_ = step;
        onFailure_ = step + 2;
        failing_ = hook_ != nullptr && hook_->entered(step);
    }

    // A step that shows a message (OK only, the program's title) and ends the handler, also when
    // showing it fails.
    int endWithMessage(const QString& text);

    // The body's answer for a step number it doesn't know.
    [[noreturn]] int unknownStep(int step) const;

    // Runs one guarded statement; answers whether it succeeded.
    bool step(int number, const std::function<void()>& statement);

    // The file the handler works on from now on, named by its reports.
    // The desktop is told too, and told again when the handler ends.
    void setSubject(const QString& file);

    // How many error reports this handler has shown.
    int failures() const { return failures_; }

private:
    // Constant-initialized in the header, so that a step reads it directly.
    static inline constinit thread_local TestHook* testHook_ = nullptr;

    // Inside a handler of a step's failure: shows the error report of step `step`; rethrows an
    // unknown step and what isn't a std::exception.
    void reportCurrentFailure(int step);
    // Inside a handler of the failure of step `step` of `run`: reports it and answers where the
    // handler goes on; rethrows an unknown step and what isn't a std::exception.
    int failed(int step);

    Desktop& desktop_;
    QString window_;
    QString handler_;
    QString subject_;
    int onFailure_ = kEnd;
    int failures_ = 0;
    // The step being run, begun by `run` or by enter(), and whether the hook fails it.
    int current_ = kEnd;
    bool failing_ = false;
    TestHook* hook_ = nullptr;
};

// A counted loop of a step table, written once: its head answers `start(first, last)` and its
// next-step answers `next()`, each going to the loop's body while the index is at most `last`,
// and to the step after the loop otherwise. The bounds are read once, at the head.
class StepLoop {
public:
    StepLoop(int bodyStep, int afterStep) : body_(bodyStep), after_(afterStep) {}

    int start(long long first, long long last) {
        index_ = first;
        last_ = last;
        return index_ <= last_ ? body_ : after_;
    }
    // The head of a loop over the positions 0 .. count - 1 of a list.
    int startOver(std::size_t count) { return start(0, static_cast<long long>(count) - 1); }
    int next() {
        ++index_;
        return index_ <= last_ ? body_ : after_;
    }
    // The loop's body step, where its head and next-step go while the index is in range.
    int bodyStep() const { return body_; }
    long long index() const { return index_; }
    // The list element at the current position.
    template <typename List>
    decltype(auto) in(List& list) const {
        return list[static_cast<typename List::size_type>(index_)];
    }

private:
    int body_, after_;
    long long index_ = 0, last_ = -1;
};

}  // namespace cellgrain
