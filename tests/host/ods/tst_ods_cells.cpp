// Cells of ods files as the classic host shows them: boolean results LibreOffice stores as
// numbers, LibreOffice's own error codes, and cells whose stored text is passed over; and a
// content part read by expat (outside the plain form) reads as the plain reader reads it.
#include <QTest>
#include <charconv>
#include <cstring>

#include "host/core/host_error.h"
#include "host/core/part_buffer.h"
#include "host/model/host.h"
#include "host/ods/ods_reader.h"
#include "host/open/workbook_file.h"
#include "host/zip/zip_archive.h"
#include "support/ods_fixture.h"

using namespace cellgrain::host;
using cellgrain::testing::odsCell;
using cellgrain::testing::OdsFixture;
using cellgrain::testing::odsRow;

namespace {

WorkbookData read(const QByteArray& bytes) {
    return readWorkbook(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
}

const char* typeName(Value::Type type) {
    switch (type) {
        case Value::Type::Empty:
            return "empty";
        case Value::Type::Text:
            return "text";
        case Value::Type::Number:
            return "number";
        case Value::Type::Date:
            return "date";
        case Value::Type::Boolean:
            return "boolean";
        case Value::Type::Error:
            return "error";
    }
    return "?";
}

// "type text" of every stored cell of the first sheet.
QStringList cells(const OdsFixture& ods) {
    const Workbook book(QStringLiteral("t.ods"), read(ods.bytes()));
    QStringList out;
    for (const StoredCell& cell : book.worksheet(1).storedCells()) {
        out << QString("%1 %2").arg(typeName(cell.value().type()), cell.text());
    }
    return out;
}

// Styles for the cells below: "general" names LibreOffice's N0, a number style of no decimal
// places, which shows as General; "fixed" two decimals; "yes-no" a boolean style.
const QByteArray kStyles =
    R"(<number:number-style style:name="N0"><number:number number:min-integer-digits="1"/></number:number-style>)"
    R"(<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:number-style>)"
    R"(<number:boolean-style style:name="N99"><number:boolean/></number:boolean-style>)"
    R"(<style:style style:name="general" style:family="table-cell" style:data-style-name="N0"/>)"
    R"(<style:style style:name="fixed" style:family="table-cell" style:data-style-name="N2"/>)"
    R"(<style:style style:name="yes-no" style:family="table-cell" style:data-style-name="N99"/>)";

// One cell as LibreOffice writes a formula's result.
QByteArray formulaCell(const QByteArray& attributes, const QByteArray& shown) {
    return R"(<table:table-cell table:formula="of:=[.A1]=1" )" + attributes + "><text:p>" + shown +
           "</text:p></table:table-cell>";
}

QByteArray errorCell(const QByteArray& shown) {
    return formulaCell(
        R"(office:value-type="string" office:string-value="" calcext:value-type="error")", shown);
}

}  // namespace

class OdsCells : public QObject {
    Q_OBJECT
private slots:
    // LibreOffice saves the result of a boolean formula in a cell formatted as a number (from an
    // xlsx file, say) as the number 0 or 1 it shows as FALSE or TRUE.
    void booleanResults_data() {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("expected");
        const auto add = [](const char* name, const QByteArray& cell, const char* expected) {
            QTest::newRow(name) << cell << QString(expected);
        };
        const QByteArray one = R"(office:value-type="float" office:value="1")";
        const QByteArray zero = R"(office:value-type="float" office:value="0")";
        add("1 shown TRUE", formulaCell(one + R"( calcext:value-type="float")", "TRUE"),
            "boolean TRUE");
        add("0 shown FALSE", formulaCell(zero + R"( calcext:value-type="float")", "FALSE"),
            "boolean FALSE");
        add("under a style of General", formulaCell(one + R"( table:style-name="general")", "TRUE"),
            "boolean TRUE");
        add("typed boolean, shown in another language",
            formulaCell(zero + R"( calcext:value-type="boolean")", "FALSCH"), "boolean FALSE");
        add("boolean value type",
            formulaCell(R"(office:value-type="boolean" office:boolean-value="true")", "TRUE"),
            "boolean TRUE");
        // Plain numbers stay numbers.
        add("plain 1", formulaCell(one, "1"), "number 1");
        add("plain 0 without a formula",
            R"(<table:table-cell office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell>)",
            "number 0");
        add("1 shown FALSE", formulaCell(one, "FALSE"), "number 1");
        add("2 shown TRUE", formulaCell(R"(office:value-type="float" office:value="2")", "TRUE"),
            "number 2");
        add("0.5 typed boolean",
            formulaCell(
                R"(office:value-type="float" office:value="0.5" calcext:value-type="boolean")",
                "TRUE"),
            "number 0.5");
        add("in another language, untyped", formulaCell(one, "WAHR"), "number 1");
        add("under a number style", formulaCell(one + R"( table:style-name="fixed")", "TRUE"),
            "number 1.00");
        add("under a boolean style", formulaCell(one + R"( table:style-name="yes-no")", "TRUE"),
            "number TRUE");
        // A percentage without a number style shows the text stored, as ever, and stays a number.
        add("a percentage shown TRUE",
            formulaCell(R"(office:value-type="percentage" office:value="1")", "TRUE"),
            "number TRUE");
    }
    void booleanResults() {
        QFETCH(QByteArray, cell);
        QFETCH(QString, expected);
        OdsFixture ods;
        ods.automaticStyles(kStyles).table("S", odsRow(cell));
        QCOMPARE(cells(ods), QStringList{expected});
    }

