#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;

// The open-file dialog's filters of "Add Files": the Excel files first, as always, then every
// type of workbook the reader opens, ods included.
inline const QString kAddFilesFilter = QStringLiteral(
    "Excel Files (*.xl*);;Workbooks (*.xls *.xlsx *.xlsm *.xlsb *.xlt *.xltx *.xltm *.ods)");

// "Add Files": the open-file dialog's chosen files, appended in the dialog's order.
void addFiles(const CommandWorld& world, HandlerName handler);

// "Add Files In Folder": asks for an extension (remembered under "Extension") and a folder, then
// appends every file of that folder and of every folder below it whose name matches
// "*." + extension, level by level, skipping names that start with "~" and lock files.
void addFilesInFolder(const CommandWorld& world, HandlerName handler, WindowFeedback& window);

// The same walk and listing for a folder and extension already chosen (as typed at the prompt),
// for the command-line companion. Answers how many error reports it showed.
int addFilesInFolder(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     const QString& folder, const QString& extension);
// The same with several extensions: a file is listed when its name matches any of them.
int addFilesInFolder(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     const QString& folder, const QStringList& extensions);

// Whether dragged data carries a list of local files: only then may it be dropped on the file
// list.
bool dragCarriesFiles(const QMimeData& data);
// The local paths the dragged data lists, in its order, without a trailing "/".
QStringList droppedPaths(const QMimeData& data);

// A drop onto the file list: a visible folder adds every file below it (names starting with "~"
// and lock files skipped), anything else adds its path as it is. A failure is reported and the
// drop goes on with the next item.
void dropOnFileList(const CommandWorld& world, HandlerName handler, const QStringList& paths);

// "Load Sample/Example Files": appends every file of the "Samples" folder beside the program and
// offers to open that folder.
void loadSampleFiles(const CommandWorld& world, HandlerName handler, const QString& programFolder);

}  // namespace cellgrain
