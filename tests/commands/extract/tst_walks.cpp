#include <QtTest>

#include "commands/extract/command_run.h"
#include "commands/extract/walks.h"
#include "host/model/host.h"

using namespace cellgrain;

class TestWalks : public QObject {
    Q_OBJECT

private slots:
    // The used-range walk keeps the places it passes over, not those it takes: every cell it
    // gives, asked in order, backwards, or at random, is the stored cell a plain list of the
    // non-empty ones holds there, across sheets, with empty texts first, last, in runs and alone.
    void usedRangeWalkGivesEveryNonEmptyCellWhereverAsked() {
        // The workbook as a reader leaves it: the pool's first string is the empty text.
        host::WorkbookData data;
        data.strings = {QString(), QString("x")};
        data.formatCodes = {QString("General")};
        const auto sheet = [&data](const QString& name) -> host::SheetData& {
            data.sheets.emplace_back();
            data.sheets.back().name = name;
            return data.sheets.back();
        };
        const auto cell = [](host::SheetData& into, std::uint32_t row, std::uint32_t col,
                             bool empty) {
            host::CellRecord rec;
            rec.row = row;
            rec.col = col;
            rec.type = host::CellRecord::String;
            rec.string = empty ? 0 : 1;
            into.cells.push_back(rec);
        };
        host::SheetData& first = sheet("First");
        for (std::uint32_t r = 0; r < 40; ++r) {
            for (std::uint32_t c = 0; c < 5; ++c) {
                cell(first, r, c,
                     (r == 0 && c == 0) || (r * 5 + c) % 7 == 3 || (r == 20 && c > 0) ||
                         (r == 39 && c == 4));
            }
        }
        host::SheetData& onlyEmpty = sheet("OnlyEmpty");
        cell(onlyEmpty, 0, 0, true);
        cell(onlyEmpty, 2, 2, true);
        sheet("Nothing");
        host::SheetData& second = sheet("Second");
        cell(second, 0, 0, false);
        cell(second, 0, 1, true);
        cell(second, 3, 3, false);
        const host::Workbook workbook("used.xlsx", std::move(data));

        QList<QPair<QString, QPair<std::uint32_t, std::uint32_t>>> expected;
        for (int k = 1; k <= workbook.worksheetCount(); ++k) {
            const host::Worksheet sheet = workbook.worksheet(k);
            for (const host::StoredCell& cell : sheet.storedCells()) {
                if (!cell.isEmptyText()) {
                    expected.append({sheet.name(), {cell.row(), cell.column()}});
                }
            }
        }
        QCOMPARE(expected.size(), 169);  // 200 cells less 33 empty texts, and two of Second

        const CollectedCells cells = usedRangeWalk(workbook);
        QCOMPARE(cells.size(), std::size_t(expected.size()));
        const auto at = [&](std::size_t i) {
            const CollectedCells::Place place = cells.place(i);
            return qMakePair(place.sheet, qMakePair(place.cell.row(), place.cell.column()));
        };
        for (std::size_t i = 0; i < cells.size(); ++i) QCOMPARE(at(i), expected[qsizetype(i)]);
        for (std::size_t i = cells.size(); i-- > 0;) QCOMPARE(at(i), expected[qsizetype(i)]);
        std::uint64_t state = 7;
        for (int n = 0; n < 500; ++n) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const std::size_t i = (state >> 33) % cells.size();
            QCOMPARE(at(i), expected[qsizetype(i)]);
            if (i + 1 < cells.size()) QCOMPARE(at(i + 1), expected[qsizetype(i + 1)]);
        }
        QCOMPARE(cells[0].column, std::uint32_t(1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, cells.place(cells.size()));
    }
};

QTEST_GUILESS_MAIN(TestWalks)
#include "tst_walks.moc"
