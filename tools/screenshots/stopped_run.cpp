// Takes packaging/screenshots/stopped-run.png: the main window on a real X server after Extract
// All over twelve workbooks (three copies of each sample workbook) was stopped by its Stop button
// while it read the ninth, so that the results list's header ends with "Stopped after 8 of 12
// workbooks". The window is taken from the screen at 1280 × 640 pixels, the size of the other
// screenshots, without the window manager's frame.
// Run it under xvfb-run -a -s "-screen 0 1280x1024x24", from build/src/programs/cellgrain/:
//   shoot_stopped_run build/src/Samples packaging/screenshots/stopped-run.png

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "windows/main_window.h"
#include "windows/qt_desktop.h"

namespace {

// The real desktop, with the person's click on Stop when the caption reaches `stopAt`; the
// start-up draw never opens the page about Cellgrain.
class StoppingDesktop : public cellgrain::QtDesktop {
public:
    QWidget* window = nullptr;
    QPushButton* stop = nullptr;
    QString stopAt;
    bool clicked = false;

    void processEvents() override {
        QtDesktop::processEvents();
        if (!clicked && window != nullptr && window->windowTitle() == stopAt) {
            clicked = true;
            stop->click();
        }
    }
    double randomFraction() override { return 0.5; }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: shoot_stopped_run SAMPLES_FOLDER OUTPUT.png\n");
        return 2;
    }
    const QString samples = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    // A settings folder of its own, so the window opens classic and at its designed place; a
    // program folder without a splash or a skin.
    QTemporaryDir config, program(QDir::tempPath() + QStringLiteral("/shot_stopped-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    QStringList books;
    const QStringList names =
        QDir(samples).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    for (int copy = 1; copy <= 3; ++copy) {
        for (const QString& name : names) {
            const QString to =
                program.filePath(copy == 1 ? name
                                           : QFileInfo(name).completeBaseName() +
                                                 QStringLiteral(" (%1).xlsx").arg(copy));
            if (!QFile::copy(QDir(samples).filePath(name), to)) {
                std::fprintf(stderr, "shoot_stopped_run: can't copy %s\n", qPrintable(name));
                return 1;
            }
            books << to;
        }
    }
    if (books.size() != 12) {
        std::fprintf(stderr, "shoot_stopped_run: %s should hold four sample workbooks\n",
                     qPrintable(samples));
        return 1;
    }

    StoppingDesktop desktop;
    cellgrain::SettingsStore settings;
    cellgrain::host::HostFactory host;
    cellgrain::MainWindow form(desktop, settings, host, program.path());
    desktop.setParentWidget(&form);
    form.load();
    form.resize(1280, 640);
    form.move(0, 0);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "shoot_stopped_run: the window was never shown\n");
        return 1;
    }
    for (const QString& book : books) form.files().append(book);

    auto* all = form.findChild<QPushButton*>(cellgrain::main_window::kExtractAllButton);
    desktop.window = &form;
    desktop.stop = all;
    desktop.stopAt = QStringLiteral("Cellgrain \u2014 9 of 12 workbooks");
    all->click();
    const QString header = form.results().header(0);
    if (!desktop.clicked || !header.endsWith(QStringLiteral("Stopped after 8 of 12 workbooks"))) {
        std::fprintf(stderr, "shoot_stopped_run: the run ended with the header \"%s\"\n",
                     qPrintable(header));
        return 1;
    }
    QTest::qWait(300);  // the window draws its last state
    const QPixmap shot = form.screen()->grabWindow(form.winId());
    if (shot.isNull() || !shot.save(output, "PNG")) {
        std::fprintf(stderr, "shoot_stopped_run: can't write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s: %dx%d, header \"%s\"\n", qPrintable(output), shot.width(), shot.height(),
                qPrintable(header));
    return 0;
}
