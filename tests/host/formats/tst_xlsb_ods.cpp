// The binary-workbook (xlsb) and OpenDocument (ods) readers: packages written here byte by byte,
// the shared corpus, and damaged copies of both.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "host/core/host_error.h"
#include "host/formats/zip_entries.h"
#include "host/model/host.h"
#include "host/numfmt/number_format.h"
#include "host/open/workbook_file.h"
#include "host/refused_or_sound.h"
#include "support/xlsx_parts.h"

using namespace cellgrain::host;
using cellgrain::test::zipEntries;
using cellgrain::test::ZipEntry;

namespace {

// Tests the binary-workbook and OpenDocument readers in three ways: against packages built here
// from raw records and XML, against a shared corpus of real files, and against damaged copies of
// both. Helpers in the anonymous namespace encode binary records, relationship parts and
// content.xml, then zip them with zipEntries. open and refusal feed those bytes to readWorkbook,
// and describe turns a parsed sheet into one comparable line per cell. Each test slot builds its
// input, opens it and checks the cells, the sheet list or the kind of HostError thrown. The corpus
// slots read from CELLGRAIN_CORPUS_DIR, so that directory must hold the files they list.
WorkbookData open(const QByteArray& bytes) {
    return readWorkbook({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())});
}

// The kind of HostError reading `bytes` throws, or -1 when it opens. Other exceptions escape.
int refusal(const QByteArray& bytes) {
    try {
        // The parsed workbook is thrown away; only whether reading throws, and with which kind,
        // matters here.
        open(bytes);
    } catch (const HostError& error) {
        return int(error.kind());
    }
    return -1;
}

QByteArray corpusFile(const QString& name) {
    QFile file(QString(CELLGRAIN_CORPUS_DIR) + "/" + name);
    // qFatal aborts the whole test run, so a missing corpus file stops every slot rather than
    // failing one row.
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing corpus file %s", qPrintable(name));
    return file.readAll();
}
QStringList corpusFiles() {
    // Sorted by name so that data rows come in a fixed order. xlsx files are not listed here; they
    // are reached only as partners in corpusSameCellsAcrossFormats.
    return QDir(CELLGRAIN_CORPUS_DIR).entryList({"*.xlsb", "*.ods"}, QDir::Files, QDir::Name);
}

// One line per stored cell: position, value, whether its format shows a date, and for ods the
// text the file says the cell displays.
QStringList describe(const WorkbookData& d, const SheetData& s, bool withShown = false) {
    QStringList out;
    // i indexes cells and shownTexts together: when shownTexts is not empty it runs parallel to
    // cells, one entry per stored cell.
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        const CellRecord& c = s.cells[i];
        QString v;
        switch (c.type) {
            case CellRecord::Number:
                // 12 digits: xlsx stores numbers as text, xlsb as doubles.
                v = QString::number(c.number, 'g', 12);
                // at() throws if a cell's style is past formatCodes, so a reader that stores a bad
                // style index fails the test here instead of printing a line.
                if (numfmt::NumberFormat(d.formatCodes.at(c.style)).isDateTime()) v += " date";
                break;
            case CellRecord::String:
                // Strings are quoted so that a text "5" and the number 5 give different lines.
                v = "'" + d.strings.at(c.string) + "'";
                break;
            case CellRecord::Boolean:
                v = c.boolean ? "TRUE" : "FALSE";
                break;
            case CellRecord::Error:
                v = errorText(ErrorCode(c.error));
                break;
        }
        // The shown text is added only when asked for, when the sheet kept shown texts at all, and
        // when this cell's entry is not kNoShownText.
        if (withShown && !s.shownTexts.empty() && s.shownTexts.at(i) != kNoShownText) {
            v += " [" + d.strings.at(s.shownTexts[i]) + "]";
        }
        // For example, row 0, column 3, holding 44197 with a date format, gives "0,3 44197 date".
        out << QString("%1,%2 %3").arg(c.row).arg(c.col).arg(v);
    }
    return out;
}

// ---- binary workbook records (MS-XLSB) ----

QByteArray u16(std::uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); }
// These copy the value's bytes in host order, for the fixed-width fields of a record body.
QByteArray u32(std::uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }
QByteArray f64(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }
// A length in UTF-16 units followed by two bytes per unit: "ab" gives 02 00 00 00 61 00 62 00,
// eight bytes.
QByteArray wide(const QString& s) {
    return u32(static_cast<std::uint32_t>(s.size())) +
           QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}
