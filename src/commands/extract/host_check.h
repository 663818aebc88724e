#pragma once

#include <QString>

namespace cellgrain {

struct CommandWorld;

// The messages that several commands show.
inline const QString kNoFilesAdded = QStringLiteral("No files added.");
inline const QString kHostAlreadyOpen = QStringLiteral(
    "Excel is already open, please close and try again. Use CTRL+ALT+DEL if necessary.");

// The host-already-running check: when a host instance is already running, asks whether to go on
// anyway. True means the command must stop.
bool hostAlreadyRunning(const CommandWorld& world);

}  // namespace cellgrain
