#pragma once

#include <QString>
#include <functional>

namespace cellgrain {

class Desktop;
class RowList;
class SettingsStore;
namespace host {
class HostFactory;
}

// A window's pointer states.
enum PointerState { kPointerArrow = 0, kPointerHourglass = 11, kPointerHand = 99 };

// What every user command works on: the two lists, the two options (read afresh at each use, as
// the user may change them while a command yields), the settings, the host and the person at the
// screen. The main window, the command-line companion and the tests each build one.
struct CommandContext {
    Desktop& desktop;
    RowList& files;
    RowList& results;
    SettingsStore& settings;
    host::HostFactory& host;
    std::function<bool()> keepDuplicates;              // "Keep duplicate results"
    std::function<bool()> showFilename;                // "Show filename next to results"
    std::function<void(int)> setPointer = [](int) {};  // the main window's pointer state
};

// Adds one result: unless duplicates are kept, nothing is added when a row's whole text already
// equals `testText`; the row is `rowText`, after the workbook path and one blank when file names
// are shown. Both options are read at this moment.
void addResult(CommandContext& ctx, const QString& path, const QString& rowText,
               const QString& testText);

// Appends a result without the duplicate test (the file-name prefix still applies).
void appendResult(CommandContext& ctx, const QString& path, const QString& rowText);

}  // namespace cellgrain
