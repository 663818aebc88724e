// Files damaged in ways other readers shrug off, where the cells are all still there: each opens
// with the cells it holds, never with one it doesn't; where the data a cell needs is gone, the
// refusal stays.
#include <QTest>

#include "host/cfb/compound_file.h"
#include "host/core/host_error.h"
#include "host/crypto/office_encryptor.h"
#include "host/formats/zip_entries.h"
#include "host/open/workbook_file.h"
#include "host/xls/compound_builder.h"

using namespace cellgrain::host;
using cellgrain::test::buildCompound;
using cellgrain::test::CompoundLayout;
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

QByteArray le16(unsigned v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }
QByteArray le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
QByteArray f64(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }
QByteArray rec(unsigned type, const QByteArray& data) {
    return le16(type) + le16(unsigned(data.size())) + data;
}
QByteArray head(unsigned row, unsigned col) { return le16(row) + le16(col) + le16(0); }

// A bare workbook stream of BIFF8 (or BIFF5): globals holding `globals`, then one sheet.
QByteArray biffWorkbook(const QByteArray& globals, const QByteArray& sheet, bool biff8 = true) {
    auto bof = [&](unsigned dt) {
        return rec(0x0809,
                   le16(biff8 ? 0x0600 : 0x0500) + le16(dt) + QByteArray(biff8 ? 12 : 4, '\0'));
    };
    QByteArray out = bof(0x0005) + globals;
    const qsizetype position = out.size() + 4;
    out += rec(0x0085,
               le32(0) + '\0' + '\0' + '\1' + (biff8 ? QByteArray(1, '\0') : QByteArray()) + "S");
    out += rec(0x000A, {});
    out.replace(position, 4, le32(std::uint32_t(out.size())));
    return out + bof(0x0010) + sheet + rec(0x000A, {});
}

// A sheet of one number, B2 = 7.5.
const QByteArray kNumberCell = rec(0x0203, head(1, 1) + f64(7.5));

