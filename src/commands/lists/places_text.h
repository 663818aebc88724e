#pragma once

#include <QString>
#include <vector>

#include "commands/lists/place_columns.h"

namespace cellgrain {

class RowList;

// The rows `rows` of the results as tab-separated lines: workbook (its whole path), sheet, cell
// and the row text, each line ended by CR LF. A field holding a tab, a quote or a line break is
// quoted as a spreadsheet pastes it back: in double quotes, a quote inside doubled.
QString placesTabText(const RowList& results, const std::vector<int>& rows);

// The same rows as a comma-separated file after a header line "Workbook,Sheet,Cell,Result":
// every line ended by CR LF, a field holding a comma, a quote or a line break in double quotes
// with a quote inside doubled, and one that a spreadsheet would run as a formula after an
// apostrophe (see defusedField).
QString placesCsvText(const RowList& results, const std::vector<int>& rows);

}  // namespace cellgrain
