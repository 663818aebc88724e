// The results list on screen: 1,000,000 results added through the main window's own list and
// view (duplicate test on, half of them repeats), yielding to the message loop as the extraction
// runs do. Prints the run's time and the longest single yield, which is how long the window can
// be unresponsive while the view catches up with a growing list.

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "commands/command_world.h"
#include "commands/extract/result_rule.h"
#include "commands/lists/folder_walk.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "commands/throttled_yield.h"
#include "host/model/host.h"
#include "results_workload.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"

namespace {

// Yields for real and measures each yield.
class TimedDesktop : public cellgrain::HeadlessDesktop {
public:
    qint64 longestYieldMs = 0;

    void processEvents() override {
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents();
        longestYieldMs = std::max(longestYieldMs, timer.elapsed());
        ++yields;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config, program;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    using bench::kDistinct;
    using bench::kResults;

    TimedDesktop desktop;
    cellgrain::SettingsStore settings;
    cellgrain::host::HostFactory host;
    cellgrain::MainWindow form(desktop, settings, host, program.path());
    form.show();
    QCoreApplication::processEvents();
    const cellgrain::CommandWorld& world = form.world();

    cellgrain::ThrottledYield yield(desktop);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kResults; ++i) {
        const QString text = bench::resultText(i);
        cellgrain::addResult(world, bench::kPath, text, text);
        yield();
    }
    desktop.processEvents();  // the view shows the last rows
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    timer.restart();
    auto* view = form.findChild<QTableView*>(cellgrain::main_window::kResultsListView);
    view->scrollToBottom();
    QCoreApplication::processEvents();
    const qint64 scrollMs = timer.elapsed();

    std::printf("view_rows %d\n", form.results().count());
    std::printf("view_append_seconds %.3f\n", seconds);
    std::printf("view_longest_yield_ms %lld\n", static_cast<long long>(desktop.longestYieldMs));
    std::printf("view_scroll_to_end_ms %lld\n", static_cast<long long>(scrollMs));
    return 0;
}
