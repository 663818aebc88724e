// Extract All over a folder of workbooks, once through the command-line companion's library
// (rows written out as they come) and once through the main window's handler, offscreen, with
// the results view shown and brought up to date afterwards. Each way runs twice and keeps its
// faster run. Prints both times, the rows of each way and the ratio window/companion, one
// "name value" pair a line, for bench/run.sh.
//   bench_window_handler FOLDER [--read-ahead N]

#include <QApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "cli/cli.h"
#include "commands/command_world.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"

namespace {

// Standard output of the companion: counts the records and keeps nothing.
class CountingSink : public QIODevice {
public:
    long long records = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        records += std::count(data, data + size, '\n');
        return size;
    }
};

double viaCompanion(const QString& folder, int readAhead, long long& rows) {
    CountingSink sink;
    sink.open(QIODevice::WriteOnly);
    QString errors;
    QTextStream out(&sink), err(&errors);
    QElapsedTimer timer;
    timer.start();
    cellgrain::Cli(out, err).run(
        {"all", "--read-ahead", QString::number(readAhead), "--no-progress", folder});
    out.flush();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    rows = sink.records;
    return seconds;
}

double viaWindow(const QString& folder, int readAhead, const QString& programFolder,
                 long long& rows) {
    cellgrain::HeadlessDesktop desktop;
    cellgrain::SettingsStore settings;
    cellgrain::host::HostFactory host;
    cellgrain::MainWindow form(desktop, settings, host, programFolder);
    form.show();
    QCoreApplication::processEvents();
    form.setReadAhead(readAhead);
    cellgrain::addFilesInFolder(form.world(), cellgrain::main_window::kAddFilesInFolder,
                                form.feedback(), folder, QStringLiteral("xl*"));

    QElapsedTimer timer;
    timer.start();
    form.onExtractAllClicked();
    QCoreApplication::processEvents();  // the view lays out and paints what the run added
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    rows = form.results().count();
    return seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_window_handler FOLDER [--read-ahead N]\n");
        return 2;
    }
    const QString folder = args[0];
    const int readAhead = args.size() >= 3 && args[1] == QLatin1String("--read-ahead")
                              ? args[2].toInt()
                              : cellgrain::kDefaultReadAhead;
    QTemporaryDir config, program;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    long long cliRows = 0, windowRows = 0;
    double cli = 1e9, window = 1e9;
    for (int run = 0; run < 2; ++run) {
        cli = std::min(cli, viaCompanion(folder, readAhead, cliRows));
        window = std::min(window, viaWindow(folder, readAhead, program.path(), windowRows));
    }
    if (cliRows != windowRows) {
        std::fprintf(stderr,
                     "bench_window_handler: %lld rows through the companion, %lld through "
                     "the window\n",
                     cliRows, windowRows);
        return 1;
    }
    std::printf("window_handler_rows %lld\n", windowRows);
    std::printf("window_handler_cli_seconds %.3f\n", cli);
    std::printf("window_handler_window_seconds %.3f\n", window);
    std::printf("window_handler_ratio %.3f\n", window / cli);
    return 0;
}
