#pragma once

#include "commands/names/handler_name.h"

// The fixed names of the "Extract Between" window.
namespace cellgrain::between_window {

inline constexpr const char* kObjectName = "Form2";

inline constexpr HandlerName kExtract{kObjectName, "PushButton4_Click"};
inline constexpr HandlerName kHelp{kObjectName, "PushButton11_Click"};
inline constexpr HandlerName kClose{kObjectName, "PushButton1_Click"};

// Settings keys.
inline constexpr const char* kStartTextKey = "Start With";
inline constexpr const char* kEndTextKey = "End With";

}  // namespace cellgrain::between_window