    // LibreOffice's own error codes show as the error value LibreOffice gives them when it saves
    // the workbook as xlsx; the error values both know are read as they are.
    void libreOfficeErrors_data() {
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<QString>("expected");
        const auto add = [](const char* shown, const char* expected) {
            QTest::newRow(shown) << QByteArray(shown) << QString(expected);
        };
        // Made by LibreOffice and saved by it as xlsx: SQRT(-1), a cell referring to itself,
        // SUM(1;), [.A1:.B1] [.C3:.D3], IRR({-1;-1;-1}), "=1+".
        add("Err:502", "error #VALUE!");
        add("Err:522", "error #VALUE!");
        add("Err:511", "error #VALUE!");
        add("Err:509", "error #VALUE!");
        add("Err:523", "error #N/A");
        add("Err:520", "error #N/A");
        // Codes LibreOffice's xlsx export gives an error value of their own.
        add("Err:503", "error #NUM!");
        add("Err:504", "error #VALUE!");
        add("Err:508", "error #VALUE!");
        add("Err:510", "error #VALUE!");
        add("Err:519", "error #VALUE!");
        add("Err:521", "error #NULL!");
        add("Err:524", "error #REF!");
        add("Err:525", "error #NAME?");
        add("Err:530", "error #NAME?");
        add("Err:531", "error #NAME?");
        add("Err:532", "error #DIV/0!");
        add("Err:999", "error #N/A");
        add("#DIV/0!", "error #DIV/0!");
        // Texts that are no code stay the cell's text.
        add("Err:50", "text Err:50");
        add("Err:5021", "text Err:5021");
        add("Err:5x2", "text Err:5x2");
        add("#WERT!", "text #WERT!");
    }
    void libreOfficeErrors() {
        QFETCH(QByteArray, shown);
        QFETCH(QString, expected);
        OdsFixture ods;
        ods.table("S", odsRow(errorCell(shown)));
        QCOMPARE(cells(ods), QStringList{expected});
    }

