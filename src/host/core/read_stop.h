#pragma once

#include <atomic>

namespace cellgrain::host {

// Lets another thread make a workbook read on this thread give up early: a read ahead of time
// that its run no longer wants, or any read when the program quits. While a ReadStopScope lives
// on a thread, the readers' stop points on that thread throw ReadStopped once `flag` is set.
class ReadStopScope {
public:
    explicit ReadStopScope(const std::atomic<bool>& flag) : previous_(current) { current = &flag; }
    ~ReadStopScope() { current = previous_; }
    ReadStopScope(const ReadStopScope&) = delete;
    ReadStopScope& operator=(const ReadStopScope&) = delete;

    // The flag of the innermost scope on this thread, or null.
    static inline thread_local const std::atomic<bool>* current = nullptr;

private:
    const std::atomic<bool>* previous_;
};

// What a stopped read throws. Not a std::exception, so that nothing reports it as a refusal of
// the workbook: whoever set the flag no longer wants the read.
struct ReadStopped {};

// Throws ReadStopped when this thread's read was asked to stop. Cheap (a thread-local load and,
// within a scope, an atomic one), so the readers call it at every row or so of their loops.
inline void readStopPoint() {
    const std::atomic<bool>* flag = ReadStopScope::current;
    if (flag != nullptr && flag->load(std::memory_order_relaxed)) [[unlikely]] {
        throw ReadStopped{};
    }
}

}  // namespace cellgrain::host
