#include <QApplication>

#include "commands/settings_store.h"
#include "host/model/host.h"
#include "windows/form1.h"
#include "windows/qt_desktop.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cellgrain"));
    app.setQuitOnLastWindowClosed(false);  // the main window's close ends the program

    cellgrain::QtDesktop desktop;
    cellgrain::SettingsStore settings;
    cellgrain::host::HostFactory host;
    cellgrain::Form1 form(desktop, settings, host, QCoreApplication::applicationDirPath());
    desktop.setParentWidget(&form);
    form.Form_Load();
    form.show();
    return app.exec();
}
