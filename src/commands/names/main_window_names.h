#pragma once

#include <array>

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

// The results list's menu.
inline constexpr HandlerName kSaveResultsWithPlaces{kObjectName, "mnuSaveWithPlaces_Click"};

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
// Whether the results list shows each result's workbook, sheet and cell: "1" or "0" (absent: not
// shown).
inline constexpr const char* kShowPlacesKey = "Show Places";
// The main window's place and size in pixels (its frame's top left corner and its inside), and
// "1" when it was maximized; absent, it opens centred at its designed size.
inline constexpr const char* kWindowLeftKey = "Window Left";
inline constexpr const char* kWindowTopKey = "Window Top";
inline constexpr const char* kWindowWidthKey = "Window Width";
inline constexpr const char* kWindowHeightKey = "Window Height";
inline constexpr const char* kWindowMaximizedKey = "Window Maximized";
// The match options of "containing", "without" and the text sets, each "1" or "0" (absent: off),
// and the sheets to read, wildcard patterns parted by ";" (absent or empty: every sheet).
inline constexpr const char* kMatchCaseKey = "Match Case";
inline constexpr const char* kWholeWordKey = "Whole Word";
inline constexpr const char* kWholeCellKey = "Whole Cell";
inline constexpr const char* kRegexKey = "Regular Expression";
inline constexpr const char* kIgnoreAccentsKey = "Ignore Accents";
inline constexpr const char* kSheetsToReadKey = "Sheets To Read";

// The lists.
inline constexpr const char* kFileListView = "ListView1";
inline constexpr const char* kResultsListView = "ListView2";

// The file list's buttons.
inline constexpr const char* kAddFilesButton = "PushButton1";
inline constexpr const char* kAddFilesInFolderButton = "PushButton5";
inline constexpr const char* kRemoveFilenamesContainingButton = "PushButton14";
inline constexpr const char* kRemoveFilenamesNotContainingButton = "PushButton15";
inline constexpr const char* kClearFileListButton = "PushButton7";
inline constexpr const char* kLoadSampleFilesButton = "PushButton21";

// The options frame and its two check boxes.
inline constexpr const char* kOptionsFrame = "Frame2";
inline constexpr const char* kMatchOptionsButton = "MatchOptions";
inline constexpr const char* kMatchOptionsLine = "MatchOptionsLine";
inline constexpr const char* kKeepDuplicatesBox = "Check1";
inline constexpr const char* kShowFilenameBox = "Check14";

// The extraction commands with their text boxes, the command windows' buttons and the help
// buttons beside them.
inline constexpr const char* kExtractAllButton = "PushButton3";
inline constexpr const char* kExtractContainingButton = "PushButton2";
inline constexpr const char* kContainingTextBox = "Text1";
inline constexpr const char* kExtractWithoutButton = "PushButton16";
inline constexpr const char* kWithoutTextBox = "Text6";
inline constexpr const char* kCellsByLocationHelpButton = "PushButton10";
inline constexpr const char* kExtractByLocationButton = "PushButton8";
inline constexpr const char* kLocationsTextBox = "Text2";
inline constexpr const char* kCellBlockHelpButton = "PushButton11";
inline constexpr const char* kShowCellBlockWindowButton = "PushButton4";
inline constexpr const char* kTextBetweenHelpButton = "PushButton19";
inline constexpr const char* kShowBetweenWindowButton = "PushButton17";
inline constexpr const char* kTextSetsHelpButton = "PushButton20";
inline constexpr const char* kShowTextSetsWindowButton = "PushButton18";

// The results list's buttons.
inline constexpr const char* kSaveResultsAsTextButton = "PushButton6";
inline constexpr const char* kSaveResultsAsCommaDelimitedButton = "PushButton12";
inline constexpr const char* kCopyResultsToClipboardButton = "PushButton13";
inline constexpr const char* kClearResultsButton = "PushButton9";
inline constexpr const char* kRemoveResultsContainingButton = "PushButton22";
inline constexpr const char* kRemoveResultsNotContainingButton = "PushButton23";

// The results list's menu (also its actions, with their shortcuts).
inline constexpr const char* kShowPlacesItem = "mnuShowPlaces";
inline constexpr const char* kCopyWithPlacesItem = "mnuCopyWithPlaces";
inline constexpr const char* kSaveWithPlacesItem = "mnuSaveWithPlaces";
inline constexpr const char* kOpenWorkbookItem = "mnuOpenWorkbook";
inline constexpr const char* kShowInFolderItem = "mnuShowInFolder";

// Every push button of the window.
inline constexpr std::array kButtons{
    kAddFilesButton,
    kAddFilesInFolderButton,
    kRemoveFilenamesContainingButton,
    kRemoveFilenamesNotContainingButton,
    kClearFileListButton,
    kLoadSampleFilesButton,
    kExtractAllButton,
    kExtractContainingButton,
    kExtractWithoutButton,
    kCellsByLocationHelpButton,
    kExtractByLocationButton,
    kCellBlockHelpButton,
    kShowCellBlockWindowButton,
    kTextBetweenHelpButton,
    kShowBetweenWindowButton,
    kTextSetsHelpButton,
    kShowTextSetsWindowButton,
    kSaveResultsAsTextButton,
    kSaveResultsAsCommaDelimitedButton,
    kCopyResultsToClipboardButton,
    kClearResultsButton,
    kRemoveResultsContainingButton,
    kRemoveResultsNotContainingButton,
};

}  // namespace cellgrain::main_window