// Every cell record body starts with these 8 bytes: the column, then the index of the cell's
// format (xf).
QByteArray cell(std::uint32_t col, std::uint32_t xf = 0) { return u32(col) + u32(xf); }
// Type and size are each written seven bits per byte, with the high bit set on every byte but the
// last. Type 156 gives 0x9C then 0x01; a body of 300 bytes gives a size of 0xAC then 0x02. Types
// below 0x80 take one byte.
QByteArray record(std::uint32_t type, const QByteArray& body = {}) {
    QByteArray out(1, char((type & 0x7F) | (type >= 0x80 ? 0x80 : 0)));
    if (type >= 0x80) out += char(type >> 7);
    std::uint32_t size = static_cast<std::uint32_t>(body.size());
    // do-while so that an empty body still writes one size byte of 0: record(129) is three bytes,
    // two for the type and one for the size.
    do {
        out += char((size & 0x7F) | (size >= 0x80 ? 0x80 : 0));
        size >>= 7;
    } while (size != 0);
    return out + body;
}
// A 25-byte row header body of which only the leading row number is filled; cell records after it
// belong to that row.
QByteArray rowHeader(std::uint32_t row) { return record(0, u32(row) + QByteArray(21, '\0')); }
QByteArray sheetPart(const QByteArray& rows) {
    // 129 and 130 open and close the sheet, and 145 and 146 open and close its sheet data. A part
    // that opens the sheet data and never closes it is refused, as xlsbSheetCutAtARecordBoundary
    // checks.
    return record(129) + record(145) + rows + record(146) + record(130);
}
QByteArray bundle(std::uint32_t state, const QString& relId, const QString& name) {
    // One sheet entry of the workbook part: its visibility state (0 reads as shown; 1 and 2 read
    // as hidden in xlsbRecords), a zero field, the relationship id that points to its part, and
    // the sheet's name.
    return record(156, u32(state) + u32(0) + wide(relId) + wide(name));
}
// Relationships of xl/workbook.bin, the type told by the target's folder or name.
QByteArray relationships(const QStringList& targets) {
    // Ids are numbered from rId1 in list order, so a bundle's relId must match the target's
    // position in `targets`.
    QByteArray xml =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships\">";
    for (int i = 0; i < targets.size(); ++i) {
        const QString& t = targets[i];
        // "worksheets/sheet1.bin" gives worksheet, "macrosheets/sheet1.bin" gives xlMacrosheet,
        // and "styles.bin" gives styles from the text before its first dot.
        const QString type = t.startsWith("macrosheets/")   ? "xlMacrosheet"
                             : t.startsWith("chartsheets/") ? "chartsheet"
                             : t.contains('/')              ? "worksheet"
                                                            : t.section('.', 0, 0);
        xml += QString(
                   "<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/%2\" Target=\"%3\"/>")
                   .arg(i + 1)
                   .arg(type, t)
                   .toUtf8();
    }
    return xml + "</Relationships>";
}
QByteArray xlsbWithSheetPart(const QByteArray& part, const QByteArray& sst = {}) {
    // One visible sheet named "S" at rId1, with the shared strings at rId2; an empty `sst` is
    // stored as an empty part.
    return zipEntries({{"xl/workbook.bin", bundle(0, "rId1", "S")},
                       {"xl/_rels/workbook.bin.rels",
                        relationships({"worksheets/sheet1.bin", "sharedStrings.bin"})},
                       {"xl/worksheets/sheet1.bin", part},
                       {"xl/sharedStrings.bin", sst}});
}
QByteArray oneSheetXlsb(const QByteArray& rows, const QByteArray& sst = {}) {
    return xlsbWithSheetPart(sheetPart(rows), sst);
}

// ---- OpenDocument content ----

QByteArray ods(const QByteArray& spreadsheet, const QByteArray& manifest = {}) {
    // Only the namespaces the tests' elements use are declared; `spreadsheet` goes straight inside
    // office:spreadsheet, so it must be well-formed on its own unless a test wants broken content.
    const QByteArray content =
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
        "<office:body><office:spreadsheet>" +
        spreadsheet + "</office:spreadsheet></office:body></office:document-content>";
    // The manifest is added only when given, so most packages have none and no entry is marked as
    // encrypted.
    std::vector<ZipEntry> parts = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                   {"content.xml", content}};
    if (!manifest.isEmpty()) parts.push_back({"META-INF/manifest.xml", manifest});
    return zipEntries(parts);
}
QByteArray table(const QByteArray& rows, const char* name = "T") {
    // Sheets default to the name "T"; tests that hold several tables pass distinct names.
    return "<table:table table:name=\"" + QByteArray(name) + "\">" + rows + "</table:table>";
}
QByteArray row(const QByteArray& cells, const QByteArray& attrs = {}) {
    // attrs follow a space inside the start tag; with none, the tag reads "<table:table-row >",
    // which is still well-formed.
    return "<table:table-row " + attrs + ">" + cells + "</table:table-row>";
}

// ---- three sheets, the second damaged: "One" holds 1 in A1, "Three" 3 in A1 ----

QByteArray threeSheetsXlsx() {
    // The xlsx counterpart comes from shared support helpers: its second worksheet is cut short
    // and so is refused when read.
    return cellgrain::testing::xlsxOfSheetParts(
        {{"One", cellgrain::testing::worksheetWithNumber(1)},
         {"Two", cellgrain::testing::worksheetCutShort()},
         {"Three", cellgrain::testing::worksheetWithNumber(3)}});
}
QByteArray threeSheetsXlsb() {
    // One row header for row 0, then one real-number record (type 5) in column 0.
    const auto number = [](double v) { return rowHeader(0) + record(5, cell(0) + f64(v)); };
    return zipEntries({{"xl/workbook.bin", bundle(0, "rId1", "One") + bundle(0, "rId2", "Two") +
                                               bundle(0, "rId3", "Three")},
                       {"xl/_rels/workbook.bin.rels",
                        relationships({"worksheets/sheet1.bin", "worksheets/sheet2.bin",
                                       "worksheets/sheet3.bin"})},
                       {"xl/worksheets/sheet1.bin", sheetPart(number(1))},
                       // Its records end before BrtEndSheetData.
                       {"xl/worksheets/sheet2.bin", record(129) + record(145) + number(2)},
                       {"xl/worksheets/sheet3.bin", sheetPart(number(3))}});
}
QByteArray threeSheetsOds() {
    // One row whose only cell is a float, so each sheet holds its value in A1.
    const auto number = [](const char* v) {
        return row("<table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray(v) +
                   "\"/>");
    };
    // A row repeated past the cap on repeated cells: the workbook is too large.
    const QByteArray repeated =
        row("<table:table-cell office:value-type=\"float\" office:value=\"2\"/>",
            "table:number-rows-repeated=\"2000000\"");
    // Each format damages its second sheet in its own way, yet each whole read is refused; the
    // sheets One and Three are sound on their own.
    return ods(table(number("1"), "One") + table(repeated, "Two") + table(number("3"), "Three"));
}

}  // namespace

