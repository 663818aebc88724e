#pragma once

#include <QString>

namespace cellgrain {

// The program folder, where the optional files and folders beside the program are looked up
// ("Samples", "Splash", "HAND-M.CUR", "x/o.cjs"), for a program file in `executableFolder`:
// - the executable's own folder when "Samples" or "Splash" is there (a build tree, or a copy of
//   the program kept in one folder);
// - otherwise the installed data folder, `dataFromExecutable` taken from the executable's folder
//   ("../share/cellgrain" for <prefix>/bin and <prefix>/share/cellgrain), when it exists;
// - otherwise the executable's own folder, where nothing optional is found.
// A relative path to the data folder keeps an installed tree movable to another prefix.
QString programFolder(const QString& executableFolder, const QString& dataFromExecutable);

}  // namespace cellgrain
