// How long the main window goes without a turn of its event loop while "Extract All Cells From
// File" runs, and how long a close of the window takes to end the program during a run.
//
//   event_loop_gaps [--close-after MS] [--read-ahead N] PATH...
//
// Builds the main window as the program does (with a desktop that answers every message at once),
// lists the workbooks given (files, or folders whose files are all added), shows the window and
// clicks "Extract All Cells From File" from the event loop. A zero-interval timer fires at every
// turn of the loop, including the turns the run gives; the time between two firings is a gap.
// The event dispatcher's awake/aboutToBlock signals are counted as a second, independent view of
// the turns. Prints, one "name value" pair a line: the run's time, the turns, the longest gap and
// the 99th percentile of the gaps.
//
// With --close-after MS, the window is closed MS milliseconds after the click (a timer, as a
// person's click on the close box would come through the loop), and the program prints how long
// from the moment the close was due, and from the close() call itself, to the end of main; also
// the wall-clock time of the close being due (close_due_epoch_ms), for a wrapper that times the
// process's end from outside. The platform is offscreen unless QT_QPA_PLATFORM says otherwise.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "commands/lists/file_list_commands.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "unattended_desktop.h"
#include "windows/main_window.h"

namespace {

// The gaps between successive moments, in milliseconds.
class Gaps {
public:
    void start(qint64 ns) {
        last_ = ns;
        gaps_.clear();
    }
    void mark(qint64 ns) {
        gaps_.push_back(static_cast<double>(ns - last_) / 1e6);
        last_ = ns;
    }
    std::size_t count() const { return gaps_.size(); }
    double longest() const {
        return gaps_.empty() ? 0 : *std::max_element(gaps_.begin(), gaps_.end());
    }
    double percentile(double p) const {
        if (gaps_.empty()) return 0;
        std::vector<double> sorted = gaps_;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(at, sorted.size() - 1)];
    }

private:
    qint64 last_ = 0;
    std::vector<double> gaps_;
};

int usage() {
    std::fprintf(stderr, "usage: event_loop_gaps [--close-after MS] [--read-ahead N] PATH...\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // as the program: the main window's close ends it

    QStringList paths;
    int closeAfterMs = -1, readAhead = -1;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype k = 0; k < args.size(); ++k) {
        if (args[k] == QLatin1String("--close-after") && k + 1 < args.size()) {
            closeAfterMs = args[++k].toInt();
        } else if (args[k] == QLatin1String("--read-ahead") && k + 1 < args.size()) {
            readAhead = args[++k].toInt();
        } else {
            paths << args[k];
        }
    }
    if (paths.isEmpty()) return usage();

    QTemporaryDir config, programFolder;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    Gaps timerGaps, dispatcherGaps;
    bool recording = false;
    long long turnCount = 0, wakeCount = 0;  // during the run
    qint64 runStart = 0, runEnd = -1, closeDue = -1, closeCalled = -1;
    qint64 closeDueEpochMs = 0;
    long long rows = 0;
    int messages = 0;
    {
        cellgrain::UnattendedDesktop desktop;
        cellgrain::SettingsStore settings;
        cellgrain::host::HostFactory host;
        auto form =
            std::make_unique<cellgrain::MainWindow>(desktop, settings, host, programFolder.path());
        desktop.setParentWidget(form.get());
        form->load();
        if (readAhead >= 0) form->setReadAhead(readAhead);
        cellgrain::dropOnFileList(form->world(), cellgrain::main_window::kDropOnFileList, paths);
        std::printf("workbooks %d\n", form->files().count());
        form->show();

        // Every turn of the loop fires the zero-interval timer.
        QTimer turns;
        turns.setInterval(0);
        turns.setTimerType(Qt::PreciseTimer);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (!recording) return;
            timerGaps.mark(clock.nsecsElapsed());
            ++turnCount;
        });
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const auto wake = [&] {
            if (!recording) return;
            dispatcherGaps.mark(clock.nsecsElapsed());
            ++wakeCount;
        };
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, wake);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, wake);

        // The run is over once the click has returned and the run control holds no run.
        bool inClick = false;
        const auto endIfOver = [&] {
            if (inClick || form->world().runs->running() || runEnd >= 0) return;
            runEnd = clock.nsecsElapsed();
            timerGaps.mark(runEnd);
            dispatcherGaps.mark(runEnd);
            recording = false;
            rows = form->results().count();
            if (closeAfterMs < 0) QCoreApplication::quit();
        };
        QObject::connect(form->world().runs.get(), &cellgrain::RunControl::runningChanged,
                         [&](bool running) {
                             if (!running) QTimer::singleShot(0, endIfOver);
                         });
        auto* extractAll = form->findChild<QPushButton*>(
            QString::fromLatin1(cellgrain::main_window::kExtractAllButton));
        QTimer::singleShot(200, [&] {  // the window shown and painted first
            turns.start();
            runStart = clock.nsecsElapsed();
            timerGaps.start(runStart);
            dispatcherGaps.start(runStart);
            recording = true;
            if (closeAfterMs >= 0) {
                QTimer::singleShot(closeAfterMs, form.get(), [&] {
                    closeCalled = clock.nsecsElapsed();
                    form->close();
                });
                closeDue = runStart + static_cast<qint64>(closeAfterMs) * 1000000;
                closeDueEpochMs = QDateTime::currentMSecsSinceEpoch() + closeAfterMs;
            }
            inClick = true;
            extractAll->click();
            inClick = false;
            endIfOver();
        });
        app.exec();
        if (runEnd < 0) {  // the program ended before its run did (closed during it)
            runEnd = clock.nsecsElapsed();
            rows = form->results().count();
        }
        messages = desktop.messageCount.load();
        form.reset();
    }
    const qint64 end = clock.nsecsElapsed();

    std::printf("results %lld\n", rows);
    std::printf("messages %d\n", messages);
    std::printf("run_seconds %.3f\n", static_cast<double>(runEnd - runStart) / 1e9);
    std::printf("turns %lld\n", turnCount);
    std::printf("longest_gap_ms %.1f\n", timerGaps.longest());
    std::printf("p99_gap_ms %.1f\n", timerGaps.percentile(0.99));
    std::printf("dispatcher_wakes %lld\n", wakeCount);
    std::printf("dispatcher_longest_gap_ms %.1f\n", dispatcherGaps.longest());
    if (closeAfterMs >= 0) {
        std::printf("close_due_epoch_ms %lld\n", static_cast<long long>(closeDueEpochMs));
        std::printf("close_due_to_exit_ms %.1f\n", static_cast<double>(end - closeDue) / 1e6);
        std::printf("close_call_to_exit_ms %.1f\n",
                    closeCalled < 0 ? -1.0 : static_cast<double>(end - closeCalled) / 1e6);
        std::printf("close_call_late_ms %.1f\n",
                    closeCalled < 0 ? -1.0 : static_cast<double>(closeCalled - closeDue) / 1e6);
    }
    std::fflush(stdout);
    return 0;
}
