// The results list at scale: 1,000,000 results added under the duplicate test (half of them
// repeat an earlier text), then one text filter over what was kept. Prints the time of each part
// and the process's peak memory, one "name value" pair a line, for bench/run.sh.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/result_rule.h"
#include "commands/lists/list_filters.h"
#include "commands/lists/row_list.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "results_workload.h"
#include "support/scripted_desktop.h"

namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    using bench::kDistinct;
    using bench::kResults;

    cellgrain::HeadlessDesktop desktop;
    cellgrain::RowList files, results;
    cellgrain::SettingsStore settings{QString()};
    cellgrain::host::HostFactory host;
    const cellgrain::CommandWorld world{
        desktop, files, results, settings, host, [] { return false; }, [] { return false; }};

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kResults; ++i) {
        const QString text = bench::resultText(i);
        cellgrain::addResult(world, bench::kPath, text, text);
    }
    const double appendSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (results.count() != kDistinct) {
        std::fprintf(stderr, "bench_results: %d rows kept, expected %d\n", results.count(),
                     kDistinct);
        return 1;
    }

    timer.restart();
    cellgrain::listTextFilter(results, QStringLiteral("inv-00001"),
                              cellgrain::FilterMode::Containing);
    const double filterSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    std::printf("results_rows %d\n", kDistinct);
    std::printf("results_append_seconds %.3f\n", appendSeconds);
    std::printf("results_filter_seconds %.3f\n", filterSeconds);
    std::printf("results_peak_mb %.1f\n", peakMegabytes());
    return 0;
}
