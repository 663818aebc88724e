// Files damaged in ways other readers shrug off, where the cells are all still there: each opens
// with the cells it holds, never with one it doesn't; where the data a cell needs is gone, the
// refusal stays.
#include <QTest>

#include "host/core/host_error.h"
#include "host/formats/zip_entries.h"
#include "host/open/workbook_file.h"

using namespace cellgrain::host;
using cellgrain::test::zipEntries;

namespace {

std::span<const std::uint8_t> span(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

WorkbookData open(const QByteArray& bytes, const std::vector<QString>& passwords = {}) {
    return readWorkbook(span(bytes), passwords);
}

QString refusalOf(const QByteArray& bytes, const std::vector<QString>& passwords = {}) {
    try {
        open(bytes, passwords);
    } catch (const HostError& e) {
        return e.message();
    }
    return QStringLiteral("(opened)");
}

// A sheet's cells as "A1=text B2=12 …", in the order the sheet holds them.
QString cellsOf(const WorkbookData& book, std::size_t sheet = 0) {
    QStringList out;
    for (const CellRecord& c : book.sheets.at(sheet).cells) {
        QString name;
        for (std::uint32_t col = c.col + 1; col > 0; col = (col - 1) / 26) {
            name.prepend(QChar('A' + (col - 1) % 26));
        }
        name += QString::number(c.row + 1) + '=';
        switch (c.type) {
            case CellRecord::Number:
                name += QString::number(c.number, 'g', 15);
                break;
            case CellRecord::String:
                name += book.strings.at(c.string);
                break;
            case CellRecord::Boolean:
                name += c.boolean ? "TRUE" : "FALSE";
                break;
            case CellRecord::Error:
                name += errorText(ErrorCode(c.error));
                break;
        }
        out << name;
    }
    return out.join(' ');
}

const QByteArray kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A package of one worksheet whose <sheetData> holds `rows`, and a part of `filler` bytes that no
// one reads.
QByteArray xlsxWithRows(const QByteArray& rows, qsizetype filler = 0) {
    const QByteArray relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    return zipEntries(
        {{"_rels/.rels", "<Relationships xmlns=\"" + relsNs +
                             "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
                             "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
              "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/workbook.xml",
          "<workbook xmlns:r=\"" + kRelNs +
              "\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"},
         {"xl/media/filler.bin", QByteArray(filler, 'f')}});
}

}  // namespace

class TestLenientReading : public QObject {
    Q_OBJECT
private slots:
    // A cell whose reference names no cell follows the cell before it in its row; a row whose
    // number names no row follows the row before it. A cell of a usable reference still goes
    // where it says, and a later cell at the same place replaces an earlier one.
    void xlsxCellsWithoutUsableReferences_data() {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("cells");
        QTest::newRow("zero refs") << QByteArray(
                                          "<row r=\"1\"><c r=\"0\"><v>1</v></c>"
                                          "<c r=\"0\"><v>2</v></c></row>"
                                          "<row r=\"2\"><c r=\"0\"><v>3</v></c></row>")
                                   << "A1=1 B1=2 A2=3";
        QTest::newRow("after a referenced cell")
            << QByteArray(
                   "<row r=\"3\"><c r=\"C3\"><v>1</v></c><c r=\"A0\"><v>2</v></c>"
                   "<c r=\"XFE3\"><v>3</v></c><c r=\"3C\"><v>4</v></c></row>")
            << "C3=1 D3=2 E3=3 F3=4";
        QTest::newRow("inline and shared kinds")
            << QByteArray(
                   "<row r=\"1\"><c r=\"0\" t=\"inlineStr\"><is><t>x</t></is></c>"
                   "<c r=\"0\" t=\"b\"><v>1</v></c></row>")
            << "A1=x B1=TRUE";
        QTest::newRow("rows numbered 0 or not at all")
            << QByteArray(
                   "<row r=\"0\"><c r=\"0\"><v>1</v></c></row>"
                   "<row r=\"0\"><c r=\"0\"><v>2</v></c></row>"
                   "<row r=\"5\"><c r=\"B5\"><v>3</v></c></row>"
                   "<row><c><v>4</v></c></row><row r=\"x\"><c r=\"\"><v>5</v></c></row>")
            << "A1=1 A2=2 B5=3 A6=4 A7=5";
        QTest::newRow("a cell's reference moves its row")
            << QByteArray(
                   "<row r=\"1\"><c r=\"B4\"><v>1</v></c><c r=\"0\"><v>2</v></c></row>"
                   "<row><c r=\"0\"><v>3</v></c></row>")
            << "B4=1 C4=2 A5=3";
        QTest::newRow("placed over a referenced cell")
            << QByteArray(
                   "<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"A1\"><v>2</v></c>"
                   "<c r=\"0\"><v>3</v></c></row>")
            << "A1=2 B1=3";
    }
    void xlsxCellsWithoutUsableReferences() {
        QFETCH(QByteArray, rows);
        QFETCH(QString, cells);
        QCOMPARE(cellsOf(open(xlsxWithRows(rows))), cells);
    }

    // Placing by position never runs past the sheet's edges.
    void xlsxPositionsStopAtTheSheetsEdges() {
        QByteArray wide = "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c r=\"0\"><v>2</v></c></row>";
        QVERIFY2(refusalOf(xlsxWithRows(wide)).contains("beyond the sheet's last column"),
                 qPrintable(refusalOf(xlsxWithRows(wide))));
        QByteArray tall =
            "<row r=\"1048576\"><c><v>1</v></c></row><row r=\"0\"><c><v>2</v></c></row>";
        QVERIFY2(refusalOf(xlsxWithRows(tall)).contains("a row lies beyond the sheet's end"),
                 qPrintable(refusalOf(xlsxWithRows(tall))));
        QByteArray last = "<row r=\"1048575\"><c><v>1</v></c></row><row><c><v>2</v></c></row>";
        QCOMPARE(cellsOf(open(xlsxWithRows(last))), QString("A1048575=1 A1048576=2"));
    }
};

QTEST_GUILESS_MAIN(TestLenientReading)
#include "tst_lenient_reading.moc"
