/*
 * Checks that the workbook reader gives the same cells whatever format a workbook was saved in.
 * dump flattens every stored cell into one line holding its address, value type, value text and
 * displayed text. Each test compares the dump of a reference xlsx against another file. The other
 * files are the corpus's xls, xlsb and ods copies, Excel 2.x to 4.0 files built in memory by
 * earlyDates, ods files written by odsDates, and a grid of number formats written to both xlsx and
 * ods. The corpus location comes from the CELLGRAIN_CORPUS_DIR macro.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "host/model/host.h"
#include "host/open/workbook_file.h"
#include "host/xls/early_biff_builder.h"
#include "support/fixtures.h"
#include "support/ods_fixture.h"

using namespace cellgrain::host;

namespace {

// Every cell of every worksheet as "sheet!A1 type value | text", in walk order.
QStringList dump(const QString& path) {
    // The whole file is read and parsed once; the walk then visits stored cells only, so blank
    // positions never produce a line.
    const Workbook book(path, readWorkbookFile(path));
    QStringList lines;
    // Worksheets are numbered from 1.
    for (int k = 1; k <= book.worksheetCount(); ++k) {
        const Worksheet sheet = book.worksheet(k);
        for (const StoredCell& cell : sheet.storedCells()) {
            const Value value = cell.value();
            // Cell rows are zero-based, hence the + 1 for the address. The type is printed as its
            // enum number, so a changed type shows even when the texts agree.
            lines << QString("%1!%2%3 %4 %5 | %6")
                         .arg(sheet.name(), columnName(cell.column()))
                         .arg(cell.row() + 1)
                         .arg(static_cast<int>(value.type()))
                         .arg(value.toText(), cell.text());
        }
    }
    return lines;
}

// The corpus's date.xlsx and date_1904.xlsx (dates in the 1900 or 1904 system, elapsed hours,
// plain numbers) written here as Excel 2.x, 3.0 and 4.0 files: a worksheet file, named as the
// sheet it holds, or an Excel 4.0 workbook.
QByteArray earlyDates(const QString& format, bool date1904) {
    using cellgrain::test::EarlyBiffSheet;
    // Any format other than biff2 or biff3 is written as version 4, which covers both biff4 and
    // biff4w.
    const int version = format == "biff2" ? 2 : format == "biff3" ? 3 : 4;
    // Serials in a 1904 file are stored 1462 lower, so both files hold the same calendar dates.
    const double offset = date1904 ? 1462 : 0;
    EarlyBiffSheet sheet(version);
    // The third argument of each number call indexes these formats in order: 0 is General, 1 the
    // date and 2 the elapsed hours.
    for (const char* code : {"General", "yyyy\\-mm\\-dd", "[hh]:mm:ss"}) sheet.format(code);
    // Versions 3 and 4 get three XF entries, one for each format; version 2 is written without
    // them.
    if (version > 2) sheet.xf(0).xf(1).xf(2);
    // The record's value is 1 or 0, following the same date1904 flag as the offset. Each row has a
    // date or a duration in column A and a plain number in column B; 10.632060185185185 days works
    // out to 255:10:10, the duration odsDates writes as PT255H10M10S.
    sheet.record(0x0022, EarlyBiffSheet::u16(date1904 ? 1 : 0))
        .number(0, 0, 1, 44197 - offset)
        .number(0, 1, 0, 15)
        .number(1, 0, 1, 44198 - offset)
        .number(1, 1, 0, 16)
        .number(2, 0, 2, 10.632060185185185)
        .number(2, 1, 0, 17);
    // The worksheet-file formats return the bare sheet; biff4w wraps it as the only sheet, named
    // Sheet1, of an Excel 4.0 workbook.
    if (format != "biff4w") return sheet.bytes();
    return cellgrain::test::earlyBiffWorkbook({}, {"Sheet1"}, {sheet.bytes()});
}

// The same two workbooks as a spreadsheet program writes them as ods: the date column takes its
// date style from the column's default cell style, the elapsed time has a cell style of its own,
// the numbers show through the common default style, and the stored texts are the writer's own.
QByteArray odsDates(bool date1904) {
    using cellgrain::testing::odsCell;
    using cellgrain::testing::odsRow;
    // The first column's default cell style ce1 carries the date style N49, so the date cells need
    // no style of their own; ce2 carries the hours style N50 for the elapsed time.
    cellgrain::testing::OdsFixture ods;
    ods.commonStyles(
           R"(<number:number-style style:name="N0"><number:number number:min-integer-digits="1"/></number:number-style>)"
           R"(<style:style style:name="Default" style:family="table-cell" style:data-style-name="N0"/>)")
        .automaticStyles(
            R"(<number:date-style style:name="N49"><number:year number:style="long"/><number:text>-</number:text>)"
            R"(<number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>)"
            R"(<number:time-style style:name="N50" number:truncate-on-overflow="false"><number:hours number:style="long"/>)"
            R"(<number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text>)"
            R"(<number:seconds number:style="long"/></number:time-style>)"
            R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N49"/>)"
            R"(<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N50"/>)")
        .table("Sheet1", R"(<table:table-column table:default-cell-style-name="ce1"/>)"
                         R"(<table:table-column table:default-cell-style-name="Default"/>)" +
                             odsRow(odsCell("date", "2021-01-01", {}, "01/01/21") +
                                    odsCell("float", "15", {}, "15.0")) +
                             odsRow(odsCell("date", "2021-01-02", {}, "01/02/21") +
                                    odsCell("float", "16", {}, "16.0")) +
                             odsRow(odsCell("time", "PT255H10M10S", "ce2", "255:10:10 ") +
                                    odsCell("float", "17", "Default", "17.0")));
    // The date-values stay as written and only the null date moves, which is what the comparison
    // with date_1904.xlsx checks.
    if (date1904) ods.nullDate1904();
    return ods.bytes();
}

// Number formats as xlsx writes them and the number styles a spreadsheet program writes for them
// in ods, with the value type it gives their cells.
struct StyleCase {
    // The number format code given to the xlsx cells.
    const char* code;
    // The ods value type written on the cells.
    const char* type;
    QByteArray style;  // named N1, with N1P0 for the positive section
};

// In the second case, N1 maps values at or above zero to its positive section N1P0 and shows the
// rest in red parentheses.
const StyleCase kStyleCases[] = {
    {"#,##0.00", "float",
     R"(<number:number-style style:name="N1"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>)"},
    {"#,##0_);[Red](#,##0)", "float",
     R"(<number:number-style style:name="N1P0" style:volatile="true"><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text></number:number-style>)"
     "<number:number-style style:name=\"N1\"><style:text-properties fo:color=\"#ff0000\"/>"
     R"(<number:text>(</number:text><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/><number:text>)</number:text>)"
     R"(<style:map style:condition="value()&gt;=0" style:apply-style-name="N1P0"/></number:number-style>)"},
    {"0.00E+00", "float",
     R"(<number:number-style style:name="N1"><number:scientific-number number:decimal-places="2" number:min-integer-digits="1" number:min-exponent-digits="2"/></number:number-style>)"},
    {"# ?/?", "float",
     R"(<number:number-style style:name="N1"><number:fraction number:min-integer-digits="0" number:min-numerator-digits="1" number:min-denominator-digits="1" number:max-denominator-value="9"/></number:number-style>)"},
    {"0.0%", "percentage",
     R"(<number:percentage-style style:name="N1"><number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>)"},
    {"\"$\"#,##0.00", "currency",
     R"(<number:currency-style style:name="N1"><number:currency-symbol number:language="en" number:country="US">$</number:currency-symbol><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>)"},
    {"[h]:mm:ss", "time",
     R"(<number:time-style style:name="N1" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>)"},
    {"mmm d, yyyy h:mm AM/PM", "date",
     R"(<number:date-style style:name="N1"><number:month number:textual="true"/><number:text> </number:text><number:day/><number:text>, </number:text><number:year number:style="long"/>)"
     R"(<number:text> </number:text><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text> </number:text><number:am-pm/></number:date-style>)"},
};

// Values in the attribute each ods value type reads: a date-value or time-value for the dates
// and durations, the number itself for the others.
const struct {
    // The value stored in xlsx, and for number-like types in ods as well.
    double number;
    // The date-value for date styles; nullptr leaves this value out of the date row. Three of the
    // six values have one.
    const char* date;
    // The time-value for time styles; nullptr leaves this value out of the time row.
    const char* duration;
} kStyleValues[] = {
    {1234.567, nullptr, nullptr},
    {-1234.567, nullptr, nullptr},
    {0, "1899-12-31", "PT0S"},
    {0.3125, nullptr, nullptr},
    {44197.75, "2021-01-01T18:00:00", "PT1060746H"},
    {1.5, "1900-01-01T12:00:00", "PT36H"},
};

}  // namespace

// The same content saved by a spreadsheet program in several formats reads the same: values,
// types and displayed texts. A failure names the first cell that differs.
class TestConformance : public QObject {
    Q_OBJECT

private slots:
    // Each group's xlsx is the reference, and the listed formats are the copies compared against
    // it.
    void sameContentInEveryFormat_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("format");
        const struct {
            const char* group;
            QStringList formats;
        } groups[] = {
            {"date", {"xls", "xlsb"}},
            {"date_1904", {"xls", "xlsb"}},
            {"any_sheets", {"xls", "xlsb", "ods"}},
            {"issues", {"ods"}},
            {"issue_419", {"xlsb"}},
            {"merge_cells", {"xls"}},
            {"merged_range", {"xls"}},
        };
        for (const auto& g : groups) {
            for (const QString& f : g.formats) {
                // Rows are tagged group.format, for example date_1904.xlsb.
                QTest::newRow(qPrintable(QString("%1.%2").arg(g.group, f))) << g.group << f;
            }
        }
    }

    void sameContentInExcel2To4_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("format");
        for (const char* group : {"date", "date_1904"}) {
            for (const char* format : {"biff2", "biff3", "biff4", "biff4w"}) {
                QTest::newRow(qPrintable(QString("%1.%2").arg(group, format))) << group << format;
            }
        }
    }
    void sameContentInExcel2To4() {
        QFETCH(QString, group);
        QFETCH(QString, format);
        QTemporaryDir dir;
        // Named Sheet1 because a worksheet file is named as the sheet it holds, which keeps the
        // sheet name in the dump equal to the corpus one.
        const QString path = dir.filePath("Sheet1.xls");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the date_1904 group is written in the 1904 system.
        file.write(earlyDates(format, group == "date_1904"));
        file.close();
        // The reference is the corpus xlsx of the same group, not a file of another early format.
        const QStringList expected = dump(QString(CELLGRAIN_CORPUS_DIR) + '/' + group + ".xlsx");
        QCOMPARE(dump(path), expected);
    }

    // Written by hand, as the corpus's date.ods holds other values than date.xlsx.
    void sameContentInOds_data() {
        QTest::addColumn<QString>("group");
        QTest::newRow("date.ods") << "date";
        QTest::newRow("date_1904.ods") << "date_1904";
    }
    void sameContentInOds() {
        QFETCH(QString, group);
        QTemporaryDir dir;
        const QString path = dir.filePath(group + ".ods");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(odsDates(group == "date_1904"));
        file.close();
        // Both hand-written ods files must dump exactly as the matching corpus xlsx.
        QCOMPARE(dump(path), dump(QString(CELLGRAIN_CORPUS_DIR) + '/' + group + ".xlsx"));
    }

    // Each number format written to xlsx, and its number style to ods, shows its values alike.
    void sameStylesInXlsxAndOds() {
        QTemporaryDir dir;
        const QString xlsxPath = dir.filePath("styles.xlsx");
        const QString odsPath = dir.filePath("styles.ods");
        cellgrain::testing::XlsxFixture xlsx(xlsxPath);
        xlsx.sheet("Sheet1");
        QByteArray styles, rows;
        int r = 0;
        for (const StyleCase& c : kStyleCases) {
            // Each style case gets its own number style N<r> and cell style ce<r>, with r counting
            // from 0.
            const QByteArray name = "N" + QByteArray::number(r);
            const QByteArray cellStyle = "ce" + QByteArray::number(r);
            // Replacing the quoted prefix "N1 renames both N1 and N1P0, in their names and in the
            // map's apply-style-name; for r = 2 they become N2 and N2P0.
            styles += QByteArray(c.style).replace("\"N1", "\"" + name) +
                      "<style:style style:name=\"" + cellStyle +
                      "\" style:family=\"table-cell\" style:data-style-name=\"" + name + "\"/>";
            QByteArray cells;
            int col = 0;
            for (const auto& v : kStyleValues) {
                const QByteArray type = c.type;
                // Date and time styles read the date or duration text. Other types get an empty
                // but non-null text, which makes the cell take the number below.
                const char* text = type == "date" ? v.date : type == "time" ? v.duration : "";
                // A value without a date or duration text is skipped for that style. col advances
                // only on values written, so both files hold the same cells at the same places.
                if (text == nullptr) continue;
                xlsx.number(r, col++, v.number, c.code);
                // Seventeen significant digits write the double back exactly, so for example
                // 1234.567 matches the value read from xlsx.
                cells += cellgrain::testing::odsCell(
                    type, *text != '\0' ? QByteArray(text) : QByteArray::number(v.number, 'g', 17),
                    cellStyle, "stored");
            }
            rows += cellgrain::testing::odsRow(cells);
            ++r;
        }
        QVERIFY(xlsx.close());
        QFile file(odsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            cellgrain::testing::OdsFixture().automaticStyles(styles).table("Sheet1", rows).bytes());
        file.close();
        const QStringList expected = dump(xlsxPath);
        // The six number-like styles take all six values and the date and time styles take three
        // each: 6 × 6 + 2 × 3 = 42 cells.
        QCOMPARE(expected.size(), 42);
        QCOMPARE(dump(odsPath), expected);
    }

    void sameContentInEveryFormat() {
        QFETCH(QString, group);
        QFETCH(QString, format);
        const QString base = QString(CELLGRAIN_CORPUS_DIR) + '/' + group;
        const QStringList expected = dump(base + ".xlsx");
        const QStringList actual = dump(base + '.' + format);
        // Without this check, a missing corpus file would pass by comparing two empty lists.
        QVERIFY(!expected.isEmpty());
        // The lines are compared one by one before the sizes, so a failure names the first cell
        // that differs instead of only a count.
        for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i) {
            QCOMPARE(actual[i], expected[i]);
        }
        // This fails only when one dump is a prefix of the other.
        QCOMPARE(actual.size(), expected.size());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestConformance)
#include "tst_conformance.moc"
