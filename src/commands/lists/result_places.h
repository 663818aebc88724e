#pragma once

#include <QString>
#include <vector>

#include "commands/lists/places_models.h"
#include "commands/lists/places_text.h"
#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;

// The commands of the results shown with their places: copying and saving them with their
// places, and opening a result's workbook or its folder. The places' text and models are in
// places_text.h and places_models.h.

// The address that opens the file or folder at `path` (its bytes as the file system holds them,
// percent-encoded): "file:///home/me/My%20Book.xlsx".
QString fileAddress(const QString& path);

// "Copy With Places": the rows' tab-separated lines on the clipboard; nothing when no row is
// given.
void copyResultsWithPlaces(const CommandWorld& world, const std::vector<int>& rows);

// "Save Results With Places…": the save dialog (comma-separated files), the overwrite question
// for an existing file, then the rows as a comma-separated file in UTF-8, replaced only when the
// whole text was written. A target that can't be written gets the error report, as the other
// exports do.
void saveResultsWithPlaces(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                           const std::vector<int>& rows);

// "Open Workbook" and "Show In Folder": opens the workbook that results row `row` came from, or
// the folder that holds it, with the desktop's program for it. A row without a workbook opens
// nothing; a workbook that is gone says so.
void openResultWorkbook(const CommandWorld& world, int row);
void showResultInFolder(const CommandWorld& world, int row);

}  // namespace cellgrain
