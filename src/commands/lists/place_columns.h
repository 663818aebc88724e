#pragma once

namespace cellgrain {

// The columns of the results shown with their places, in the order they stand: in the window,
// in the copied lines and in the comma-separated file alike. Matched, what made each row a result
// (ResultOrigin::match), stands last and shows only while the results hold a row that tells it
// (RowList::hasMatches); the copies and the saved file then hold it too, after the row text.
enum class PlaceColumn { Workbook, Sheet, Cell, Result, Matched };
inline constexpr int kPlaceColumns = 4;  // those always shown
inline constexpr int kPlaceColumnsWithMatched = 5;

}  // namespace cellgrain
