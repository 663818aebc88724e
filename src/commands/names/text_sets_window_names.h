/*
 * Holds the window's object name, one HandlerName per button pairing that name with the button's
 * click handler, and the names of the window's controls; each handler name is its button's name
 * followed by "_Click", so the two lists must change together.
 */
#pragma once

#include "commands/names/handler_name.h"

// The fixed names of the "Extract Lines Containing These Text Sets" window.
namespace cellgrain::text_sets_window {

// Every handler name below is built on this one, so renaming it renames all six.
inline constexpr const char* kObjectName = "Form3";

inline constexpr HandlerName kExtract{kObjectName, "PushButton4_Click"};
inline constexpr HandlerName kAddText{kObjectName, "PushButton2_Click"};
inline constexpr HandlerName kRemoveSelectedText{kObjectName, "PushButton1_Click"};
inline constexpr HandlerName kRemoveAllTexts{kObjectName, "PushButton5_Click"};
inline constexpr HandlerName kClose{kObjectName, "PushButton3_Click"};
inline constexpr HandlerName kHelp{kObjectName, "PushButton11_Click"};

// Controls.
inline constexpr const char* kHelpButton = "PushButton11";
// The frame and the box of texts have no handler here, only a name to look up.
inline constexpr const char* kTextsFrame = "Frame2";
inline constexpr const char* kTextsBox = "Combo1";  // the set of texts
inline constexpr const char* kAddTextButton = "PushButton2";
inline constexpr const char* kCloseButton = "PushButton3";
inline constexpr const char* kRemoveSelectedTextButton = "PushButton1";
inline constexpr const char* kRemoveAllTextsButton = "PushButton5";
inline constexpr const char* kExtractButton = "PushButton4";

}  // namespace cellgrain::text_sets_window