// Each private slot is a test; a slot named X_data supplies the rows that QTest runs X with, one
// run per row.
class TestXlsbOds : public QObject {
    Q_OBJECT
private slots:
    // A binary sheet big enough to be packed as it is read gives the cells it holds; one whose
    // rows come back to an earlier row after packing began is kept as records, sorted, with the
    // later record of a repeated place.
    void bigBinarySheetsPack() {
        // Sized so that the reader's packed path is taken; the whole sheet part is about 13 MB.
        constexpr std::uint32_t kRows = 30000, kCols = 20;  // 600,000 cells
        const auto valueOf = [](std::uint32_t r, std::uint32_t c) { return r * 0.5 + c; };
        QByteArray rows;
        // Each cell record is about 18 bytes and each row header 27, so this estimate avoids
        // repeated growth of the buffer.
        rows.reserve(kRows * (kCols * 20 + 30));
        for (std::uint32_t r = 0; r < kRows; ++r) {
            rows += rowHeader(r);
            for (std::uint32_t c = 0; c < kCols; ++c) {
                // One column in five holds a Boolean, r % 2, so the Booleans alternate between
                // rows. The rest hold r * 0.5 + c.
                rows += c % 5 == 4 ? record(4, cell(c) + char(r % 2))          // BrtCellBool
                                   : record(5, cell(c) + f64(valueOf(r, c)));  // BrtCellReal
            }
        }
        // Rows arrive in order, so every cell goes into `packed` and the plain `cells` vector
        // stays empty.
        const WorkbookData inOrder = open(oneSheetXlsb(rows));
        const SheetData& sheet = inOrder.sheets.at(0);
        QCOMPARE(sheet.packed.size(), std::size_t(kRows * kCols));
        QVERIFY(sheet.cells.empty());
        std::vector<CellRecord> cells;
        sheet.packed.unpackTo(cells);
        // Samples every 997th cell. Index 997 is row 49, column 17, a number 49 * 0.5 + 17 = 41.5.
        for (std::size_t i = 0; i < cells.size(); i += 997) {
            const auto r = static_cast<std::uint32_t>(i / kCols),
                       c = static_cast<std::uint32_t>(i % kCols);
            QCOMPARE(std::uint32_t(cells[i].row), r);
            QCOMPARE(std::uint32_t(cells[i].col), c);
            if (c % 5 == 4) {
                QCOMPARE(cells[i].type, CellRecord::Boolean);
                QCOMPARE(cells[i].boolean, r % 2 == 1);
            } else {
                QCOMPARE(cells[i].type, CellRecord::Number);
                QCOMPARE(cells[i].number, valueOf(r, c));
            }
        }
        // A late record goes back to row 3, column 2 after the last row, with the value -7.
        const WorkbookData late =
            open(oneSheetXlsb(rows + rowHeader(3) + record(5, cell(2) + f64(-7))));
        const SheetData& back = late.sheets.at(0);
        // After that, packing gives way to plain records: `packed` is empty and `cells` holds the
        // whole sheet.
        QVERIFY(back.packed.empty());
        // The count stays 600,000 because the late record replaces the earlier cell in the same
        // place instead of adding one.
        QCOMPARE(back.cells.size(), std::size_t(kRows * kCols));
        // Index 3 * 20 + 2 = 62 is row 3, column 2: the later value -7 wins over the earlier 3.5,
        // and its neighbour keeps 3.5 + 1 = 4.5.
        QCOMPARE(back.cells[3 * kCols + 2].number, -7.0);
        QCOMPARE(back.cells[3 * kCols + 3].number, valueOf(3, 3));
        QCOMPARE(std::uint32_t(back.cells.back().row), kRows - 1);
    }

