// Each of the seven extraction commands over a folder of workbooks, once through the
// command-line companion's library (rows written out as they come) and once through the main
// window's handler, offscreen, with the results view shown and brought up to date afterwards; the
// commands of the command windows are started from their own window, its boxes filled and its
// texts added first. The two ways take turns, nine runs each (--runs), and each keeps its fastest
// run, so that a busy machine weighs on both. Prints, one "name value" pair a line for
// bench/run.sh, each command's rows, both times and the ratio window/companion:
// window_<command>_rows, window_<command>_cli_seconds, window_<command>_window_seconds,
// window_<command>_ratio. Fails when the two ways give different numbers of rows.
//   bench_window_handler FOLDER [--read-ahead N] [--runs N] [--command NAME]...

#include <QApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "cli/cli.h"
#include "commands/command_world.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/row_list.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"

namespace {

using cellgrain::HeadlessDesktop;
using cellgrain::MainWindow;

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

// One command both ways: the companion's arguments before its files, and what the window does
// before the timed click (`prepare`) and the click itself (`click`).
struct Command {
    const char* name;
    QStringList cliArgs;
    std::function<void(MainWindow&, HeadlessDesktop&)> prepare;
    std::function<void(MainWindow&)> click;
};

// The main window's text box `box` holding `text`.
std::function<void(MainWindow&, HeadlessDesktop&)> typeInto(const char* box, QString text) {
    return [box, text](MainWindow& form, HeadlessDesktop&) {
        form.findChild<QLineEdit*>(QString::fromLatin1(box))->setText(text);
    };
}

// Opens a command window with `open`, fills its boxes and adds the set's texts with `addButton`.
std::function<void(MainWindow&, HeadlessDesktop&)> openWindow(
    void (MainWindow::*open)(), const char* window, QList<std::pair<const char*, QString>> boxes,
    QStringList set = {}, const char* addButton = nullptr) {
    return [=](MainWindow& form, HeadlessDesktop& desktop) {
        (form.*open)();
        auto* dialog = form.findChild<QWidget*>(QString::fromLatin1(window));
        for (const auto& [name, text] : boxes) {
            dialog->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
        }
        for (const QString& text : set) {
            desktop.inputs << text;
            dialog->findChild<QPushButton*>(QString::fromLatin1(addButton))->click();
        }
        QCoreApplication::processEvents();
    };
}

// Clicks the extraction button of the command window `window`.
std::function<void(MainWindow&)> clickIn(const char* window, const char* button) {
    return [=](MainWindow& form) {
        form.findChild<QWidget*>(QString::fromLatin1(window))
            ->findChild<QPushButton*>(QString::fromLatin1(button))
            ->click();
    };
}

QList<Command> commands() {
    using namespace cellgrain;
    namespace block = cell_block_window;
    namespace between = between_window;
    namespace sets = text_sets_window;
    const auto nothing = [](MainWindow&, HeadlessDesktop&) {};
    return {
        {"all", {"all"}, nothing, [](MainWindow& form) { form.onExtractAllClicked(); }},
        {"containing",
         {"containing", "alpha"},
         typeInto(main_window::kContainingTextBox, "alpha"),
         [](MainWindow& form) { form.onExtractContainingClicked(); }},
        {"without",
         {"without", "alpha"},
         typeInto(main_window::kWithoutTextBox, "alpha"),
         [](MainWindow& form) { form.onExtractWithoutClicked(); }},
        {"location",
         {"location", "A1, C2, H100, B2000"},
         typeInto(main_window::kLocationsTextBox, "A1, C2, H100, B2000"),
         [](MainWindow& form) { form.onExtractByLocationClicked(); }},
        {"block",
         {"block", "A1", "H200", "Sheet2"},
         openWindow(&MainWindow::onShowCellBlockWindowClicked, block::kObjectName,
                    {{block::kUpperLeftBox, "A1"},
                     {block::kBottomRightBox, "H200"},
                     {block::kSheetBox, "Sheet2"}}),
         clickIn(block::kObjectName, block::kExtractButton)},
        {"between",
         {"between", "alpha ", " "},
         openWindow(&MainWindow::onShowBetweenWindowClicked, between::kObjectName,
                    {{between::kStartTextBox, "alpha "}, {between::kEndTextBox, " "}}),
         clickIn(between::kObjectName, between::kExtractButton)},
        {"sets",
         {"sets", "--text", "alpha"},
         openWindow(&MainWindow::onShowTextSetsWindowClicked, sets::kObjectName, {}, {"alpha"},
                    sets::kAddTextButton),
         clickIn(sets::kObjectName, sets::kExtractButton)},
    };
}

double viaCompanion(const Command& command, const QString& folder, int readAhead, long long& rows) {
    CountingSink sink;
    sink.open(QIODevice::WriteOnly);
    QString errors;
    QTextStream out(&sink), err(&errors);
    QElapsedTimer timer;
    timer.start();
    cellgrain::Cli(out, err).run(command.cliArgs + QStringList{"--read-ahead",
                                                               QString::number(readAhead),
                                                               "--no-progress", folder});
    out.flush();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    rows = sink.records;
    return seconds;
}

double viaWindow(const Command& command, const QString& folder, int readAhead,
                 const QString& programFolder, long long& rows) {
    HeadlessDesktop desktop;
    cellgrain::SettingsStore settings;
    cellgrain::host::HostFactory host;
    MainWindow form(desktop, settings, host, programFolder);
    form.show();
    QCoreApplication::processEvents();
    form.setReadAhead(readAhead);
    cellgrain::addFilesInFolder(form.world(), cellgrain::main_window::kAddFilesInFolder,
                                form.feedback(), folder, QStringLiteral("xl*"));
    command.prepare(form, desktop);

    QElapsedTimer timer;
    timer.start();
    command.click(form);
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
        std::fprintf(
            stderr,
            "usage: bench_window_handler FOLDER [--read-ahead N] [--runs N] [--command NAME]...\n");
        return 2;
    }
    const QString folder = args[0];
    int readAhead = cellgrain::kDefaultReadAhead;
    int runs = 9;
    QStringList only;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--read-ahead")) readAhead = args[i + 1].toInt();
        if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--command")) only << args[i + 1];
    }
    QTemporaryDir config, program;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    int status = 0;
    for (const Command& command : commands()) {
        if (!only.isEmpty() && !only.contains(QLatin1String(command.name))) continue;
        long long cliRows = 0, windowRows = 0;
        double cli = 1e9, window = 1e9;
        for (int run = 0; run < runs; ++run) {
            cli = std::min(cli, viaCompanion(command, folder, readAhead, cliRows));
            window =
                std::min(window, viaWindow(command, folder, readAhead, program.path(), windowRows));
        }
        if (cliRows != windowRows) {
            std::fprintf(stderr,
                         "bench_window_handler: %s: %lld rows through the companion, %lld "
                         "through the window\n",
                         command.name, cliRows, windowRows);
            status = 1;
        }
        std::printf("window_%s_rows %lld\n", command.name, windowRows);
        std::printf("window_%s_cli_seconds %.3f\n", command.name, cli);
        std::printf("window_%s_window_seconds %.3f\n", command.name, window);
        std::printf("window_%s_ratio %.3f\n", command.name, window / cli);
        std::fflush(stdout);
    }
    return status;
}
