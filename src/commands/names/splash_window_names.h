#pragma once

#include <array>

// The fixed names of the start-up splash.
namespace cellgrain::splash_window {

inline constexpr const char* kObjectName = "Splash";

// Controls: the picture, the check box in the band below it, and the four lines of the frame
// (left, top, right, bottom).
inline constexpr const char* kImage = "Image1";
inline constexpr const char* kHideAtNextStartupBox = "Check1";
inline constexpr std::array kFrameLines{"Line1", "Line2", "Line3", "Line4"};

// Settings keys: whether to skip the splash, and the owner's name, kept under "Name2" in a
// section of its own.
inline constexpr const char* kShowAgainKey = "ShowAgain";
inline constexpr const char* kOwnerSection = "Name";
inline constexpr const char* kOwnerKey = "Name2";

}  // namespace cellgrain::splash_window
