/*
 * Starts the desktop program: names the application, gives it a version and desktop file name, and
 * builds the desktop, settings store and host factory the main window works through. It then loads
 * and shows that window and runs the event loop.
 */
#include <QApplication>

#include "commands/program_folder.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "windows/main_window.h"
#include "windows/qt_desktop.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cellgrain"));
    QApplication::setApplicationVersion(QStringLiteral(CELLGRAIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.cellgrain.Cellgrain"));
    app.setQuitOnLastWindowClosed(false);  // the main window's close ends the program

    cellgrain::QtDesktop desktop;
    cellgrain::SettingsStore settings;
    cellgrain::host::HostFactory host;
    const QString folder = cellgrain::programFolder(QCoreApplication::applicationDirPath(),
                                                    QStringLiteral(CELLGRAIN_DATA_FROM_BIN));
    cellgrain::MainWindow window(desktop, settings, host, folder);
    // The desktop can take the window as parent only once the window is built, and it gets it
    // before load() runs.
    desktop.setParentWidget(&window);
    window.load();
    window.show();
    return app.exec();
}
