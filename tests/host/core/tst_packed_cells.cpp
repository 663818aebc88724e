#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "host/core/host_error.h"
#include "host/core/packed_cells.h"
#include "host/core/workbook_data.h"
#include "host/model/host.h"
#include "host/open/workbook_file.h"
#include "support/xlsx_parts.h"

using namespace cellgrain::host;

namespace {

bool sameRecord(const CellRecord& a, const CellRecord& b) {
    if (a.row != b.row || a.col != b.col || a.style != b.style || a.type != b.type) return false;
    switch (a.type) {
        case CellRecord::Number:
            return std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
        case CellRecord::String:
            return a.string == b.string;
        case CellRecord::Boolean:
            return a.boolean == b.boolean;
        case CellRecord::Error:
            return a.error == b.error;
    }
    return false;
}

QByteArray describe(const CellRecord& c) {
    double n = 0;
    std::memcpy(&n, &c.number, sizeof n);
    return QByteArray::number(c.row) + "," + QByteArray::number(c.col) + " s" +
           QByteArray::number(c.style) + " t" + QByteArray::number(int(c.type)) + " " +
           QByteArray::number(n, 'g', 17);
}

CellRecord numberAt(std::uint32_t row, std::uint32_t col, double value, std::uint32_t style = 0) {
    CellRecord c;
    c.row = row;
    c.col = col;
    c.style = style;
    c.type = CellRecord::Number;
    c.number = value;
    return c;
}

// Cells of every kind, place and format a sheet holds, in row-major order: numbers that pack
// as scaled whole numbers and numbers that don't (negative zero, the smallest subnormal, 2^53
// and past, a tenth's neighbour, huge values), strings up to the largest index, booleans and
// every error; next columns, columns and rows passed over, the last row and column; formats
// repeated and changing up to the largest.
std::vector<CellRecord> variedCells(std::size_t count, std::uint32_t seed) {
    const double numbers[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              0.1,
                              12345.67,
                              -0.001,
                              0.999,
                              36526.0,
                              std::nextafter(0.1, 1.0),
                              std::numeric_limits<double>::denorm_min(),
                              9007199254740992.0,
                              9007199254740993.0 * 4,
                              -4503599627370495.5,
                              1e300,
                              -1e-300,
                              1.0 / 3.0,
                              123456789.123};
    std::mt19937 random(seed);
    std::vector<CellRecord> cells;
    std::uint32_t row = 0, col = 0;
    std::uint32_t style = 0;
    while (cells.size() < count) {
        CellRecord c;
        const std::uint32_t step = random() % 16;
        if (step < 10) {
            ++col;
        } else if (step < 13) {
            col += 2 + random() % 300;
        } else {
            row += 1 + (step == 15 && random() % 64 == 0 ? random() % 500 : 0);
            col = random() % 4;
        }
        if (col >= kMaxCols) {
            ++row;
            col = 0;
        }
        if (row >= kMaxRows) break;
        if (random() % 4 == 0)
            style = random() % 3 == 0 ? (1u << 24) - 1 - random() % 2 : random() % 40;
        c.row = row;
        c.col = col;
        c.style = style;
        switch (random() % 6) {
            case 0:
                c.type = CellRecord::Number;
                c.number = numbers[random() % std::size(numbers)];
                break;
            case 1:
                c.type = CellRecord::Number;
                c.number = double(std::int64_t(random()) - (1 << 30)) / (random() % 2 ? 100 : 7);
                break;
            case 2:
                c.type = CellRecord::String;
                c.string = random() % 2 ? random() % 200 : 0xFFFFFFFFu - random() % 3;
                break;
            case 3:
                c.type = CellRecord::Boolean;
                c.boolean = random() % 2;
                break;
            case 4:
                c.type = CellRecord::Error;
                c.error = static_cast<std::uint8_t>(random() % 8);
                break;
            default:
                c.type = CellRecord::Number;
                c.number = double(random() % 100000);
                break;
        }
        cells.push_back(c);
    }
    // The sheet's last cell.
    cells.push_back(numberAt(kMaxRows - 1, kMaxCols - 1, -2.5, (1u << 24) - 1));
    return cells;
}

// Two values alike: their kind, and their text with every digit a number holds.
bool sameValue(const Value& a, const Value& b) {
    return a.type() == b.type() && a.textValue() == b.textValue() &&
           (a.numberValue() == b.numberValue() ||
            (std::isnan(a.numberValue()) && std::isnan(b.numberValue()))) &&
           a.toText() == b.toText();
}

bool rowMajorBefore(const CellRecord& a, const CellRecord& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
}

}  // namespace

