#pragma once

#include <QString>
#include <functional>

#include "commands/pointer.h"

namespace cellgrain {

// What a command shows on the window it runs from. Each window gives its own: the command windows
// set their own pointer, and some commands disable the results view or retitle it while they work.
// Nothing is shown where no window is (the command-line companion).
struct WindowFeedback {
    std::function<void(Pointer)> setPointer = [](Pointer) {};
    std::function<void(bool)> enableResults = [](bool) {};
    std::function<void(const QString&)> setResultsHeader = [](const QString&) {};
    std::function<void()> closeWindow = [] {};
    // How far a command that reads several workbooks is: workbook `current` of `total`; (0, 0)
    // when it is done with them.
    std::function<void(int current, int total)> showProgress = [](int, int) {};
};

}  // namespace cellgrain
