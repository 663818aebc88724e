/*
 * Holds the Extract Between window's fixed names as compile-time constants: its object name, the
 * handler names that error reports pair with it, the keys under which its start and end texts are
 * stored, and its controls' object names.
 */
#pragma once

#include "commands/names/handler_name.h"

// The fixed names of the "Extract Between" window.
namespace cellgrain::between_window {

inline constexpr const char* kObjectName = "Form2";

// Each handler name is the object name of its button below followed by "_Click": for example,
// PushButton4 is handled by PushButton4_Click.
inline constexpr HandlerName kExtract{kObjectName, "PushButton4_Click"};
inline constexpr HandlerName kHelp{kObjectName, "PushButton11_Click"};
inline constexpr HandlerName kClose{kObjectName, "PushButton1_Click"};

// Settings keys.
inline constexpr const char* kStartTextKey = "Start With";
inline constexpr const char* kEndTextKey = "End With";

// Controls.
inline constexpr const char* kStartTextLabel = "Label2";
inline constexpr const char* kStartTextBox = "Text3";
inline constexpr const char* kEndTextLabel = "Label6";
inline constexpr const char* kEndTextBox = "Text4";
inline constexpr const char* kExtractButton = "PushButton4";
inline constexpr const char* kHelpButton = "PushButton11";
inline constexpr const char* kCloseButton = "PushButton1";

}  // namespace cellgrain::between_window
