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

// The address of the page about Cellgrain that the program opens now and then: the copy installed
// beside the other documentation ("share/doc/cellgrain/index.html" for a program folder of
// "share/cellgrain"), or in a build tree the copy the build writes ("doc/cellgrain/index.html"
// beside "src"). Empty when the page isn't there: nothing is opened, and never an address on the
// network.
QString homePage(const QString& programFolder);

}  // namespace cellgrain