// LABELSST cells A1, B1, … for shared strings 0 to count - 1.
QByteArray sharedCells(unsigned count) {
    QByteArray out;
    for (unsigned k = 0; k < count; ++k) out += rec(0x00FD, head(0, k) + le32(k));
    return out;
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

    // CONTINUE records that hold no characters (nothing, only the width byte, or that byte and
    // half a character) are passed over, inside a string and between strings; so are a few
    // stray bytes where no string's head fits.
    void sharedStringsWithEmptyContinueRecords_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("cells");
        const QByteArray abc = le16(3) + '\0' + "abc";
        const auto sst = [](unsigned unique, const QByteArray& first) {
            return rec(0x00FC, le32(unique) + le32(unique) + first);
        };
        const auto cont = [](const QByteArray& data) { return rec(0x003C, data); };
        QTest::newRow("empty, between strings")
            << sst(2, abc) + cont({}) + cont(le16(2) + '\0' + "xy") << "A1=abc B1=xy";
        QTest::newRow("a width byte alone, between strings")
            << sst(2, abc) + cont("\1") + cont({}) + cont(le16(2) + '\0' + "xy") << "A1=abc B1=xy";
        QTest::newRow("a width byte and a stray byte, between strings")
            << sst(2, abc) + cont(QByteArray("\1\0", 2)) + cont(le16(2) + '\0' + "xy")
            << "A1=abc B1=xy";
        QTest::newRow("inside a string's characters")
            << sst(2, abc + le16(5) + '\1' + QByteArray("d\0e\0", 4)) + cont({}) + cont("\1") +
                   cont(QByteArray("\0fgh", 4)) + cont(le16(1) + '\0' + "i")
            << "A1=abc B1=defgh C1=i";
        QTest::newRow("half a character before the next record")
            << sst(1, le16(4) + '\1' + QByteArray("a\0b\0c", 5)) + cont(QByteArray("\1c\0d\0", 5))
            << "A1=abcd";
        QTest::newRow("a stray byte after the last string")
            << sst(2, abc) + cont(le16(2) + '\0' + "xy" + '\0') << "A1=abc B1=xy";
    }
    void sharedStringsWithEmptyContinueRecords() {
        QFETCH(QByteArray, table);
        QFETCH(QString, cells);
        QCOMPARE(cellsOf(open(biffWorkbook(table, sharedCells(unsigned(cells.count('=')))))),
                 cells);
    }

    // A text cell whose string's count runs past its record is read as far as the record goes,
    // in BIFF8, BIFF5 and Excel 2 to 4 alike; one without a single character of its string
    // stays refused, as does a table of strings that ends inside a string.
    void textCellsShortOfTheirCount() {
        QByteArray grid;
        QStringList expected;
        for (unsigned row = 0; row < 10; ++row) {
            for (unsigned col = 0; col < 10; ++col) {
                const QByteArray text =
                    QByteArray::number(row + 10) + 'x' + QByteArray::number(col + 18);
                grid += rec(0x0204, head(row, col) + le16(unsigned(text.size()) + 3) + '\0' + text);
                expected << QString("%1%2=%3").arg(QChar('A' + col)).arg(row + 1).arg(text);
            }
        }
        QCOMPARE(cellsOf(open(biffWorkbook({}, grid))), expected.join(' '));
        // Wide characters keep only the whole ones; a rich string's runs are not there either.
        const QByteArray wide = rec(0x0204, head(0, 0) + le16(9) + '\1' + QByteArray("a\0b\0c", 5));
        const QByteArray rich = rec(0x00D6, head(0, 1) + le16(9) + '\0' + "rich");
        QCOMPARE(cellsOf(open(biffWorkbook({}, wide + rich))), QString("A1=ab B1=rich"));
        const QByteArray biff5 = rec(0x0204, head(0, 0) + le16(9) + "five");
        QCOMPARE(cellsOf(open(biffWorkbook({}, biff5, false))), QString("A1=five"));
        const QByteArray early = rec(0x0009, le16(2) + le16(0x0010)) +
                                 rec(0x0004, QByteArray(7, '\0') + '\x09' + "ab") + rec(0x000A, {});
        QCOMPARE(cellsOf(open(early)), QString("A1=ab"));

        const QByteArray none = rec(0x0204, head(0, 0) + le16(3) + '\0');
        QCOMPARE(refusalOf(biffWorkbook({}, none)),
                 QString("damaged workbook: a text cell is cut short"));
        const QByteArray cutTable = rec(0x00FC, le32(1) + le32(1) + le16(10) + '\0' + "abc");
        QCOMPARE(refusalOf(biffWorkbook(cutTable, sharedCells(1))),
                 QString("damaged workbook: the shared string table is cut short"));
    }

    // A FAT sector the header lists beyond the end of the file maps nothing the workbook needs:
    // the file opens.
    void compoundFatSectorBeyondTheFile() {
        CompoundLayout file = buildCompound({{"Workbook", biffWorkbook({}, kNumberCell)}});
        const std::uint32_t fatCount = std::uint32_t(file.fatSectors.size());
        file.putU32(44, fatCount + 1);
        file.putU32(76 + 4 * fatCount, 0x00100000);
        QCOMPARE(cellsOf(open(file.bytes)), QString("B2=7.5"));
    }

    // A directory chain that comes back to a sector it holds ends there: the entries before
    // the loop are read.
    void compoundDirectoryChainLoops() {
        std::vector<std::pair<QString, QByteArray>> streams{
            {"Workbook", biffWorkbook({}, kNumberCell)}};
        for (const char* name : {"a", "b", "c", "d", "e"}) streams.push_back({name, "x"});
        for (const int back : {0, 1}) {
            CompoundLayout file = buildCompound(streams);
            file.setFat(file.directoryStart + std::uint32_t(back), file.directoryStart);
            const cfb::CompoundFile compound(span(file.bytes));
            QCOMPARE(compound.hasStream(u"e"), back == 1);
            QCOMPARE(cellsOf(open(file.bytes)), QString("B2=7.5"));
        }
    }

    // A stream whose chain ends before the size its entry gives is read as far as the chain
    // goes; its reader refuses it only when what it needs is past the end.
    void compoundStreamShorterThanItsEntry() {
        QByteArray stream = biffWorkbook({}, kNumberCell);
        stream.resize(9 * 512, '\0');  // stray zeros after the last record end the stream
        // The size stays within the file: a size beyond it is refused before any chain is read.
        CompoundLayout file = buildCompound({{"Workbook", stream}, {"pad", QByteArray(4096, 'p')}});
        file.putU32(file.sectorOffset(file.directoryStart) + 128 + 120, 7848);
        QCOMPARE(cellsOf(open(file.bytes)), QString("B2=7.5"));
        const QByteArray cut = biffWorkbook({}, kNumberCell + QByteArray(5000, '\0'));
        CompoundLayout lost = buildCompound({{"Workbook", cut}});
        lost.setFat(lost.streamStarts[0] + 1, 0xFFFFFFFE);
        QCOMPARE(refusalOf(lost.bytes),
                 QString("damaged workbook: the sheet \"S\" is cut short before its EOF record"));
    }

    // An encrypted package whose length field fits the chain, under a directory size beyond
    // it, opens with its password, whether its sectors are viewed in place or copied, and an
    // agile package's integrity check covers the package the chain holds; one whose length runs
    // past the chain is refused.
    void encryptedPackageShorterThanItsEntry_data() {
        QTest::addColumn<bool>("agile");
        QTest::newRow("standard") << false;
        QTest::newRow("agile") << true;
    }
    void encryptedPackageShorterThanItsEntry() {
        QFETCH(bool, agile);
        const QByteArray plain = xlsxWithRows("<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>", 5200);
        const auto streams = agile ? cellgrain::test::agileEncrypted(plain, "pw", 10)
                                   : cellgrain::test::standardEncrypted(plain, "pw");
        CompoundLayout file = buildCompound(
            {{"EncryptionInfo", streams.info}, {"EncryptedPackage", streams.package}});
        const std::uint32_t chain = std::uint32_t((streams.package.size() + 511) / 512) * 512;
        QVERIFY(chain > streams.package.size());
        file.putU32(file.sectorOffset(file.directoryStart) + 2 * 128 + 120, chain + 1744);
        const cfb::CompoundFile compound(span(file.bytes));
        const auto view = compound.viewStream(u"EncryptedPackage");
        QVERIFY(view.has_value());
        QCOMPARE(view->size(), std::size_t(chain));
        QCOMPARE(compound.readStream(u"EncryptedPackage").size(), std::size_t(chain));
        QCOMPARE(cellsOf(open(file.bytes, {"pw"})), QString("A1=3"));

        file.setFat(file.streamStarts[1] + 3, 0xFFFFFFFE);
        QVERIFY2(
            refusalOf(file.bytes, {"pw"}).startsWith("damaged workbook: the encrypted package"),
            qPrintable(refusalOf(file.bytes, {"pw"})));
    }

    // A lone worksheet whose first BOF is Excel 5's or later, over records of Excel 2: read as
    // the Excel 2 sheet its records are. Under a later BOF, records of a later version are no
    // file of either kind.
    void earlySheetUnderALaterBof() {
        const QByteArray bof = rec(0x0809, le16(0x0500) + le16(0x0010) + QByteArray(4, '\0'));
        const auto head2 = [](unsigned row, unsigned format) {
            return le16(row) + le16(0) + '\0' + char(format) + '\0';
        };
        const QByteArray records = rec(0x001E,
                                       "\x04"
                                       "00.0") +
                                   rec(0x0004, head2(0, 0) + '\x05' + "BIFF2") +
                                   rec(0x0003, head2(1, 0) + f64(1234.5678)) +
                                   rec(0x0002, head2(2, 0) + le16(1234)) + rec(0x000A, {});
        const WorkbookData book = open(bof + records);
        QCOMPARE(cellsOf(book), QString("A1=BIFF2 A2=1234.5678 A3=1234"));
        QCOMPARE(book.formatCodes.at(book.sheets[0].cells[2].style), QString("00.0"));
        QVERIFY(book.sheetNamedAfterFile);

        const QByteArray later = rec(0x0203, head(0, 0) + f64(1)) + rec(0x000A, {});
        QVERIFY2(refusalOf(bof + later).startsWith("not a workbook"),
                 qPrintable(refusalOf(bof + later)));
    }

    // Agile encryption with each block cipher Office names, and each hash.
    void agileCiphersAndHashes_data() {
        QTest::addColumn<int>("scheme");
        const char* names[] = {"DES, SHA-1",           "3DES, MD5",           "3DES_112, SHA-384",
                               "RC2 40 bits, SHA-512", "RC2 128 bits, SHA-1", "AES-128, SHA-384"};
        for (int k = 0; k < int(std::size(names)); ++k) QTest::newRow(names[k]) << k;
    }
    void agileCiphersAndHashes() {
        QFETCH(int, scheme);
        using cellgrain::test::AgileScheme;
        const AgileScheme schemes[] = {{"DES", "DES-CBC", 64, 8, "SHA1", "SHA1"},
                                       {"3DES", "DES-EDE3-CBC", 192, 8, "MD5", "MD5"},
                                       {"3DES_112", "DES-EDE-CBC", 128, 8, "SHA384", "SHA384"},
                                       {"RC2", "RC2-CBC", 40, 8, "SHA512", "SHA512"},
                                       {"RC2", "RC2-CBC", 128, 8, "SHA-1", "SHA1"},
                                       {"AES", "AES-128-CBC", 128, 16, "SHA384", "SHA384"}};
        const QByteArray plain = xlsxWithRows("<row r=\"2\"><c r=\"C2\"><v>5</v></c></row>", 9000);
        const auto streams = cellgrain::test::agileEncrypted(plain, "pw", 10, schemes[scheme]);
        const QByteArray file =
            buildCompound({{"EncryptionInfo", streams.info}, {"EncryptedPackage", streams.package}})
                .bytes;
        QCOMPARE(cellsOf(open(file, {"wrong", "pw"})), QString("C2=5"));
        QCOMPARE(refusalOf(file, {"wrong"}), QString("encrypted workbook: wrong password"));
    }
};

QTEST_GUILESS_MAIN(TestLenientReading)
#include "tst_lenient_reading.moc"
