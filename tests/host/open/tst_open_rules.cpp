// What opening a file repairs and what it refuses: a sheet without its content and a damaged
// number format stay local to themselves; a file of a kind the host does not read is refused
// with what it is.
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <span>

#include "host/core/file_name.h"
#include "host/core/host_error.h"
#include "host/formats/zip_entries.h"
#include "host/open/workbook_file.h"
#include "host/xls/compound_builder.h"

using namespace cellgrain::host;
using cellgrain::test::zipEntries;

namespace {

WorkbookData open(const QByteArray& bytes) {
    return readWorkbook({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())});
}

const QByteArray kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Relationships with ids rId1, rId2, … of the given types and targets.
QByteArray rels(const QList<std::pair<QByteArray, QByteArray>>& typeAndTarget) {
    QByteArray xml =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 0; i < typeAndTarget.size(); ++i) {
        xml += "<Relationship Id=\"rId" + QByteArray::number(i + 1) + "\" Type=\"" + kRelNs + "/" +
               typeAndTarget[i].first + "\" Target=\"" + typeAndTarget[i].second + "\"/>";
    }
    return xml + "</Relationships>";
}

QByteArray xlsx(const QByteArray& sheets, const QByteArray& workbookRels,
                std::vector<cellgrain::test::ZipEntry> parts, const QByteArray& root = "workbook") {
    parts.push_back({"_rels/.rels", rels({{"officeDocument", "xl/workbook.xml"}})});
    parts.push_back({"xl/_rels/workbook.xml.rels", workbookRels});
    parts.push_back({"xl/workbook.xml", "<" + root + " xmlns:r=\"" + kRelNs + "\"><sheets>" +
                                            sheets + "</sheets></" + root + ">"});
    return zipEntries(parts);
}

QByteArray sheetXml(const QByteArray& cells) {
    return "<worksheet><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>";
}

// MS-XLSB records: a 1- or 2-byte type and a 1-byte size suffice here.
QByteArray brt(unsigned type, const QByteArray& body = {}) {
    QByteArray out(1, char((type & 0x7F) | (type >= 0x80 ? 0x80 : 0)));
    if (type >= 0x80) out += char(type >> 7);
    return out + char(body.size()) + body;
}
QByteArray u16(unsigned v) { return QByteArray(1, char(v)) + char(v >> 8); }
QByteArray u32(std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
QByteArray wide(const QString& s) {
    return u32(std::uint32_t(s.size())) +
           QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}
QByteArray f64(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }

struct Shape {
    QString name;
    SheetKind kind;
    std::size_t cells;
};
QList<Shape> shapeOf(const WorkbookData& d) {
    QList<Shape> out;
    for (const SheetData& s : d.sheets) out.push_back({s.name, s.kind, s.cells.size()});
    return out;
}
bool operator==(const Shape& a, const Shape& b) {
    return a.name == b.name && a.kind == b.kind && a.cells == b.cells;
}
char* toString(const Shape& s) {
    return qstrdup(qPrintable(QString("%1/%2/%3").arg(s.name).arg(int(s.kind)).arg(s.cells)));
}

HostError refusalOf(const QByteArray& bytes) {
    try {
        open(bytes);
    } catch (const HostError& e) {
        return e;
    }
    qFatal("expected a refusal");
}

}  // namespace

