/*
 * Filters the file and results lists by a typed text. The public commands pick the list, the
 * prompt and any empty-list message. runListFilter asks for the text and runs listTextFilter
 * between a busy and an arrow pointer, each action a numbered Procedure step.
 */
#include "commands/lists/list_filters.h"

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"

namespace cellgrain {

namespace {

// "Remove Filenames ..." and "Remove Results ...": ask for a text, then keep the rows of `list`
// that the filter leaves, under the hourglass. `emptyMessage`, when given, is said instead of
// filtering an empty list.
void runListFilter(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                   RowList& list, const QString& prompt, FilterMode mode,
                   const QString& emptyMessage = {}) {
    Procedure procedure(world.desktop, handler);
    QString answer;
    procedure.step(100, [&] { answer = world.desktop.inputBox(prompt); });
    // An empty answer ends the command before the pointer changes, so nothing is filtered.
    if (answer.isEmpty()) return;
    procedure.step(104, [&] { window.setPointer(Pointer::Busy); });
    // The closing step's number depends on the branch: 108 after filtering with no emptyMessage,
    // 112 after either other branch.
    int last = 108;
    if (emptyMessage.isEmpty()) {
        procedure.step(106, [&] { listTextFilter(list, answer, mode); });
    } else if (list.isEmpty()) {
        procedure.step(108, [&] { world.desktop.message(emptyMessage); });
        last = 112;
    } else {
        procedure.step(110, [&] { listTextFilter(list, answer, mode); });
        last = 112;
    }
    procedure.step(last, [&] { window.setPointer(Pointer::Arrow); });
}

}  // namespace

void listTextFilter(RowList& list, const QString& text, FilterMode mode) {
    const QString needle = text.toLower();
    // Rows are kept where containment differs from removeMatches: with "Tmp" in Containing mode,
    // "a/TMP.xlsx" contains "tmp", so it goes.
    const bool removeMatches = mode == FilterMode::Containing;
    list.retain(
        [&](const QString& row) { return row.toLower().contains(needle) != removeMatches; });
}

void removeSelectedRow(RowList& list, int row) {
    if (row >= 0 && row < list.count()) list.removeAt(row);
}

void removeFilenames(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     FilterMode mode) {
    const bool containing = mode == FilterMode::Containing;
    // No emptyMessage is passed, so an empty file list is still filtered rather than answered with
    // a message.
    runListFilter(world, handler, window, world.files,
                  containing ? QStringLiteral("Remove entries containing: ")
                             : QStringLiteral("Remove entries not containing: "),
                  mode);
}

void removeResults(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                   FilterMode mode) {
    const bool containing = mode == FilterMode::Containing;
    runListFilter(world, handler, window, world.results,
                  containing ? QStringLiteral("Remove results containing this text: ")
                             : QStringLiteral("Remove results not containing this text: "),
                  mode, QStringLiteral("There are no results to remove."));
}

}  // namespace cellgrain