    // The text a cell shows through its value is passed over, not gathered: a number's text past
    // a cell's cap doesn't keep the workbook from being read, while a text cell's is refused and
    // spaces count towards their cap in any cell.
    void textOfValuesPassedOver() {
        const QByteArray longText(5 << 20, 'n');
        OdsFixture number;
        number.table("S", odsRow(R"(<table:table-cell office:value-type="float" office:value="7">)"
                                 "<text:p>" +
                                 longText + "</text:p></table:table-cell>"));
        QCOMPARE(cells(number), QStringList{"number 7"});

        const auto refusal = [](const OdsFixture& ods) {
            try {
                read(ods.bytes());
            } catch (const HostError& error) {
                return error.detail();
            }
            return QString("read");
        };
        OdsFixture text;
        text.table("S", odsRow(R"(<table:table-cell office:value-type="string"><text:p>)" +
                               longText + "</text:p></table:table-cell>"));
        QCOMPARE(refusal(text), QString("a cell's text is longer than 4 MB"));
        OdsFixture spaces;
        spaces.table(
            "S",
            odsRow(
                R"(<table:table-cell office:value-type="float" office:value="7"><text:p><text:s text:c="99999999999"/></text:p></table:table-cell>)"));
        QCOMPARE(refusal(spaces), QString("the spreadsheet's texts expand to too many spaces"));
    }

    // Values are read as from_chars reads them, to the last bit and the sign of zero, whether
    // they are short decimals, taken by a division, or not.
    void valuesReadToTheLastBit() {
        const QByteArray values[] = {"0.1",
                                     "-0.0",
                                     "0.3",
                                     "33729.66",
                                     "123456789012345",
                                     "1234567890123456",
                                     "999999999999999.9",
                                     "0.000000000000001",
                                     "007",
                                     "-12.5",
                                     "5.",
                                     ".5",
                                     "1e5",
                                     "2.5E-3",
                                     "+4.25",
                                     " 8 ",
                                     "1.7976931348623157e308"};
        QByteArray row;
        for (const QByteArray& v : values) row += odsCell("float", v);
        OdsFixture ods;
        ods.table("S", odsRow(row));
        const WorkbookData data = read(ods.bytes());
        const std::vector<CellRecord>& cells = data.sheets.at(0).cells;
        QCOMPARE(cells.size(), std::size(values));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::string text = values[i].trimmed().toStdString();
            if (text[0] == '+') text.erase(0, 1);
            double expected = 0;
            std::from_chars(text.data(), text.data() + text.size(), expected);
            QVERIFY2(cells[i].type == CellRecord::Number, values[i].constData());
            QVERIFY2(std::memcmp(&cells[i].number, &expected, sizeof expected) == 0,
                     values[i].constData());
        }
    }