class TestOpenRules : public QObject {
    Q_OBJECT
private slots:
    // A sheet entry whose relationship or part is missing keeps its place with no cells; its
    // relationship's type, when there is one, says its kind (a dialog or macro sheet is no
    // worksheet); the sheets around it read as usual.
    // A reading that keeps only some cells of each sheet keeps just those, as the whole reading
    // reads them, in every format of the corpus; a workbook refused whole is refused the same.
    void readingKeepsOnlyTheCellsWanted() {
        const std::vector<CellArea> areas = {{0, 0, 3, 2}, {10, 1, 40, 5}, {2, 0, 2, 30}};
        SheetWanted some;
        some.cells = CellsWanted::of(areas);
        const auto kept = [&areas](const CellRecord& c) {
            return std::any_of(areas.begin(), areas.end(),
                               [&c](const CellArea& a) { return a.holds(c.row, c.col); });
        };
        // A cell as the model reads it: place, style, and its value with its text, if any.
        const auto described = [](const WorkbookData& d, const SheetData& sheet, std::size_t i) {
            const CellRecord& c = sheet.cells[i];
            QString out = QString("%1,%2 s%3 t%4 ").arg(c.row).arg(c.col).arg(c.style).arg(c.type);
            if (c.type == CellRecord::String) {
                out += d.strings.at(c.string);
            } else if (c.type == CellRecord::Number) {
                out += QString::number(c.number, 'g', 17);
            } else {
                out += QString::number(c.type == CellRecord::Boolean ? c.boolean : c.error);
            }
            if (!sheet.shownTexts.empty() && sheet.shownTexts[i] != kNoShownText) {
                out += " shown " + d.strings.at(sheet.shownTexts[i]);
            }
            return out;
        };
        QDir dir(QStringLiteral(CELLGRAIN_CORPUS_DIR));
        int compared = 0;
        std::map<QString, int> dropped;   // by format: cells the reading that keeps some dropped
        std::map<QString, int> unpooled;  // and texts it did not pool
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
            if (file.suffix() == "md") continue;
            QString wholeRefusal, someRefusal;
            WorkbookData whole, part;
            try {
                whole = readWorkbookFile(file.filePath());
            } catch (const HostError& e) {
                wholeRefusal = e.message();
            }
            try {
                part = readWorkbookFile(file.filePath(), {}, some);
            } catch (const HostError& e) {
                someRefusal = e.message();
            }
            QCOMPARE(someRefusal, wholeRefusal);
            QCOMPARE(part.sheets.size(), whole.sheets.size());
            for (std::size_t k = 0; k < whole.sheets.size(); ++k) {
                QStringList expected, got;
                const SheetData& w = whole.sheets[k];
                for (std::size_t i = 0; i < w.cells.size(); ++i) {
                    if (kept(w.cells[i])) expected << described(whole, w, i);
                }
                const SheetData& p = part.sheets[k];
                for (std::size_t i = 0; i < p.cells.size(); ++i) got << described(part, p, i);
                QCOMPARE(got, expected);
                compared += int(expected.size());
                dropped[file.suffix()] += int(w.cells.size()) - int(expected.size());
            }
            // The texts of cells dropped (inline, or a record's own) join no pool.
            QVERIFY(part.strings.size() <= whole.strings.size());
            unpooled[file.suffix()] += int(whole.strings.size() - part.strings.size());
        }
        QVERIFY(compared > 1000);
        for (const char* format : {"xlsx", "xlsb", "xls", "ods"}) QVERIFY(dropped[format] > 0);
        for (const char* format : {"xlsx", "xls"}) QVERIFY(unpooled[format] > 0);

