#pragma once

#include <array>

#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/splash_window_names.h"
#include "commands/settings_store.h"

// Every setting the windows read and write, with the text it reads as when absent and its type;
// the windows go through SettingsStore's typed reads and writes with these, never the bare keys.
namespace cellgrain::window_settings {

inline constexpr const char* kMain = SettingsStore::kSection;
// The main window: its three remembered texts, its options, and its place.
inline constexpr Setting kContainingText{kMain, main_window::kContainingTextKey, "",
                                         SettingType::Text};
inline constexpr Setting kWithoutText{kMain, main_window::kWithoutTextKey, "", SettingType::Text};
inline constexpr Setting kLocations{kMain, main_window::kLocationsKey, "", SettingType::Text};
inline constexpr Setting kShowFilename{kMain, main_window::kShowFilenameKey, "0", SettingType::Flag,
                                       FlagRule::NumberIsOne};
// The extension last typed at "Add Files In Folder" (written only: the prompt always offers xl*).
inline constexpr Setting kFolderExtension{kMain, main_window::kFolderExtensionKey, "xl*",
                                          SettingType::Text};
inline constexpr Setting kShowPlaces{kMain, main_window::kShowPlacesKey, "0", SettingType::Flag};
inline constexpr Setting kWindowLeft{kMain, main_window::kWindowLeftKey, "", SettingType::Number};
inline constexpr Setting kWindowTop{kMain, main_window::kWindowTopKey, "", SettingType::Number};
inline constexpr Setting kWindowWidth{kMain, main_window::kWindowWidthKey, "", SettingType::Number};
inline constexpr Setting kWindowHeight{kMain, main_window::kWindowHeightKey, "",
                                       SettingType::Number};
inline constexpr Setting kWindowMaximized{kMain, main_window::kWindowMaximizedKey, "0",
                                          SettingType::Flag};
inline constexpr Setting kMatchCase{kMain, main_window::kMatchCaseKey, "0", SettingType::Flag};
inline constexpr Setting kWholeWord{kMain, main_window::kWholeWordKey, "0", SettingType::Flag};
inline constexpr Setting kWholeCell{kMain, main_window::kWholeCellKey, "0", SettingType::Flag};
inline constexpr Setting kRegex{kMain, main_window::kRegexKey, "0", SettingType::Flag};
inline constexpr Setting kIgnoreAccents{kMain, main_window::kIgnoreAccentsKey, "0",
                                        SettingType::Flag};
inline constexpr Setting kSheetsToRead{kMain, main_window::kSheetsToReadKey, "", SettingType::Text};

// The "Extract Between" window.
inline constexpr Setting kStartText{kMain, between_window::kStartTextKey, "", SettingType::Text};
inline constexpr Setting kEndText{kMain, between_window::kEndTextKey, "", SettingType::Text};

// The "Extract Cell Block" window.
inline constexpr Setting kUpperLeft{kMain, cell_block_window::kUpperLeftKey, "", SettingType::Text};
inline constexpr Setting kBottomRight{kMain, cell_block_window::kBottomRightKey, "",
                                      SettingType::Text};
inline constexpr Setting kSheet{kMain, cell_block_window::kSheetKey, "Sheet1", SettingType::Text};

// The splash: "ShowAgain" on means the splash is skipped; the owner's name skips it too.
inline constexpr Setting kHideSplash{kMain, splash_window::kShowAgainKey, "0", SettingType::Flag,
                                     FlagRule::NumberNotZero};
inline constexpr Setting kOwner{splash_window::kOwnerSection, splash_window::kOwnerKey, "",
                                SettingType::Text};

// The whole table.
inline constexpr std::array kAll{
    &kContainingText, &kWithoutText,   &kLocations,    &kShowFilename,    &kShowPlaces,
    &kWindowLeft,     &kWindowTop,     &kWindowWidth,  &kWindowHeight,    &kWindowMaximized,
    &kStartText,      &kEndText,       &kUpperLeft,    &kBottomRight,     &kSheet,
    &kHideSplash,     &kOwner,         &kMatchCase,    &kWholeWord,       &kWholeCell,
    &kRegex,          &kIgnoreAccents, &kSheetsToRead, &kFolderExtension,
};

}  // namespace cellgrain::window_settings
