// How soon a workbook read gives up once asked to stop: each file is read on a thread inside a
// ReadStopScope, the flag is set 100 ms into the read, and the time from setting it to the
// thread's end is taken, over several trials, with the CPU time the reading thread spent in it
// (on a busy machine the wait also holds the time the thread waited for a processor). The target
// is under 20 ms.
//   bench_read_stop --write FOLDER        writes million.{xls,xlsb,ods} and million_excel4.xls
//                                         (1,000,000 numbers each, the last an Excel 4.0 sheet)
//   bench_read_stop [--trials N] [--after MS] FILE...
//                                         prints, per file, the longest and the median wait
//                                         (the flag set MS ms into the read, 100 by default)
#include <pthread.h>
#include <time.h>
#include <zlib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "host/core/host_error.h"
#include "host/core/read_stop.h"
#include "host/hostile/hostile_formats.h"
#include "host/open/workbook_file.h"
#include "host/xls/early_biff_builder.h"

using namespace cellgrain::host;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kCells = 1'000'000;

cellgrain::test::FormatBook numbers() {
    cellgrain::test::FormatBook book;
    book.cellFormats = {-1};
    book.cells.resize(kCells);
    for (std::size_t i = 0; i < kCells; ++i) book.cells[i].value = double(i % 1000) + 0.25;
    return book;
}

// content.xml of one table of kCells numbers, ten to a row, deflated as writers store it.
QByteArray odsNumbers() {
    QByteArray rows;
    rows.reserve(120 << 20);
    for (std::size_t r = 0; r * 10 < kCells; ++r) {
        rows += "<table:table-row>";
        for (int c = 0; c < 10; ++c) {
            rows += "<table:table-cell office:value-type=\"float\" office:value=\"" +
                    QByteArray::number(double(r % 1000) + c * 0.5) + "\"><text:p>" +
                    QByteArray::number(double(r % 1000) + c * 0.5) + "</text:p></table:table-cell>";
        }
        rows += "</table:table-row>";
    }
    const QByteArray content =
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"T\">" +
        rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
    using cellgrain::test::deflatedEntry;
    cellgrain::test::RawEntry mime{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"};
    mime.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(mime.body.constData()), uInt(mime.body.size())));
    mime.declared = static_cast<std::uint64_t>(mime.body.size());
    return cellgrain::test::rawZip({mime, deflatedEntry("content.xml", content)});
}

QByteArray excel4Numbers() {
    cellgrain::test::EarlyBiffSheet sheet(4);
    for (std::size_t i = 0; i < kCells; ++i) {
        sheet.number(unsigned(i % 16384), unsigned(i / 16384), 0, double(i));
    }
    return sheet.bytes();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "can't write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
    return true;
}

double cpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What followed the flag in one trial: the milliseconds until the reading thread ended, and the
// CPU time that thread spent in them, which a busy machine does not stretch. Negative when the
// read ended before the flag was set.
struct Wait {
    double wall = -1;
    double cpu = -1;
};

Wait trial(const QString& path, int afterMs) {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    bool stopped = false;
    double cpuAtEnd = 0;
    std::thread reader([&] {
        const ReadStopScope scope(stop);
        try {
            readWorkbookFile(path);
        } catch (const ReadStopped&) {
            stopped = true;
        } catch (const HostError& error) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), error.what());
        }
        cpuAtEnd = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        done = true;
    });
    clockid_t readerClock;
    pthread_getcpuclockid(reader.native_handle(), &readerClock);
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    const bool early = done;
    const auto set = Clock::now();
    stop = true;
    const double cpuAtSet = cpuMs(readerClock);
    reader.join();
    const auto end = Clock::now();
    if (early || !stopped) return {};
    return {std::chrono::duration<double, std::milli>(end - set).count(), cpuAtEnd - cpuAtSet};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "--write") {
        const QString dir = args[1];
        const auto book = numbers();
        const bool ok = write(dir + "/million.xls", cellgrain::test::xlsOf(book)) &&
                        write(dir + "/million.xlsb", cellgrain::test::xlsbOf(book)) &&
                        write(dir + "/million.ods", odsNumbers()) &&
                        write(dir + "/million_excel4.xls", excel4Numbers());
        return ok ? 0 : 1;
    }
    int trials = 20;
    int afterMs = 100;
    while (args.size() >= 2 && (args[0] == "--trials" || args[0] == "--after")) {
        (args[0] == "--trials" ? trials : afterMs) = args[1].toInt();
        args = args.mid(2);
    }
    if (args.isEmpty() || trials <= 0) {
        std::fprintf(stderr,
                     "usage: bench_read_stop [--trials N] [--after MS] FILE... | --write FOLDER\n");
        return 2;
    }
    std::printf("%-22s %6s %11s %11s %11s %11s  (target: max < 20 ms)\n", "file", "trials",
                "median ms", "max ms", "median cpu", "max cpu");
    bool allStopped = true;
    for (const QString& path : args) {
        std::vector<double> walls, cpus;
        for (int i = 0; i < trials; ++i) {
            const Wait wait = trial(path, afterMs);
            if (wait.wall < 0) {
                std::fprintf(stderr, "%s: the read ended before it was asked to stop\n",
                             qPrintable(path));
                allStopped = false;
                break;
            }
            walls.push_back(wait.wall);
            cpus.push_back(wait.cpu);
        }
        if (walls.empty()) continue;
        std::sort(walls.begin(), walls.end());
        std::sort(cpus.begin(), cpus.end());
        std::printf("%-22s %6zu %11.2f %11.2f %11.2f %11.2f\n", qPrintable(path.section('/', -1)),
                    walls.size(), walls[walls.size() / 2], walls.back(), cpus[cpus.size() / 2],
                    cpus.back());
    }
    return allStopped ? 0 : 1;
}