        // Cells dropped are read all the same: a damaged one still refuses the workbook.
        const QByteArray rel = rels({{"worksheet", "worksheets/sheet1.xml"}});
        const QByteArray sheets = "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>";
        const QByteArray damaged =
            xlsx(sheets, rel,
                 {{"xl/worksheets/sheet1.xml",
                   sheetXml("<c r=\"A1\"><v>1</v></c><c r=\"Z1\"><v>x</v></c>")}});
        const auto bytes = [](const QByteArray& b) {
            return std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(b.constData()),
                static_cast<std::size_t>(b.size()));
        };
        QString refusal;
        try {
            readWorkbook(bytes(damaged), {}, some);
        } catch (const HostError& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, refusalOf(damaged).message());
        QVERIFY(!refusal.isEmpty());
    }

    void xlsxSheetWithoutContent() {
        const QByteArray sheets =
            "<sheet name=\"Data\" r:id=\"rId1\"/><sheet name=\"NoRel\" r:id=\"rId9\"/>"
            "<sheet name=\"Dialog\" r:id=\"rId2\"/><sheet name=\"Macro\" r:id=\"rId3\"/>"
            "<sheet name=\"Gone\" r:id=\"rId4\"/><sheet name=\"More\" r:id=\"rId5\"/>";
        const QByteArray workbookRels = rels({{"worksheet", "worksheets/sheet1.xml"},
                                              {"dialogsheet", "dialogsheets/sheet1.xml"},
                                              {"xlMacrosheet", "macrosheets/sheet1.xml"},
                                              {"worksheet", "worksheets/gone.xml"},
                                              {"worksheet", "worksheets/sheet2.xml"}});
        const QByteArray cell = "<c r=\"A1\"><v>1</v></c>";
        const WorkbookData d =
            open(xlsx(sheets, workbookRels,
                      {{"xl/worksheets/sheet1.xml", sheetXml(cell)},
                       {"xl/worksheets/sheet2.xml", sheetXml(cell + "<c r=\"B1\"><v>2</v></c>")}}));
        QCOMPARE(shapeOf(d), QList<Shape>({{"Data", SheetKind::Worksheet, 1},
                                           {"NoRel", SheetKind::Worksheet, 0},
                                           {"Dialog", SheetKind::Dialog, 0},
                                           {"Macro", SheetKind::Macro, 0},
                                           {"Gone", SheetKind::Worksheet, 0},
                                           {"More", SheetKind::Worksheet, 2}}));
    }

    // The same in a binary workbook; and a number format cut short shows its cells as General.
    void xlsbSheetWithoutContentAndDamagedFormat() {
        const QByteArray xf = QByteArray(12, '\0');
        const QByteArray styles = brt(44, u16(164) + wide("0.0")) +
                                  brt(44, u16(165) + u32(50) + "ab") + brt(617) +
                                  brt(47, u16(0) + u16(0) + xf) + brt(47, u16(0) + u16(164) + xf) +
                                  brt(47, u16(0) + u16(165) + xf) + brt(618);
        auto cell = [](unsigned col, unsigned xfIndex) {
            return brt(5, u32(col) + u32(xfIndex) + f64(1));
        };
        const QByteArray sheet = brt(129) + brt(145) + brt(0, u32(0) + QByteArray(21, '\0')) +
                                 cell(0, 1) + cell(1, 2) + brt(146) + brt(130);
        const QByteArray bundles = brt(156, u32(0) + u32(0) + wide("rId1") + wide("Data")) +
                                   brt(156, u32(0) + u32(0) + wide("rId7") + wide("NoRel")) +
                                   brt(156, u32(0) + u32(0) + wide("rId2") + wide("Gone"));
        const WorkbookData d = open(
            zipEntries({{"xl/workbook.bin", bundles},
                        {"xl/_rels/workbook.bin.rels", rels({{"worksheet", "worksheets/sheet1.bin"},
                                                             {"worksheet", "worksheets/sheet2.bin"},
                                                             {"styles", "styles.bin"}})},
                        {"xl/worksheets/sheet1.bin", sheet},
                        {"xl/styles.bin", styles}}));
        QCOMPARE(shapeOf(d), QList<Shape>({{"Data", SheetKind::Worksheet, 2},
                                           {"NoRel", SheetKind::Worksheet, 0},
                                           {"Gone", SheetKind::Worksheet, 0}}));
        const auto& cells = d.sheets[0].cells;
        QCOMPARE(d.formatCodes.at(cells[0].style), QString("0.0"));
        QCOMPARE(d.formatCodes.at(cells[1].style), QString("General"));
    }

    // Files of kinds the host does not read are refused with what they are: another program's
    // spreadsheet as an unsupported format, anything else as not a workbook.
    void refusalsNameTheFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<HostError::Kind>("kind");
        QTest::addColumn<QString>("detail");
        const auto unsupported = HostError::Kind::Unsupported;
        const auto notAWorkbook = HostError::Kind::NotAWorkbook;
        auto row = [](const char* name, const QByteArray& bytes, HostError::Kind kind,
                      const char* detail) {
            QTest::newRow(name) << bytes << kind << QString(detail);
        };
        row("Lotus WK1", QByteArray::fromHex("0000020006040600080000000000"), unsupported,
            "it is a Lotus 1-2-3 spreadsheet");
        row("Lotus WK3", QByteArray::fromHex("00001a0000100400") + QByteArray(26, '\0'),
            unsupported, "it is a Lotus 1-2-3 spreadsheet");
        row("Quattro Pro WQ1", QByteArray::fromHex("0000020020510000"), unsupported,
            "it is a Quattro Pro spreadsheet");
        row("Quattro Pro for Windows",
            cellgrain::test::buildCompound({{"NativeContent_MAIN", "x"}}).bytes, unsupported,
            "it is a Quattro Pro spreadsheet");
        row("SYLK", "ID;PWXL;N;E\r\nC;Y1;X1;K1\r\nE\r\n", unsupported,
            "it is a SYLK (symbolic link) file");
        row("DIF", "TABLE\r\n0,1\r\n\"\"\r\n", unsupported,
            "it is a DIF (data interchange format) file");
        row("XML Spreadsheet 2003",
            "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook "
            "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">",
            unsupported, "it is an XML Spreadsheet 2003 file");
        row("web page", "\xEF\xBB\xBF  <!DOCTYPE HTML>\n<html><table><tr><td>1</td></tr></table>",
            unsupported, "it is a web page (HTML)");
        row("Apple Numbers", zipEntries({{"Index/Document.iwa", "x"}}), unsupported,
            "it is an Apple Numbers document");
        row("pre-release Open XML",
            xlsx("<sheet name=\"S\" r:id=\"rId1\"/>",
                 rels({{"worksheet", "worksheets/sheet1.xml"}, {"sharedStrings", "sst.xml"}}),
                 {{"xl/worksheets/sheet1.xml", sheetXml("<c r=\"A1\" t=\"s\"><v>0</v></c>")},
                  {"xl/sst.xml", "<sst><sstItem><t>a</t></sstItem></sst>"}}),
            unsupported,
            "it is a pre-release Office Open XML workbook, written by a test version of Excel "
            "2007");
        row("Word document", xlsx({}, rels({}), {}, "document"), notAWorkbook,
            "it is a Word document");
        row("PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", notAWorkbook, "it is a PDF document");
        row("Rich Text", "{\\rtf1\\ansi hello}", notAWorkbook, "it is a Rich Text document");
        row("text", "Attachment not found!", notAWorkbook, "it is a text file");
        row("UTF-16 text",
            QByteArray("\xFF\xFE"
                       "a\0,\0b\0",
                       8),
            notAWorkbook, "it is a text file (UTF-16)");
        row("binary", QByteArray::fromHex("7f454c460201010000"), notAWorkbook,
            "its content is neither an Excel, an Office Open XML nor an OpenDocument workbook");
    }
    void refusalsNameTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(HostError::Kind, kind);
        QFETCH(QString, detail);
        const HostError error = refusalOf(bytes);
        QCOMPARE(error.kind(), kind);
        QCOMPARE(error.detail(), detail);
    }

    // The whole message: an unsupported format says what to do, and not which part of the file
    // gave it away.
    void unsupportedFormatMessage() {
        HostError error(HostError::Kind::Unsupported, "it is a Lotus 1-2-3 spreadsheet");
        error.inPart("xl/sharedStrings.xml").inFile("/data/old.wk1");
        QCOMPARE(error.message(), QString("Can't open \"/data/old.wk1\": unsupported format: it is "
                                          "a Lotus 1-2-3 spreadsheet; save it as an Excel "
                                          "workbook and try again"));
    }

    // Some writers of Excel 5 and later workbooks write the workbook stream without a compound
    // file around it; it reads as the stream would inside one.
    void bareWorkbookStream() {
        auto rec = [](unsigned type, const QByteArray& data) {
            return u16(type) + u16(unsigned(data.size())) + data;
        };
        const QByteArray bof = u16(0x0600) + u16(0x0005) + QByteArray(12, '\0');
        QByteArray stream = rec(0x0809, bof);
        const qsizetype boundSheet = stream.size();
        stream += rec(0x0085, u32(0) + QByteArray("\0\0\x01\0S", 5)) + rec(0x000A, {});
        stream.replace(boundSheet + 4, 4, u32(std::uint32_t(stream.size())));
        stream += rec(0x0809, u16(0x0600) + u16(0x0010) + QByteArray(12, '\0')) +
                  rec(0x0203, u16(0) + u16(0) + u16(0) + f64(4.5)) + rec(0x000A, {});
        const WorkbookData d = open(stream);
        QCOMPARE(shapeOf(d), QList<Shape>({{"S", SheetKind::Worksheet, 1}}));
        QCOMPARE(d.sheets[0].cells[0].number, 4.5);
    }

    // File names are bytes: every byte string comes back unchanged from its text, valid UTF-8
    // reads as itself, and only the bytes that aren't UTF-8 show as the replacement character.
    void fileNamesKeepTheirBytes() {
        const QList<QByteArray> names = {
            "plain.xlsx",
            "caf\xC3\xA9 \xF0\x9F\x93\x8A.xlsx",
            "bad\xFF.xlsx",
            "\xC3",                 // cut short
            "\xC0\xAF",             // overlong "/"
            "\xED\xA0\x80",         // an encoded surrogate
            "\xF4\x90\x80\x80",     // past U+10FFFF
            "\xF0\x90\x82\x80\xFE"  // a valid pair whose low half is in the kept range, then a byte
        };
        for (const QByteArray& bytes : names) {
            QCOMPARE(fileNameToBytes(fileNameFromBytes(bytes)), bytes);
        }
        QCOMPARE(fileNameFromBytes("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
        QCOMPARE(shownText(fileNameFromBytes("a\xFF\xC3")), QString::fromUtf8("a\uFFFD\uFFFD"));
        QCOMPARE(shownText(fileNameFromBytes("\xF0\x90\x82\x80")),
                 QString::fromUtf8("\xF0\x90\x82\x80"));
    }

    // A workbook whose name isn't UTF-8 opens from its text; a pipe is refused without waiting for
    // a writer; a refusal shows the name with the replacement character.
    void opensByBytesAndRefusesPipes() {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        QFile file(dir.path() + "/x");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("7f454c460201010000"));
        file.close();
        const QByteArray badName = folder + "/bad\xFF.xls";
        QCOMPARE(::rename(QFile::encodeName(file.fileName()).constData(), badName.constData()), 0);
        try {
            readWorkbookFile(fileNameFromBytes(badName));
            QFAIL("not refused");
        } catch (const HostError& error) {
            QCOMPARE(error.kind(), HostError::Kind::NotAWorkbook);
            QVERIFY(error.message().startsWith("Can't open \"" + dir.path() + "/bad\uFFFD.xls\""));
        }
        const QByteArray pipe = folder + "/pipe.xlsx";
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        try {
            readWorkbookFile(fileNameFromBytes(pipe));
            QFAIL("not refused");
        } catch (const HostError& error) {
            QCOMPARE(error.detail(), QString("not a regular file (a pipe, socket or device)"));
        }
    }
};

QTEST_GUILESS_MAIN(TestOpenRules)
#include "tst_open_rules.moc"
