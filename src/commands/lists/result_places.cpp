/*
 * Carries out the results commands that work with places: the tab-separated copy, the
 * comma-separated save, and opening a result's workbook or its folder through the desktop. The
 * save runs as numbered Procedure steps (dialog, overwrite question, busy pointer, write, arrow)
 * and ends early on an empty path or a No. The open commands share workbookToOpen, which screens
 * out rows without a workbook and workbooks that are gone.
 */
#include "commands/lists/result_places.h"

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/file_exists.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"
#include "host/core/file_name.h"

namespace cellgrain {

QString fileAddress(const QString& path) {
    // Byte by byte: a name that isn't UTF-8 keeps its very bytes.
    return QStringLiteral("file://") +
           QString::fromLatin1(host::fileNameToBytes(path).toPercentEncoding("/"));
}

void copyResultsWithPlaces(const CommandWorld& world, const std::vector<int>& rows) {
    if (rows.empty()) return;
    // A file name's bytes that aren't UTF-8 go out as the replacement character, as in the
    // exports.
    world.desktop.setClipboardText(host::shownText(placesTabText(world.results, rows)));
}

void saveResultsWithPlaces(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                           const std::vector<int>& rows) {
    Procedure procedure(world.desktop, handler);
    QString path;
    procedure.step(100, [&] {
        path =
            world.desktop.saveFile(QStringLiteral("Save"),
                                   QStringLiteral("Comma-Separated Values (*.csv);;All Files (*)"));
    });
    if (path.isEmpty()) return;
    // Stays true for a new file, so only an existing one is asked about.
    bool go = true;
    procedure.step(102, [&] {
        if (!fileExists(path)) return;
        go = world.desktop.message(overwriteQuestion(path), {}, Desktop::Icon::None,
                                   Desktop::Buttons::YesNo) == Desktop::Answer::Yes;
    });
    if (!go) return;
    procedure.step(104, [&] { window.setPointer(Pointer::Busy); });
    procedure.step(106, [&] {
        // The files being read are passed as inputs, so create() refuses a target that is one of
        // them. The text goes into a temporary file beside the target and is renamed over it.
        ResultsFile file(path, world.files);
        file.create();
        file.replaceWith(placesCsvText(world.results, rows));
    });
    procedure.step(108, [&] { window.setPointer(Pointer::Arrow); });
}

namespace {

// The workbook of results row `row`, or the empty text (after saying so) when it has none to
// open.
QString workbookToOpen(const CommandWorld& world, int row) {
    const QString file = world.results.origin(row).file;
    if (file.isEmpty()) return {};
    if (!fileExists(file)) {
        world.desktop.message(QStringLiteral("The workbook ") + host::shownText(file) +
                              QStringLiteral(" can't be found."));
        return {};
    }
    return file;
}

}  // namespace

void openResultWorkbook(const CommandWorld& world, int row) {
    const QString file = workbookToOpen(world, row);
    if (!file.isEmpty()) world.desktop.openUrl(fileAddress(file));
}

void showResultInFolder(const CommandWorld& world, int row) {
    const QString file = workbookToOpen(world, row);
    if (file.isEmpty()) return;
    const qsizetype slash = file.lastIndexOf(u'/');
    // "/home/me/b.xlsx" opens "/home/me"; a workbook at the root (slash at 0) or a path without a
    // slash opens "/".
    world.desktop.openUrl(fileAddress(slash <= 0 ? QStringLiteral("/") : file.left(slash)));
}

}  // namespace cellgrain
