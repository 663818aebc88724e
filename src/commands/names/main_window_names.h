#pragma once

#include "commands/names/handler_name.h"

// The fixed names of the main window: its handlers as error reports name them, the settings keys
// of what it remembers, and the object names of its controls (which tests find them by).
namespace cellgrain::main_window {

inline constexpr const char* kObjectName = "Form1";

// The file list.
inline constexpr HandlerName kAddFiles{kObjectName, "PushButton1_Click"};
inline constexpr HandlerName kAddFilesInFolder{kObjectName, "PushButton5_Click"};
inline constexpr HandlerName kRemoveFilenamesContaining{kObjectName, "PushButton14_Click"};
inline constexpr HandlerName kRemoveFilenamesNotContaining{kObjectName, "PushButton15_Click"};
inline constexpr HandlerName kLoadSampleFiles{kObjectName, "PushButton21_Click"};
inline constexpr HandlerName kDropOnFileList{kObjectName, "ListView1_OLEDragDrop"};

// The extraction commands, and the buttons that show the command windows.
inline constexpr HandlerName kExtractAll{kObjectName, "PushButton3_Click"};
inline constexpr HandlerName kExtractContaining{kObjectName, "PushButton2_Click"};
inline constexpr HandlerName kExtractWithout{kObjectName, "PushButton16_Click"};
inline constexpr HandlerName kExtractByLocation{kObjectName, "PushButton8_Click"};
inline constexpr HandlerName kShowCellBlockWindow{kObjectName, "PushButton4_Click"};
inline constexpr HandlerName kShowBetweenWindow{kObjectName, "PushButton17_Click"};
inline constexpr HandlerName kShowTextSetsWindow{kObjectName, "PushButton18_Click"};

// The results list.
inline constexpr HandlerName kSaveResultsAsText{kObjectName, "PushButton6_Click"};
inline constexpr HandlerName kSaveResultsAsCommaDelimited{kObjectName, "PushButton12_Click"};
inline constexpr HandlerName kCopyResultsToClipboard{kObjectName, "PushButton13_Click"};
inline constexpr HandlerName kRemoveResultsContaining{kObjectName, "PushButton22_Click"};
inline constexpr HandlerName kRemoveResultsNotContaining{kObjectName, "PushButton23_Click"};

// The "Help >" buttons.
inline constexpr HandlerName kCellsByLocationHelp{kObjectName, "PushButton10_Click"};
inline constexpr HandlerName kCellBlockHelp{kObjectName, "PushButton11_Click"};
inline constexpr HandlerName kTextBetweenHelp{kObjectName, "PushButton19_Click"};
inline constexpr HandlerName kTextSetsHelp{kObjectName, "PushButton20_Click"};

// Settings keys.
inline constexpr const char* kContainingTextKey = "Text1";
inline constexpr const char* kWithoutTextKey = "Text6";
inline constexpr const char* kLocationsKey = "Text2";
inline constexpr const char* kShowFilenameKey = "Show Filename";
inline constexpr const char* kFolderExtensionKey = "Extension";

}  // namespace cellgrain::main_window