    void xlsbRecords() {
        // A single zero byte, used as a flags byte or a false value below.
        const QByteArray zero(1, '\0');
        // Record 153 carries the workbook flags; its lowest bit set is read as the 1904 date
        // system, as the first check below confirms.
        const QByteArray workbook = record(153, u32(0x1)) + bundle(0, "rId1", "Data") +
                                    bundle(1, "rId2", "Chart") + bundle(2, "rId3", "Macros");
        // Cell formats: 0 General, 1 built-in 14 (a date), 2 and 3 custom 164, which share an
        // index; cell style formats (BrtBeginCellStyleXFs) are not cell formats.
        const QByteArray xf(12, '\0');
        // Record 44 defines format code 164 as "0.000". 626 and 627 bracket the style formats that
        // must be skipped, and 617 and 618 bracket the four cell formats that count.
        const QByteArray styles =
            record(44, u16(164) + wide("0.000")) + record(626) + record(47, u16(0) + u16(14) + xf) +
            record(627) + record(617) + record(47, u16(0) + u16(0) + xf) +
            record(47, u16(0) + u16(14) + xf) + record(47, u16(0) + u16(164) + xf) +
            record(47, u16(0) + u16(164) + xf) + record(618);
        // Record 19 is one shared string, its first byte a flags byte: entry 0 is plain, and entry
        // 1 has flag 1 and is followed by a run count of 1 and one run.
        const QByteArray sst =
            record(19, zero + wide("plain")) + record(19, "\x01" + wide("rich") + u32(1) + u32(0));
        const QByteArray tail = u16(0) + u32(0);  // formula flags and an empty formula
        // In the RK records (type 2) the low two bits are flags: 0x2 with -5 reads as -5, and 0x3
        // with 123 reads as 1.23, so bit 0 divides by 100. The bare 0x3FF80000 reads as 1.5.
        const QByteArray rows =
            rowHeader(5) + record(5, cell(0) + f64(5.5)) +  // rows out of order are sorted
            rowHeader(0) + record(2, cell(0, 2) + u32((std::uint32_t(-5) << 2) | 0x2)) +
            record(2, cell(1) + u32((123u << 2) | 0x3)) + record(2, cell(2) + u32(0x3FF80000)) +
            record(5, cell(3, 1) + f64(44197)) + record(7, cell(4) + u32(1)) +
            record(6, cell(5) + wide("inline")) + record(4, cell(6) + "\x01") +
            record(3, cell(7) + "\x07") + record(1, cell(8)) + record(3, cell(9) + "\x99") +
            rowHeader(2) + record(8, cell(0) + wide("") + tail) +
            record(8, cell(1) + wide("f") + tail) + record(9, cell(2, 3) + f64(2.25) + tail) +
            record(10, cell(3) + zero + tail) + record(11, cell(4) + "\x2A" + tail) +
            record(62, cell(5) + "\x01" + wide("runs") + u32(0)) +
            // Short cell records leave out the column: the previous one plus one.
            rowHeader(3) + record(13, u32(0) + u32((7u << 2) | 0x2)) + record(12, u32(0)) +
            record(17, u32(0) + wide("short")) + record(18, u32(0) + u32(0)) +
            record(16, u32(99) + f64(0.5));
        // Three sheets with their parts: a worksheet, a chart sheet that has no sheet data at all,
        // and a macro sheet, plus styles and shared strings.
        const WorkbookData d = open(zipEntries({
            {"xl/workbook.bin", workbook},
            {"xl/_rels/workbook.bin.rels",
             relationships({"worksheets/sheet1.bin", "chartsheets/sheet1.bin",
                            "macrosheets/sheet1.bin", "styles.bin", "sharedStrings.bin"})},
            {"xl/worksheets/sheet1.bin", sheetPart(rows)},
            {"xl/chartsheets/sheet1.bin", record(129) + record(130)},
            {"xl/macrosheets/sheet1.bin", sheetPart(rowHeader(0) + record(5, cell(0) + f64(1)))},
            {"xl/styles.bin", styles},
            {"xl/sharedStrings.bin", sst},
        }));
        QVERIFY(d.date1904);
        // The four cell formats reduce to three codes because formats 2 and 3 both use 164:
        // General, built-in 14 and "0.000".
        QCOMPARE(d.formatCodes.size(), std::size_t(3));
        QCOMPARE(d.formatCodes[2], QString("0.000"));
        QCOMPARE(d.sheets.size(), std::size_t(3));
        // The kind comes from each sheet's relationship type, set by its folder in
        // `relationships`.
        QCOMPARE(d.sheets[1].kind, SheetKind::Chart);
        QCOMPARE(d.sheets[2].kind, SheetKind::Macro);
        // State 0 is shown, while states 1 and 2 are both hidden.
        QVERIFY(!d.sheets[0].hidden && d.sheets[1].hidden && d.sheets[2].hidden);
        // A macro sheet is still read for cells.
        QCOMPARE(describe(d, d.sheets[2]), QStringList{"0,0 1"});
        // Absent from the list: the blank at 0,8, the error with unknown code 0x99 at 0,9, the
        // formula with an empty string result at 2,0, and the short blank at 3,1. The real number
        // at 0,3 uses format 1, so it reads as a date.
        const QStringList expected = {"0,0 -5",     "0,1 1.23",     "0,2 1.5",     "0,3 44197 date",
                                      "0,4 'rich'", "0,5 'inline'", "0,6 TRUE",    "0,7 #DIV/0!",
                                      "2,1 'f'",    "2,2 2.25",     "2,3 FALSE",   "2,4 #N/A",
                                      "2,5 'runs'", "3,0 7",        "3,2 'short'", "3,3 'plain'",
                                      "3,4 0.5",    "5,0 5.5"};
        QCOMPARE(describe(d, d.sheets[0]), expected);
        // Cell 0,0 named xf 2, which maps to the third format code.
        QCOMPARE(d.formatCodes.at(d.sheets[0].cells[0].style), QString("0.000"));
    }

    // A sheet part of megabytes arrives in many chunks; records cut at chunk edges read whole.
    void xlsbStreamsAcrossChunks() {
        QByteArray rows;
        constexpr std::uint32_t kRows = 20000;
        // Each row holds a number and a string of 100 to 106 letters, so the part runs to several
        // megabytes and records fall across chunk edges.
        for (std::uint32_t r = 0; r < kRows; ++r) {
            rows += rowHeader(r) + record(5, cell(0) + f64(r * 0.5)) +
                    record(6, cell(1) + wide(QString(100 + r % 7, QChar('a' + r % 26))));
        }
        const WorkbookData d = open(oneSheetXlsb(rows));
        const auto& cells = d.sheets.at(0).cells;
        // Two cells per row: cell 2r is the number and cell 2r + 1 the string.
        QCOMPARE(cells.size(), std::size_t(kRows) * 2);
        // Spot checks at the start, the end and two rows between them.
        for (std::uint32_t r : {0u, 777u, 12345u, kRows - 1}) {
            QCOMPARE(cells[2 * r].number, r * 0.5);
            QCOMPARE(d.strings.at(cells[2 * r + 1].string),
                     QString(100 + r % 7, QChar('a' + r % 26)));
        }
    }

    // A sheet part that stops at a record boundary inside its sheet data has lost the cells
    // after the cut: refused, naming the part, not read with fewer cells. So is one whose record
    // size reads 0, its body then taken as a record that swallows the rest. A part that ends its
    // sheet without any sheet data is whole.
    void xlsbSheetCutAtARecordBoundary_data() {
        QTest::addColumn<QByteArray>("part");
        QByteArray rows;
        std::vector<qsizetype> ends;
        // ends[k] is the byte offset just after row k and its cell, so each cut falls on a record
        // boundary.
        for (std::uint32_t r = 0; r < 6; ++r) {
            rows += rowHeader(r) + record(5, cell(0) + f64(r));
            ends.push_back(rows.size());
        }
        const QByteArray head = record(129) + record(145);
        // Keeping 0 cells leaves only the opening records; keeping 6 keeps every cell but not
        // record 146.
        for (const int kept : {0, 1, 5, 6}) {
            QTest::newRow(qPrintable(QString("cut after %1 of 6 cells").arg(kept)))
                << head + rows.left(kept ? ends[kept - 1] : 0);
        }
        // Record 130 closes the sheet while its sheet data is still open.
        QTest::newRow("sheet ended inside its data") << head + rows + record(130);
        QTest::newRow("cut before the sheet data") << record(129);
        const QByteArray rest = rows.mid(ends[0]) + record(146) + record(130);
        // record(31) has a body size of 0. The next record(31) then carries every later row and
        // the closing records inside its own body, so no 146 is ever seen.
        QTest::newRow("record size of 0")
            << head + rows.left(ends[0]) + record(31) + record(31, rest);
    }
    void xlsbSheetCutAtARecordBoundary() {
        QFETCH(QByteArray, part);
        try {
            open(xlsbWithSheetPart(part));
            QFAIL("a sheet part cut short was read");
        } catch (const HostError& error) {
            QCOMPARE(error.kind(), HostError::Kind::Damaged);
            QCOMPARE(error.message(),
                     QString("damaged workbook: the sheet data is cut short before its "
                             "BrtEndSheetData record (in xl/worksheets/sheet1.bin)"));
        }
        // A sheet that opens and closes without sheet data is whole: it opens, with no cells.
        QCOMPARE(open(xlsbWithSheetPart(record(129) + record(130))).sheets.at(0).cells.size(),
                 std::size_t(0));
    }

