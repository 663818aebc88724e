// Reading speed of the workbook host: cells per second on one large workbook, and workbooks per
// second on many small ones, each read, walked for values and formatted for displayed text.
//   bench_read [cells] [files]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "host/model/host.h"
#include "host/open/workbook_file.h"
#include "support/fixtures.h"

using namespace cellgrain;

namespace {

// Reads a workbook and touches every stored cell's value and text; answers the cell count.
std::size_t readAndWalk(const QString& path) {
    const host::Workbook book(path, host::readWorkbookFile(path));
    std::size_t cells = 0;
    for (int k = 1; k <= book.worksheetCount(); ++k) {
        for (const host::StoredCell& cell : book.worksheet(k).storedCells()) {
            cells += cell.value().toText().size() > 0 ? 1 : 0;
            cell.text();
        }
    }
    return cells;
}

void writeWorkbook(const QString& path, int rows) {
    testing::XlsxFixture book(path);
    book.sheet("Data");
    for (int r = 0; r < rows; ++r) {
        book.text(r, 0, QString("Item %1").arg(r % 5000))
            .number(r, 1, r * 1.25, "#,##0.00")
            .number(r, 2, 45000 + r % 3000, "yyyy-mm-dd")
            .number(r, 3, r);
    }
    book.close();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int cells = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 1'000;
    QTemporaryDir dir;

    const QString large = dir.filePath("large.xlsx");
    writeWorkbook(large, cells / 4);
    QElapsedTimer timer;
    timer.start();
    const std::size_t read = readAndWalk(large);
    const double largeSeconds = timer.nsecsElapsed() / 1e9;

    const QString small = dir.filePath("small.xlsx");
    writeWorkbook(small, 25);
    timer.restart();
    for (int i = 0; i < files; ++i) readAndWalk(small);
    const double smallSeconds = timer.nsecsElapsed() / 1e9;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("large workbook: %zu cells in %.3f s = %.0f cells/s\n", read, largeSeconds,
                static_cast<double>(read) / largeSeconds);
    std::printf("small workbooks: %d files in %.3f s = %.0f files/s\n", files, smallSeconds,
                files / smallSeconds);
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