    // Cells of a row taking turns with more cell styles than the reader remembers by name: each
    // cell shows through its own style.
    void stylesTakingTurns() {
        QByteArray styles, row;
        for (int places = 0; places < 10; ++places) {
            const QByteArray n = QByteArray::number(places);
            styles += "<number:number-style style:name=\"N" + n +
                      "\"><number:number number:decimal-places=\"" + n +
                      "\" number:min-integer-digits=\"1\"/></number:number-style>"
                      "<style:style style:name=\"s" +
                      n + "\" style:family=\"table-cell\" style:data-style-name=\"N" + n + "\"/>";
        }
        QStringList expected;
        for (const int places : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9, 1, 1, 8, 2}) {
            row += odsCell("float", "1.2", "s" + QByteArray::number(places));
            expected << "number " + QString::number(1.2, 'f', places);
        }
        OdsFixture ods;
        ods.automaticStyles(styles).table("S", odsRow(row));
        QCOMPARE(cells(ods), expected);
    }

    // A content part is read as it inflates, never held whole: a large one leaves the thread no
    // buffer of its size. The thread's kept buffer is for parts held whole (a decrypted one).
    void contentIsNeverHeldWhole() {
        const auto text = [](const QByteArray& shown) {
            return "<table:table-cell office:value-type=\"string\"><text:p>" + shown +
                   "</text:p></table:table-cell>";
        };
        QByteArray rows;
        for (int r = 0; r < 4; ++r) {
            QByteArray row;
            for (int i = 0; i < 5000; ++i) row += text("large " + QByteArray::number(i));
            rows += odsRow(row);
        }
        OdsFixture first;
        first.table("S", rows);
        takePartBuffer(16).reset();
        const std::size_t before = keptPartBufferCapacity();
        QCOMPARE(cells(first).size(), 20000);
        QCOMPARE(keptPartBufferCapacity(), before);
        QVERIFY(before < std::size_t(first.content().size()));
    }

    // The buffer of a part held whole is kept for the next workbook the thread reads.
    void partBufferKeptForTheNextWorkbook() {
        takePartBuffer(1u << 20).reset();
        const std::size_t kept = keptPartBufferCapacity();
        QVERIFY(kept >= 1u << 20);
        // Taken when it is large enough, a new one with room to spare when the thread keeps
        // none; given back, the larger is kept, and one too large to keep is freed.
        PartBuffer taken = takePartBuffer(kept);
        QCOMPARE(keptPartBufferCapacity(), std::size_t(0));
        PartBuffer other = takePartBuffer(kept);
        QVERIFY(other.get() != taken.get());
        taken.reset();
        QCOMPARE(keptPartBufferCapacity(), kept);
        other.reset();
        const std::size_t larger = keptPartBufferCapacity();
        QVERIFY(larger > kept);
        takePartBuffer(16).reset();
        QCOMPARE(keptPartBufferCapacity(), larger);
        PartBuffer huge = takePartBuffer(kMaxKeptPartBuffer + 1);  // frees the kept one
        QCOMPARE(keptPartBufferCapacity(), std::size_t(0));
        huge.reset();
        QCOMPARE(keptPartBufferCapacity(), std::size_t(0));
        PartBuffer first100 = takePartBuffer(100);
        PartBuffer then50 = takePartBuffer(50);
        first100.reset();
        const std::size_t room = keptPartBufferCapacity();
        QVERIFY(room >= 100);
        then50.reset();
        QCOMPARE(keptPartBufferCapacity(), room);
    }

    // A content part outside the plain form (here for a comment at its end) is read again by
    // expat: the cells, the number styles of both parts and the figures come out as from the
    // plain reading, not twice over, and styles.xml is read once for both readings.
    void expatReadsAsThePlainReader() {
        const QByteArray rows =
            odsRow(
                R"(<table:table-cell office:value-type="float" office:value="1.5" table:style-name="fixed"><text:p>1.50</text:p></table:table-cell>)"
                R"(<table:table-cell office:value-type="string"><text:p>a  b</text:p></table:table-cell>)"
                R"(<table:table-cell office:value-type="percentage" office:value="0.5"><text:p>50 %</text:p></table:table-cell>)") +
            odsRow(formulaCell(R"(office:value-type="float" office:value="1")", "TRUE") +
                   errorCell("Err:502"));
        OdsFixture plain;
        plain.commonStyles(kStyles).table("S", rows);
        QByteArray content = plain.content();
        const QByteArray other = content + "<!-- written by hand -->";
        const auto readContent = [&plain](const QByteArray& part, OdsTextFigures& figures) {
            const QByteArray bytes = cellgrain::test::zipEntries(
                {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                 {"styles.xml", plain.styles()},
                 {"content.xml", part}});
            ZipArchive zip({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            std::size_t(bytes.size())});
            return readOds(zip, {}, &figures);
        };
        OdsTextFigures plainFigures, expatFigures;
        WorkbookData fromPlain = readContent(content, plainFigures);
        WorkbookData fromExpat = readContent(other, expatFigures);
        QCOMPARE(fromExpat.formatCodes, fromPlain.formatCodes);
        QCOMPARE(fromExpat.strings, fromPlain.strings);
        QCOMPARE(expatFigures.rendered, plainFigures.rendered);
        QCOMPARE(expatFigures.stored, plainFigures.stored);
        QCOMPARE(fromExpat.budget->used(), fromPlain.budget->used());
        const auto texts = [](WorkbookData data) {
            const Workbook book(QStringLiteral("t.ods"), std::move(data));
            QStringList out;
            for (const StoredCell& cell : book.worksheet(1).storedCells()) {
                out << QString("%1 %2").arg(typeName(cell.value().type()), cell.text());
            }
            return out;
        };
        const QStringList expected = {"number 1.50", "text a b", "number 50 %", "boolean TRUE",
                                      "error #VALUE!"};
        QCOMPARE(texts(std::move(fromPlain)), expected);
        QCOMPARE(texts(std::move(fromExpat)), expected);
    }
};

QTEST_GUILESS_MAIN(OdsCells)
#include "tst_ods_cells.moc"
