#pragma once

namespace cellgrain {

// The columns of the results shown with their places, in the order they stand: in the window,
// in the copied lines and in the comma-separated file alike.
enum class PlaceColumn { Workbook, Sheet, Cell, Result };
inline constexpr int kPlaceColumns = 4;

}  // namespace cellgrain
