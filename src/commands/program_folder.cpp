/*
 * Picks the folder where the program's optional files are looked up, preferring the executable's
 * folder when it holds "Samples" or "Splash", then a data folder given relative to it, and turns
 * that folder into the file address of the documentation page.
 */
#include "commands/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace cellgrain {

QString programFolder(const QString& executableFolder, const QString& dataFromExecutable) {
    const QDir beside(executableFolder);
    if (beside.exists(QStringLiteral("Samples")) || beside.exists(QStringLiteral("Splash"))) {
        return executableFolder;
    }
    if (!dataFromExecutable.isEmpty()) {
        // cleanPath folds the "..": "/usr/bin" with "../share/cellgrain" gives
        // "/usr/share/cellgrain".
        const QString data = QDir::cleanPath(beside.filePath(dataFromExecutable));
        if (QFileInfo(data).isDir()) return data;
    }
    return executableFolder;
}

QString homePage(const QString& programFolder) {
    const QString page =
        QDir::cleanPath(programFolder + QStringLiteral("/../doc/cellgrain/index.html"));
    if (!QFileInfo(page).isFile()) return {};
    return QUrl::fromLocalFile(page).toString();
}

}  // namespace cellgrain