    void odsValues_data() {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("expected");
        auto add = [](const char* name, const char* cell, const char* expected) {
            QTest::newRow(name) << QByteArray(cell) << QString::fromUtf8(expected);
        };
        add("float",
            R"(<table:table-cell office:value-type="float" office:value="1.25"><text:p>1.3</text:p></table:table-cell>)",
            "0,0 1.25");
        add("percentage",
            R"(<table:table-cell office:value-type="percentage" office:value="0.5"><text:p>50%</text:p></table:table-cell>)",
            "0,0 0.5 [50%]");
        add("date",
            R"(<table:table-cell office:value-type="date" office:date-value="2021-01-01"/>)",
            "0,0 44197 date");
        add("date and time",
            R"(<table:table-cell office:value-type="date" office:date-value="2021-01-01T18:00:00Z"/>)",
            "0,0 44197.75 date");
        add("before the fictitious 1900-02-29",
            R"(<table:table-cell office:value-type="date" office:date-value="1900-02-28"/>)",
            "0,0 59 date");
        add("after it",
            R"(<table:table-cell office:value-type="date" office:date-value="1900-03-01"/>)",
            "0,0 61 date");
        add("time past a day",
            R"(<table:table-cell office:value-type="time" office:time-value="P1DT12H0M0.5S"/>)",
            "0,0 1.50000578704 date");
        add("negative time",
            R"(<table:table-cell office:value-type="time" office:time-value="-PT6H"/>)",
            "0,0 -0.25 date");
        add("boolean",
            R"(<table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>WAHR</text:p></table:table-cell>)",
            "0,0 TRUE");
        add("error result",
            R"(<table:table-cell office:value-type="float" office:value="0" calcext:value-type="error"><text:p>#N/A</text:p></table:table-cell>)",
            "0,0 #N/A");
        add("string value and displayed text",
            R"(<table:table-cell office:value-type="string" office:string-value="ab"><text:p>shown</text:p></table:table-cell>)",
            "0,0 'ab'");
        add("paragraphs, spaces, tabs, breaks, spans",
            R"(<table:table-cell office:value-type="string"><text:p>  a <text:s text:c="2"/>b<text:tab/>c<text:line-break/>d   e </text:p><text:p><text:span>f</text:span><text:a>g</text:a></text:p></table:table-cell>)",
            "0,0 'a   b\tc\nd e \nfg'");
        add("annotation is not the cell's text",
            R"(<table:table-cell office:value-type="string"><office:annotation><text:p>note</text:p></office:annotation><text:p>cell</text:p></table:table-cell>)",
            "0,0 'cell'");
        add("value that doesn't parse keeps the text",
            R"(<table:table-cell office:value-type="float" office:value="x"><text:p>n/a</text:p></table:table-cell>)",
            "0,0 'n/a'");
    }
    void odsValues() {
        QFETCH(QByteArray, cell);
        QFETCH(QString, expected);
        const WorkbookData d = open(ods(table(row(cell))));
        // The cell sits alone in A1 of sheet "T", so each row expects exactly one line.
        QCOMPARE(describe(d, d.sheets.at(0), true), QStringList{expected});
    }