class PackedCellsTest : public QObject {
    Q_OBJECT

private slots:
    // Every record unpacks as it was packed, through chunks and blocks, when packed in batches
    // of any size, and in a copy.
    void packsAndUnpacksEveryKindOfCell() {
        const std::vector<CellRecord> cells = variedCells(200000, 7);
        QCOMPARE(cells.size(), std::size_t(200001));
        PackedCells packed;
        for (std::size_t at = 0, batch = 1; at < cells.size(); at += batch, batch = batch * 3 + 1) {
            const std::size_t n = std::min(batch, cells.size() - at);
            QVERIFY(packed.append(std::span(cells).subspan(at, n)));
        }
        QCOMPARE(packed.size(), cells.size());
        std::vector<CellRecord> back;
        packed.unpackTo(back);
        QCOMPARE(back.size(), cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!sameRecord(back[i], cells[i])) {
                QFAIL(qPrintable("cell " + QString::number(i) + ": " + describe(back[i]) + " for " +
                                 describe(cells[i])));
            }
        }
        const PackedCells copy = packed;
        std::vector<CellRecord> copied;
        copy.unpackTo(copied);
        QVERIFY(std::equal(copied.begin(), copied.end(), cells.begin(), sameRecord));
        // A few bytes a cell, never more than the records.
        QVERIFY2(packed.bytes() < cells.size() * sizeof(CellRecord) / 2,
                 qPrintable(QString::number(packed.bytes())));
    }

    // A cursor sought anywhere, forwards or back, and the search by place find what the records
    // in a vector give.
    void findsCellsFromAnywhere() {
        const std::vector<CellRecord> cells = variedCells(5000, 11);
        PackedCells packed;
        QVERIFY(packed.append(cells));
        std::mt19937 random(3);
        PackedCells::Cursor cursor = packed.at(0);
        for (int probe = 0; probe < 4000; ++probe) {
            std::size_t index = random() % cells.size();
            if (probe % 3 == 0) index = std::min(cells.size() - 1, cursor.index() + random() % 70);
            if (probe % 2 == 0) {
                cursor.seek(index);
            } else {
                cursor = packed.at(index);
            }
            QCOMPARE(cursor.index(), index);
            QVERIFY(sameRecord(cursor.cell(), cells[index]));
        }
        cursor.seek(cells.size() + 5);
        QCOMPARE(cursor.index(), cells.size());
        // Places stored, between two stored, before the first and after the last.
        for (int probe = 0; probe < 3000; ++probe) {
            const CellRecord& near = cells[random() % cells.size()];
            CellRecord at = near;
            if (probe % 3 == 1) at.col = at.col > 0 ? at.col - 1 : 0;
            if (probe % 3 == 2) at.row = std::min<std::uint32_t>(kMaxRows - 1, at.row + 1);
            const auto expected = static_cast<std::size_t>(
                std::lower_bound(cells.begin(), cells.end(), at, rowMajorBefore) - cells.begin());
            QCOMPARE(packed.lowerBound(at.row, at.col), expected);
        }
        QCOMPARE(packed.lowerBound(0, 0), std::size_t(0));
        QCOMPARE(packed.lowerBound(kMaxRows, 0), cells.size());
        QCOMPARE(PackedCells().lowerBound(3, 3), std::size_t(0));
    }

    // Cells that do not follow the last one packed, or each other, are refused whole.
    void refusesCellsOutOfOrder() {
        PackedCells packed;
        QVERIFY(
            packed.append(std::vector{numberAt(0, 0, 1), numberAt(0, 3, 2), numberAt(2, 1, 3)}));
        QVERIFY(!packed.append(std::vector{numberAt(2, 1, 4)}));  // the same place
        QVERIFY(!packed.append(std::vector{numberAt(1, 9, 4)}));  // before
        QVERIFY(!packed.append(std::vector{numberAt(3, 0, 4), numberAt(3, 0, 5)}));
        QVERIFY(!packed.append(std::vector{numberAt(3, 2, 4), numberAt(3, 1, 5)}));
        QCOMPARE(packed.size(), std::size_t(3));
        QVERIFY(packed.append(std::vector{numberAt(2, 2, 4)}));
        std::vector<CellRecord> back;
        packed.unpackTo(back);
        QCOMPARE(back.size(), std::size_t(4));
        QCOMPARE(back.back().number, 4.0);

        // A batch of many chunks and blocks refused at its last cell leaves no trace of them.
        std::vector<CellRecord> many;
        for (std::uint32_t i = 0; i < 200000; ++i)
            many.push_back(numberAt(3 + i / 100, i % 100, i / 7.0));
        std::vector<CellRecord> spoilt = many;
        spoilt.push_back(numberAt(3, 0, 0));
        const std::size_t bytesBefore = packed.bytes();
        QVERIFY(!packed.append(spoilt));
        QCOMPARE(packed.size(), std::size_t(4));
        QVERIFY(packed.bytes() < bytesBefore + 256 * 1024);  // the blocks it took given back
        QVERIFY(packed.append(many));
        back.clear();
        packed.unpackTo(back);
        QCOMPARE(back.size(), many.size() + 4);
        QVERIFY(std::equal(many.begin(), many.end(), back.begin() + 4, sameRecord));
        QCOMPARE(packed.lowerBound(3, 0), std::size_t(4));
    }

    // A sheet read cell by cell packs once it is big, keeps the last record of a repeated place
    // and puts cells in order when a late cell comes out of order, and is cut back as a reading
    // undone leaves it.
    void bigSheetPacksAsItIsRead() {
        const std::size_t n = SheetData::kPackBatch * 2 + 77;
        const auto cellOf = [](std::size_t i) {
            return numberAt(static_cast<std::uint32_t>(i / 20), static_cast<std::uint32_t>(i % 20),
                            double(i) / 100, static_cast<std::uint32_t>(i % 3));
        };
        SheetData inOrder;
        for (std::size_t i = 0; i < n; ++i) inOrder.addCell(cellOf(i));
        QVERIFY(!inOrder.packed.empty());
        inOrder.finishCells();
        QVERIFY(inOrder.cells.empty());
        QCOMPARE(inOrder.cellCount(), n);

        SheetData late;
        for (std::size_t i = 0; i < n; ++i) late.addCell(cellOf(i));
        late.addCell(numberAt(0, 5, -1));  // repeats a place packed long before
        late.addCell(numberAt(0, 21, -2));
        late.finishCells();
        QVERIFY(late.packed.empty());
        QCOMPARE(late.cellCount(), n + 1);
        QVERIFY(std::is_sorted(late.cells.begin(), late.cells.end(), rowMajorBefore));
        QCOMPARE(late.cells[5].number, -1.0);
        QCOMPARE(late.cells[20].row, 0u);
        QCOMPARE(late.cells[20].col, 21u);
        for (std::size_t i : {std::size_t(0), std::size_t(19), n - 1}) {
            const std::size_t at = i < 20 ? i : i + 1;
            QVERIFY(sameRecord(late.cells[at], i == 5 ? numberAt(0, 5, -1) : cellOf(i)));
        }

        SheetData undone;
        for (std::size_t i = 0; i < n; ++i) undone.addCell(cellOf(i));
        undone.truncateCells(n - 10);
        QCOMPARE(undone.cellCount(), n - 10);
        undone.truncateCells(100);
        QCOMPARE(undone.cellCount(), std::size_t(100));
        QVERIFY(undone.packed.empty());
        undone.finishCells();
        QVERIFY(sameRecord(undone.cells[99], cellOf(99)));
    }

    // A big sheet that the fast XML reader gives up on after packing began (a comment near its
    // end) is read again from the start with the same cells, none twice; one cut short after
    // packing began is refused as damaged.
    void bigSheetReadAgainOrRefused() {
        const auto sheetXml = [](const QByteArray& tail) {
            QByteArray xml = QByteArray("<worksheet xmlns=\"") +
                             cellgrain::testing::kSpreadsheetMain + "\"><sheetData>";
            for (std::uint32_t r = 0; r < 60000; ++r) {
                const QByteArray rn = QByteArray::number(r + 1);
                xml += "<row r=\"" + rn + "\">";
                for (char c = 'A'; c <= 'J'; ++c) {
                    xml += "<c r=\"" + QByteArray(1, c) + rn + "\"><v>" +
                           QByteArray::number(r * 10 + (c - 'A')) + "</v></c>";
                }
                xml += "</row>";
            }
            return xml + tail;
        };
        const auto read = [](const QByteArray& xml) {
            const QByteArray book = cellgrain::testing::xlsxOfSheetParts({{"Big", xml}});
            return readWorkbook(std::span(reinterpret_cast<const std::uint8_t*>(book.constData()),
                                          static_cast<std::size_t>(book.size())));
        };
        const WorkbookData plain = read(sheetXml("</sheetData></worksheet>"));
        const WorkbookData again = read(sheetXml("<!-- end --></sheetData></worksheet>"));
        QVERIFY(!again.sheets[0].packed.empty());
        std::vector<CellRecord> a, b;
        plain.sheets[0].packed.unpackTo(a);
        again.sheets[0].packed.unpackTo(b);
        QCOMPARE(a.size(), std::size_t(600000));
        QVERIFY(std::equal(a.begin(), a.end(), b.begin(), b.end(), sameRecord));
        try {
            read(sheetXml("<row r=\"60001\"><c r=\"A60001\"><v>1</v>"));
            QFAIL("a sheet cut short was read");
        } catch (const HostError& error) {
            QCOMPARE(error.kind(), HostError::Kind::Damaged);
        }
    }

    // A workbook whose sheet is big enough to be packed answers every way of looking at its
    // cells as a sheet kept as records does: the walk, a cell by place, a range's cells, the
    // find order round the sheet.
    void bigSheetAnswersAsRecordsWould() {
        constexpr std::uint32_t kRows = 40000, kCols = 16;  // 640,000 cells
        QByteArray xml = QByteArray("<worksheet xmlns=\"") + cellgrain::testing::kSpreadsheetMain +
                         "\"><sheetData>";
        xml.reserve(40 * 1024 * 1024);
        for (std::uint32_t r = 0; r < kRows; ++r) {
            const QByteArray rn = QByteArray::number(r + 1);
            xml += "<row r=\"" + rn + "\">";
            for (std::uint32_t c = 0; c < kCols; ++c) {
                if ((r * 7 + c) % 11 == 3) continue;  // positions never written
                const QByteArray ref = QByteArray(1, char('A' + c)) + rn;
                if (c % 4 == 0) {
                    xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>w" +
                           QByteArray::number((r * 31 + c) % 997) + "</t></is></c>";
                } else if (c % 4 == 1) {
                    xml +=
                        "<c r=\"" + ref + "\" t=\"b\"><v>" + QByteArray::number(r % 2) + "</v></c>";
                } else {
                    xml += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 0.25 + c, 'g', 17) +
                           "</v></c>";
                }
            }
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>";
        const QByteArray book = cellgrain::testing::xlsxOfSheetParts({{"Big", xml}});
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(book.constData()),
                                     static_cast<std::size_t>(book.size()));
        WorkbookData data = readWorkbook(bytes);
        QCOMPARE(data.sheets.size(), std::size_t(1));
        QVERIFY(!data.sheets[0].packed.empty());
        QVERIFY(data.sheets[0].cells.empty());
        // The same cells as records, in a workbook of their own.
        WorkbookData asRecords = data;
        asRecords.sheets[0].packed.unpackTo(asRecords.sheets[0].cells);
        asRecords.sheets[0].packed.clear();
        const Workbook packedBook("big.xlsx", std::move(data));
        const Workbook recordBook("big.xlsx", std::move(asRecords));
        const Worksheet packedSheet = packedBook.worksheet(1),
                        recordSheet = recordBook.worksheet(1);

        const StoredCells packedCells = packedSheet.storedCells();
        const StoredCells recordCells = recordSheet.storedCells();
        QCOMPARE(packedCells.size(), recordCells.size());
        auto r = recordCells.begin();
        QString roomA, roomB;
        std::size_t walked = 0;
        for (const StoredCell& p : packedCells) {
            const StoredCell q = *r;
            ++r;
            if (p.row() != q.row() || p.column() != q.column() ||
                !sameValue(p.value(), q.value()) || p.text(roomA) != q.text(roomB)) {
                QFAIL(qPrintable("cell " + QString::number(walked) + " " + q.address()));
            }
            ++walked;
        }
        QCOMPARE(walked, recordCells.size());
        std::mt19937 random(5);
        for (int probe = 0; probe < 2000; ++probe) {
            const std::uint32_t row = random() % (kRows + 2), col = random() % (kCols + 1);
            QVERIFY(
                sameValue(packedSheet.cell(row, col).value(), recordSheet.cell(row, col).value()));
            QCOMPARE(packedSheet.cell(row, col).text(), recordSheet.cell(row, col).text());
            const std::size_t index = random() % packedCells.size();
            QCOMPARE(packedCells.at(index).address(), recordCells.at(index).address());
        }
        const auto addresses = [](const Range& range) {
            QStringList seen;
            range.forEachStoredCell([&](const Cell& cell) { seen << cell.address(); });
            return seen;
        };
        QCOMPARE(addresses(packedSheet.range("C2000:F2100")),
                 addresses(recordSheet.range("C2000:F2100")));
        QCOMPARE(addresses(packedSheet.range("P39990:P40002")),
                 addresses(recordSheet.range("P39990:P40002")));
        // A text met once near the end, and the find order wrapping round to the sheet's start.
        const auto findAll = [](const Worksheet& sheet, const QString& what) {
            QStringList found;
            std::optional<Cell> at = sheet.find(what);
            while (at && found.size() < 5) {
                found << at->address();
                at = sheet.findNext(what, *at);
            }
            return found;
        };
        QCOMPARE(findAll(packedSheet, "w996"), findAll(recordSheet, "w996"));
        QCOMPARE(findAll(packedSheet, "39999.25"), findAll(recordSheet, "39999.25"));
    }
};

QTEST_APPLESS_MAIN(PackedCellsTest)
#include "tst_packed_cells.moc"
