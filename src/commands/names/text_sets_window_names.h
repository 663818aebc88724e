#pragma once

#include "commands/names/handler_name.h"

// The fixed names of the "Extract Lines Containing These Text Sets" window.
namespace cellgrain::text_sets_window {

inline constexpr const char* kObjectName = "Form3";

inline constexpr HandlerName kExtract{kObjectName, "PushButton4_Click"};
inline constexpr HandlerName kAddText{kObjectName, "PushButton2_Click"};
inline constexpr HandlerName kRemoveSelectedText{kObjectName, "PushButton1_Click"};
inline constexpr HandlerName kRemoveAllTexts{kObjectName, "PushButton5_Click"};
inline constexpr HandlerName kClose{kObjectName, "PushButton3_Click"};
inline constexpr HandlerName kHelp{kObjectName, "PushButton11_Click"};

}  // namespace cellgrain::text_sets_window
