#include <QtTest>
#include <memory>
#include <optional>

#include "commands/extract/command_run.h"
#include "commands/extract/walks.h"
#include "commands/search_scope.h"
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

    // A workbook's without-text walk made again from its cells gives what the walk that holds
    // every text gives: the same texts, hashes and places, asked in order with the loop's look
    // ahead, backwards and at random, across windows, sheets with no cell taken, and a limit
    // reached inside a sheet.
    void withoutTextWalkMadeAgainGivesWhatTheHeldOneGives() {
        host::WorkbookData data;
        data.strings = {QString(), QString("alpha"), QString("beta"), QString("gamma alpha")};
        data.formatCodes = {QString("General"), QString("0.00"), QString("#,##0")};
        const auto sheet = [&data](const QString& name) -> host::SheetData& {
            data.sheets.emplace_back();
            data.sheets.back().name = name;
            return data.sheets.back();
        };
        // Texts (empty, holding "alpha" or not) and numbers in three formats, in a pattern that
        // leaves runs of cells not taken longer than a word of bits.
        const auto fill = [](host::SheetData& into, std::uint32_t rows, std::uint32_t seed) {
            for (std::uint32_t r = 0; r < rows; ++r) {
                for (std::uint32_t c = 0; c < 7; ++c) {
                    host::CellRecord rec;
                    rec.row = r;
                    rec.col = c;
                    const std::uint32_t k = (r * 7 + c) * 2654435761u + seed;
                    if ((r / 40) % 5 == 3 || k % 11 == 0) {
                        rec.type = host::CellRecord::String;
                        rec.string = k % 3 == 0 ? 0 : (k % 2 ? 1 : 3);
                    } else if (k % 4 == 0) {
                        rec.type = host::CellRecord::String;
                        rec.string = 2;
                    } else {
                        rec.setNumber(double(k % 100000) / 8.0);
                        rec.style = k % 3;
                    }
                    into.cells.push_back(rec);
                }
            }
        };
        fill(sheet("Long"), 2500, 1);
        sheet("Nothing");
        host::SheetData& noneTaken = sheet("NoneTaken");
        for (std::uint32_t r = 0; r < 100; ++r) {
            host::CellRecord rec;
            rec.row = r;
            rec.type = host::CellRecord::String;
            rec.string = 1;
            noneTaken.cells.push_back(rec);
        }
        fill(sheet("Short"), 30, 5);
        host::WorkbookData readAgain = data;
        const host::Workbook workbook("without.xlsx", std::move(data));
        const QString what = QStringLiteral("ALPHA");
        const std::atomic<bool> never{false};

        const auto same = [](const CollectedTexts& held, const CollectedTexts& made,
                             std::size_t i) {
            QCOMPARE(made.text(i).toString(), held.text(i).toString());
            QCOMPARE(made.hash(i), held.hash(i));
            QCOMPARE(made.row(i), held.row(i));
            QCOMPARE(made.column(i), held.column(i));
            QCOMPARE(made.sheet(i), held.sheet(i));
        };
        for (const std::size_t limit : {std::size_t{0}, std::size_t{5000}, std::size_t{7}}) {
            SearchScope scope;
            scope.maxMatches = limit;
            const CollectedTexts held = withoutTextWalk(workbook, what, never, &scope, SIZE_MAX);
            const CollectedTexts made = withoutTextWalk(workbook, what, never, &scope, 0);
            QVERIFY(!held.madeAgain());
            QVERIFY(made.madeAgain());
            QCOMPARE(made.size(), held.size());
            QVERIFY(held.size() > (limit ? limit - 1 : 2 * CollectedTexts::kWindow));
            if (limit == 0) QVERIFY(made.footprint() < held.footprint() / 10);
            const std::size_t last = held.size() - 1;
            for (std::size_t i = 0; i < held.size(); ++i) {
                // The loop looks at the hashes of cells ahead before the one it stands on.
                QCOMPARE(made.hash(std::min(i + 8, last)), held.hash(std::min(i + 8, last)));
                same(held, made, i);
            }
            for (std::size_t i = held.size(); i-- > 0;) same(held, made, i);
            std::uint64_t state = limit + 3;
            for (int n = 0; n < 300; ++n) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                same(held, made, (state >> 33) % held.size());
            }
        }
        QCOMPARE(withoutTextWalk(workbook, what, never, nullptr, 0).sheet(0), QString("Long"));

        // A walk made ahead walks a workbook of its own, gone once its reading is handed on to
        // the workbook the run opens: bound to that one, it makes its texts from there.
        std::optional<CollectedTexts> ahead;
        {
            auto own = std::make_unique<host::Workbook>("without.xlsx", std::move(readAgain));
            ahead = withoutTextWalk(*own, what, never, nullptr, 0);
            readAgain = std::move(*own).takeData();
        }
        const host::Workbook opened("without.xlsx", std::move(readAgain));
        ahead->rebind(opened);
        const CollectedTexts held = withoutTextWalk(workbook, what, never, nullptr, SIZE_MAX);
        QCOMPARE(ahead->size(), held.size());
        for (std::size_t i = 0; i < held.size(); ++i) same(held, *ahead, i);
    }
};

QTEST_GUILESS_MAIN(TestWalks)
#include "tst_walks.moc"
