/*
 * Gathers the Extract Cell Block window's fixed names as compile-time constants: its object name,
 * the handler names that reports pair with it, the keys under which its upper-left corner,
 * bottom-right corner and sheet are stored, and its controls' object names.
 */
#pragma once

#include "commands/names/handler_name.h"

// The fixed names of the "Extract Cell Block" window.
namespace cellgrain::cell_block_window {

inline constexpr const char* kObjectName = "Form4";

// This is the only handler here that is not named after a button below; the other three are their
// button's object name followed by "_Click".
inline constexpr HandlerName kLoad{kObjectName, "Form_Load"};
inline constexpr HandlerName kExtract{kObjectName, "PushButton4_Click"};
inline constexpr HandlerName kHelp{kObjectName, "PushButton11_Click"};
inline constexpr HandlerName kClose{kObjectName, "PushButton1_Click"};

// Settings keys.
inline constexpr const char* kUpperLeftKey = "Upper";
inline constexpr const char* kBottomRightKey = "Bottom";
inline constexpr const char* kSheetKey = "Sheet";

// Controls.
inline constexpr const char* kHelpButton = "PushButton11";
inline constexpr const char* kUpperLeftLabel = "Label1";
inline constexpr const char* kUpperLeftBox = "Text3";
inline constexpr const char* kBottomRightLabel = "Label2";
inline constexpr const char* kBottomRightBox = "Text4";
inline constexpr const char* kSheetLabel = "Label3";
inline constexpr const char* kSheetBox = "Text5";
inline constexpr const char* kExtractButton = "PushButton4";
inline constexpr const char* kCloseButton = "PushButton1";

}  // namespace cellgrain::cell_block_window