    void odsRepeatsAndGridLimits() {
        const QByteArray one =
            R"(<table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>)";
        const QByteArray empty = R"(<table:table-cell table:number-columns-repeated="3"/>)";
        // Row 0 is one value, three empty columns, a covered cell at column 4, and one value at
        // column 5. The row group adds rows 1 and 2 with two 'r' cells each. A billion empty rows
        // run past the grid, so the last row(one) is dropped.
        const QByteArray a =
            row(one + empty + "<table:covered-table-cell/>" + one) + "<table:table-row-group>" +
            row(R"(<table:table-cell table:number-columns-repeated="2" office:value-type="string"><text:p>r</text:p></table:table-cell>)",
                R"(table:number-rows-repeated="2")") +
            "</table:table-row-group>" + row(empty, R"(table:number-rows-repeated="1000000000")") +
            row(one);
        // Repeats stop at row 1,048,576 and column 16,384; cells beyond are dropped.
        const QByteArray b =
            row(empty, R"(table:number-rows-repeated="1048575")") +
            row(R"(<table:table-cell table:number-columns-repeated="16382"/><table:table-cell table:number-columns-repeated="5" office:value-type="float" office:value="2"/>)" +
                    one,
                R"(table:number-rows-repeated="3")") +
            row(one);
        const WorkbookData d = open(ods(table(a, "A") + table(b, "B")));
        QCOMPARE(d.sheets.size(), std::size_t(2));
        QCOMPARE(describe(d, d.sheets[0], true),
                 QStringList({"0,0 1", "0,5 1", "1,0 'r'", "1,1 'r'", "2,0 'r'", "2,1 'r'"}));
        QCOMPARE(describe(d, d.sheets[1], true),
                 QStringList({"1048575,16382 2", "1048575,16383 2"}));
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<HostError::Kind>("kind");
        const auto damaged = HostError::Kind::Damaged;
        const auto tooLarge = HostError::Kind::TooLarge;
        // String index 1 asked of a table that holds only entry 0.
        QTest::newRow("xlsb shared string past the table")
            << oneSheetXlsb(rowHeader(0) + record(7, cell(0) + u32(1)),
                            record(19, QByteArray(1, '\0') + wide("only")))
            << damaged;
        // The length 1000 asks for 2000 bytes where only 2 follow.
        QTest::newRow("xlsb string longer than its record")
            << oneSheetXlsb(rowHeader(0) + record(6, cell(0) + u32(1000) + "ab")) << damaged;
        // A real-number body needs 16 bytes and has 11.
        QTest::newRow("xlsb cell record too short")
            << oneSheetXlsb(rowHeader(0) + record(5, cell(0) + "abc")) << damaged;
        // Rows count from 0, so kMaxRows is the first row past the grid.
        QTest::newRow("xlsb row past the grid") << oneSheetXlsb(rowHeader(kMaxRows)) << damaged;
        QTest::newRow("xlsb column past the grid")
            << oneSheetXlsb(rowHeader(0) + record(5, cell(kMaxCols) + f64(1))) << damaged;
        // A record whose size runs past the part's end.
        QTest::newRow("xlsb record past the part's end")
            << oneSheetXlsb(QByteArray("\x05\xFF\x7F", 3) + cell(0)) << damaged;
        QTest::newRow("xlsb record type of three bytes")
            << oneSheetXlsb(QByteArray("\x81\x81\x01\x00", 4)) << damaged;
        QTest::newRow("xlsb record size of five bytes")
            << oneSheetXlsb(QByteArray("\x05\x80\x80\x80\x80\x01", 6)) << damaged;
        // Repeats that would fill the grid with one value are refused as too large.
        QTest::newRow("ods value repeated over the whole grid")
            << ods(table(row(
                   R"(<table:table-cell table:number-columns-repeated="999999999" office:value-type="string"><text:p>X</text:p></table:table-cell>)",
                   R"(table:number-rows-repeated="999999999")")))
            << tooLarge;
        // A space count far beyond any string length is refused as too large.
        QTest::newRow("ods spaces repeated without end")
            << ods(table(row(
                   R"(<table:table-cell><text:p><text:s text:c="99999999999"/></text:p></table:table-cell>)")))
            << tooLarge;
        // An unclosed row makes content.xml malformed, which is refused as damaged.
        QTest::newRow("ods malformed content") << ods(table("<table:table-row>")) << damaged;
        // An empty spreadsheet whose manifest gives content.xml encryption data is refused as
        // encrypted.
        QTest::newRow("ods encrypted entries")
            << ods({},
                   R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"><manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data/></manifest:file-entry></manifest:manifest>)")
            << HostError::Kind::Encrypted;
    }
    void refusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(HostError::Kind, kind);
        // refusal gives -1 when the bytes open, so every row here must throw its kind.
        QCOMPARE(refusal(bytes), int(kind));
    }

    // Every zip format holds a workbook to the same sheet cap, and refuses one sheet more in the
    // same words (the binary Excel format is held to it in tst_xls_reader).
    void sheetCapIsTheSameInEveryFormat_data() {
        QTest::addColumn<QString>("format");
        for (const char* format : {"ods", "xlsb", "xlsx"}) QTest::newRow(format) << format;
    }
    void sheetCapIsTheSameInEveryFormat() {
        QFETCH(QString, format);
        // Builds a workbook of `count` empty sheets. For xlsx every entry reuses rId1 and the
        // relationships list is empty, and for xlsb there are no relationships at all, so the
        // sheets have no content.
        const auto withSheets = [&format](std::size_t count) {
            QByteArray sheets;
            for (std::size_t i = 0; i < count; ++i) {
                if (format == "ods") sheets += table({});
                if (format == "xlsb") sheets += bundle(0, "rId1", "S");
                if (format == "xlsx") sheets += "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>";
            }
            if (format == "ods") return ods(sheets);
            if (format == "xlsb") return zipEntries({{"xl/workbook.bin", sheets}});
            const QByteArray rels =
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships\"/>";
            const QByteArray workbook =
                "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships\"><sheets>" +
                sheets + "</sheets></workbook>";
            return zipEntries({{"_rels/.rels", rels}, {"xl/workbook.xml", workbook}});
        };
        // At the cap the workbook reads on (here to sheets without content, for xlsb and xlsx).
        QVERIFY(refusal(withSheets(kMaxSheets)) != int(HostError::Kind::TooLarge));
        try {
            open(withSheets(kMaxSheets + 1));
            QFAIL("a workbook past the sheet cap opened");
        } catch (const HostError& error) {
            QCOMPARE(error.kind(), HostError::Kind::TooLarge);
            // The detail text names the same cap of 10000 for each format.
            QCOMPARE(error.detail(), QString("the workbook has more than 10000 sheets"));
        }
    }

    // A read asked for some sheets lists every sheet and parses only those: the damage of a sheet
    // left out no longer refuses the workbook, and its cells are nowhere to be had, not empty.
    void sheetsNotWantedAreListedNotRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("xlsx") << threeSheetsXlsx();
        QTest::newRow("xlsb") << threeSheetsXlsb();
        QTest::newRow("ods") << threeSheetsOds();
    }
    void sheetsNotWantedAreListedNotRead() {
        QFETCH(QByteArray, bytes);
        // Read whole, each of the three packages is refused because of sheet Two.
        QVERIFY(refusal(bytes) != -1);  // read whole, the second sheet refuses it
        const std::span<const std::uint8_t> file(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size()));
        std::vector<QString> asked;
        // The predicate is asked once per sheet, in workbook order, and only "Three" is wanted.
        WorkbookData data = readWorkbook(file, {}, [&asked](const QString& name) {
            asked.push_back(name);
            return name == "Three";
        });
        QCOMPARE(asked, (std::vector<QString>{"One", "Two", "Three"}));
        QCOMPARE(data.sheets.size(), std::size_t(3));
        QStringList listed;
        for (const SheetData& sheet : data.sheets) {
            listed << sheet.name + (sheet.cellsRead ? "+" : "-");
            QCOMPARE(sheet.kind, SheetKind::Worksheet);
            // An empty cell list marks a sheet that was not read, which is distinct from a sheet
            // that was read and had no cells.
            QCOMPARE(sheet.cells.empty(), !sheet.cellsRead);
        }
        QCOMPARE(listed, QStringList({"One-", "Two-", "Three+"}));
        QCOMPARE(data.sheets[2].cells.at(0).number, 3.0);
        // Every sheet but the damaged one: read as when read whole.
        const WorkbookData both =
            readWorkbook(file, {}, [](const QString& n) { return n != "Two"; });
        QCOMPARE(both.sheets[0].cells.at(0).number, 1.0);
        QCOMPARE(both.sheets[2].cells.at(0).number, 3.0);

        // The object model names and counts the sheets left out, and refuses their cells.
        const Workbook book("three", std::move(data));
        // worksheet() counts from 1, and sheet() finds "two" for "Two", so name lookup ignores
        // case here.
        QCOMPARE(book.worksheetCount(), 3);
        QCOMPARE(book.worksheet(1).name(), QString("One"));
        QCOMPARE(book.sheet("two").name(), QString("Two"));
        QCOMPARE(book.sheet("three").storedCells().size(), std::size_t(1));
        QCOMPARE(book.sheet("three").range("A1").value().toText(), QString("3"));
        const Worksheet one = book.sheet("One");
        // Each way of reaching the cells of a sheet that was not read throws std::logic_error
        // instead of seeing an empty sheet.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, one.storedCells());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, one.range("A1").value());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, one.cell(0, 0).text());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, one.find("1"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 one.range("A1:B2").forEachStoredCell([](const Cell&) {}));
    }

    // A read on demand lists every sheet and reads a wanted one when its cells are first asked
    // for, every one before it first, so that the damaged second sheet fails the third's walk as
    // it failed the whole read, in the same words; the sheets before it stay readable.
    void sheetsOnDemandAreReadWhenWalked_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("xlsx") << threeSheetsXlsx();
        QTest::newRow("xlsb") << threeSheetsXlsb();
    }
    void sheetsOnDemandAreReadWhenWalked() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("three.bin");
        QFile file(path);
        // readWorkbookFile takes a path, so the bytes are written to a temporary file first.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        QString whole;
        try {
            // The message of the whole read's refusal is kept to compare with the late read of
            // sheet Two.
            readWorkbookFile(path);
        } catch (const HostError& refusal) {
            whole = refusal.message();
        }
        QVERIFY(!whole.isEmpty());

        // One and Two are wanted and left for later; Three is not wanted at all.
        SheetWanted onDemand([](const QString& name) { return name != "Three"; });
        onDemand.onDemand = true;
        WorkbookData data = readWorkbookFile(path, {}, onDemand);
        // The reader holds at least the file's bytes for the later reads.
        QVERIFY(data.heldForLater >= std::uint64_t(bytes.size()));
        QStringList listed;
        for (const SheetData& sheet : data.sheets) {
            // "~" marks a sheet left for later, "+" one read now and "-" one not wanted. No cells
            // are read yet.
            listed << sheet.name + (sheet.readLater ? "~" : sheet.cellsRead ? "+" : "-");
            QVERIFY(sheet.cells.empty());
        }
        QCOMPARE(listed, QStringList({"One~", "Two~", "Three-"}));

        const Workbook book(path, std::move(data));
        // Reading One on demand works, because no damaged sheet comes before it.
        QCOMPARE(book.worksheet(1).range("A1").value().toText(), QString("1"));
        // A sheet whose reading failed is not read twice.
        QCOMPARE(cellgrain::test::lateReadingOf(book.worksheet(2)), whole);
        QCOMPARE(cellgrain::test::lateReadingOf(book.worksheet(2)), QString("asked again"));
        QCOMPARE(book.worksheet(1).storedCells().size(), std::size_t(1));
        // Three was never wanted, so asking for its cells still throws.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, book.worksheet(3).storedCells());

        // Without the damaged sheet, reading the rest reads every sheet left for later.
        SheetWanted notTwo([](const QString& name) { return name != "Two"; });
        notTwo.onDemand = true;
        // With Two left out, readEverySheet reads One and Three from the held bytes.
        const Workbook rest(path, readWorkbookFile(path, {}, notTwo));
        rest.readEverySheet();
        QCOMPARE(rest.worksheet(3).range("A1").value().toText(), QString("3"));
        QCOMPARE(rest.worksheet(1).range("A1").value().toText(), QString("1"));
    }

    // Every corpus file opens with its cells sorted and in bounds. Only
    // the password-protected files are refused, and files too large for the caps: real files are
    // never "damaged".
    void corpusOpensOrIsRefused_data() {
        QTest::addColumn<QString>("file");
        for (const QString& f : corpusFiles()) QTest::newRow(qPrintable(f)) << f;
    }
    void corpusOpensOrIsRefused() {
        QFETCH(QString, file);
        const QByteArray bytes = corpusFile(file);
        // got is -1 when the file opens, or the kind of refusal otherwise.
        const int got = refusal(bytes);
        // pass_protected.ods must be refused as encrypted; other pass_protected files must be
        // refused, with any kind.
        if (file == "pass_protected.ods") QCOMPARE(got, int(HostError::Kind::Encrypted));
        if (file.startsWith("pass_protected")) QVERIFY(got >= 0);
        if (got >= 0) {
            // A file that is not password protected may be refused only as too large, never as
            // damaged.
            QVERIFY(file.startsWith("pass_protected") || got == int(HostError::Kind::TooLarge));
            return;
        }
        const WorkbookData d = open(bytes);
        QVERIFY(!d.sheets.empty());
        for (const SheetData& s : d.sheets) {
            // shownTexts is either empty or one entry per cell.
            QVERIFY(s.shownTexts.empty() || s.shownTexts.size() == s.cells.size());
            for (std::size_t i = 0; i < s.cells.size(); ++i) {
                const CellRecord& c = s.cells[i];
                QVERIFY(c.row < kMaxRows && c.col < kMaxCols && c.style < d.formatCodes.size());
                QVERIFY(c.type != CellRecord::String || c.string < d.strings.size());
                const CellRecord* p = i > 0 ? &s.cells[i - 1] : nullptr;
                // Each cell must come strictly after the one before it, by row and then by column:
                // sorted and without duplicates.
                QVERIFY(!p || p->row < c.row || (p->row == c.row && p->col < c.col));
            }
        }
    }

    // Files saved from one workbook as xlsb and as xlsx or ods give the same cells, sheet by
    // sheet (date.ods holds other values than date.xlsb); the same files are refused.
    void corpusSameCellsAcrossFormats_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        const QDir dir(CELLGRAIN_CORPUS_DIR);
        for (const QString& f : dir.entryList({"*.xlsb"}, QDir::Files, QDir::Name)) {
            // chopped(5) drops ".xlsb", so "date.xlsb" gives the base "date".
            const QString base = f.chopped(5);
            for (const char* other : {".xlsx", ".ods"}) {
                // date.ods is skipped because it holds other values than date.xlsb.
                if (dir.exists(base + other) && !(base == "date" && QString(other) == ".ods")) {
                    QTest::newRow(qPrintable(base + other)) << f << base + other;
                }
            }
        }
    }
    void corpusSameCellsAcrossFormats() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const QByteArray bytesA = corpusFile(a);
        const QByteArray bytesB = corpusFile(b);
        // Both files of a pair must be refused, or both must open.
        QCOMPARE(refusal(bytesB) >= 0, refusal(bytesA) >= 0);
        if (refusal(bytesA) >= 0) return;
        const WorkbookData da = open(bytesA);
        const WorkbookData db = open(bytesB);
        // The date system and sheet count are compared only against xlsx; ods pairs are compared
        // just sheet by sheet.
        if (b.endsWith(".xlsx")) {
            QCOMPARE(db.date1904, da.date1904);
            QCOMPARE(db.sheets.size(), da.sheets.size());
        }
        for (const SheetData& sa : da.sheets) {
            for (const SheetData& sb : db.sheets) {
                // Sheets are matched by name, and a sheet found in only one file is not compared.
                if (sb.name != sa.name) continue;
                QCOMPARE(describe(db, sb), describe(da, sa));
                QCOMPARE(sb.hidden, sa.hidden);
            }
        }
    }

    // Parts the readers parse, cut short and with bytes overwritten, repacked into a sound zip so
    // that the damage reaches the reader; and whole files cut short. Each is refused with what
    // failed, or opens with every cell in the grid and in order.
    void corpusDamagedCopies_data() {
        QTest::addColumn<QString>("file");
        for (const QString& f : corpusFiles()) {
            // Only files that open whole are damaged, so a refusal of a copy comes from the
            // damage.
            if (refusal(corpusFile(f)) < 0) QTest::newRow(qPrintable(f)) << f;
        }
    }
    void corpusDamagedCopies() {
        QFETCH(QString, file);
        const QByteArray bytes = corpusFile(file);
        const std::vector<ZipEntry> entries = cellgrain::test::unzipEntries(bytes);
        std::uint32_t seed = 12345;
        // A fixed seed makes every run overwrite the same bytes, so a failure repeats.
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        // Empty when `copy` is refused cleanly or opens soundly; otherwise what went wrong.
        auto attempt = [](const QByteArray& copy) {
            // refusedOrSound returns an empty string when the copy opens soundly or is refused
            // with a HostError, and otherwise describes what went wrong.
            return cellgrain::test::refusedOrSound([&] { return open(copy); });
        };
        for (int k = 0; k < 32; ++k) {
            // Prefixes of 0/32 up to 31/32 of the file, starting with the empty file.
            const QString fault = attempt(bytes.left(bytes.size() * k / 32));
            if (!fault.isEmpty()) QFAIL(qPrintable(QString("cut to %1/32: %2").arg(k).arg(fault)));
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Lower-cased so that entry names differing only in case are matched, such as
            // xl/sharedStrings.bin.
            const QString name = QString::fromStdString(entries[i].name).toLower();
            const QByteArray original = entries[i].data;
            const bool parsed = name == "content.xml" || name == "meta-inf/manifest.xml" ||
                                name.endsWith(".rels") || name == "xl/workbook.bin" ||
                                name == "xl/styles.bin" || name == "xl/sharedstrings.bin" ||
                                (name.contains("sheets/") && name.endsWith(".bin"));
            // Empty entries are skipped, which also keeps the modulo below from dividing by zero.
            if (!parsed || original.isEmpty()) continue;
            std::vector<ZipEntry> copy = entries;
            // Cuts from 1/24 to 23/24, so no copy is empty or whole.
            for (int k = 1; k < 24; ++k) {
                copy[i].data = original.left(original.size() * k / 24);
                const QString fault = attempt(zipEntries(copy));
                if (!fault.isEmpty()) {
                    QFAIL(qPrintable(QString("%1 cut to %2/24: %3").arg(name).arg(k).arg(fault)));
                }
            }
            for (int k = 0; k < 40; ++k) {
                copy[i].data = original;
                // Each round overwrites four bytes of the original at seeded positions, taking
                // each new byte from the top 8 bits of the next value.
                for (int n = 0; n < 4; ++n)
                    copy[i].data[next() % original.size()] = char(next() >> 24);
                const QString fault = attempt(zipEntries(copy));
                if (!fault.isEmpty()) {
                    QFAIL(qPrintable(
                        QString("%1 changed (round %2): %3").arg(name).arg(k).arg(fault)));
                }
            }
        }
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating a QApplication, which these tests do not
// need.
QTEST_APPLESS_MAIN(TestXlsbOds)
#include "tst_xlsb_ods.moc"
