#pragma once

#include "commands/names/handler_name.h"

// The fixed names of the "Extract Cell Block" window.
namespace cellgrain::cell_block_window {

inline constexpr const char* kObjectName = "Form4";

inline constexpr HandlerName kLoad{kObjectName, "Form_Load"};
inline constexpr HandlerName kExtract{kObjectName, "PushButton4_Click"};
inline constexpr HandlerName kHelp{kObjectName, "PushButton11_Click"};
inline constexpr HandlerName kClose{kObjectName, "PushButton1_Click"};

// Settings keys.
inline constexpr const char* kUpperLeftKey = "Upper";
inline constexpr const char* kBottomRightKey = "Bottom";
inline constexpr const char* kSheetKey = "Sheet";

}  // namespace cellgrain::cell_block_window
