#include <QTemporaryDir>
#include <QtTest>

#include "host/model/host.h"
#include "host/open/workbook_file.h"
#include "host/xls/early_biff_builder.h"

using namespace cellgrain::host;

namespace {

// Every cell of every worksheet as "sheet!A1 type value | text", in walk order.
QStringList dump(const QString& path) {
    const Workbook book(path, readWorkbookFile(path));
    QStringList lines;
    for (int k = 1; k <= book.worksheetCount(); ++k) {
        const Worksheet sheet = book.worksheet(k);
        for (const StoredCell& cell : sheet.storedCells()) {
            const Value value = cell.value();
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
    const int version = format == "biff2" ? 2 : format == "biff3" ? 3 : 4;
    const double offset = date1904 ? 1462 : 0;
    EarlyBiffSheet sheet(version);
    for (const char* code : {"General", "yyyy\\-mm\\-dd", "[hh]:mm:ss"}) sheet.format(code);
    if (version > 2) sheet.xf(0).xf(1).xf(2);
    sheet.record(0x0022, EarlyBiffSheet::u16(date1904 ? 1 : 0))
        .number(0, 0, 1, 44197 - offset)
        .number(0, 1, 0, 15)
        .number(1, 0, 1, 44198 - offset)
        .number(1, 1, 0, 16)
        .number(2, 0, 2, 10.632060185185185)
        .number(2, 1, 0, 17);
    if (format != "biff4w") return sheet.bytes();
    return cellgrain::test::earlyBiffWorkbook({}, {"Sheet1"}, {sheet.bytes()});
}

}  // namespace

// The same content saved by a spreadsheet program in several formats reads the same: values,
// types and displayed texts. A failure names the first cell that differs.
class TestConformance : public QObject {
    Q_OBJECT

private slots:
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
        const QString path = dir.filePath("Sheet1.xls");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlyDates(format, group == "date_1904"));
        file.close();
        const QStringList expected = dump(QString(CELLGRAIN_CORPUS_DIR) + '/' + group + ".xlsx");
        QCOMPARE(dump(path), expected);
    }

    void sameContentInEveryFormat() {
        QFETCH(QString, group);
        QFETCH(QString, format);
        const QString base = QString(CELLGRAIN_CORPUS_DIR) + '/' + group;
        const QStringList expected = dump(base + ".xlsx");
        const QStringList actual = dump(base + '.' + format);
        QVERIFY(!expected.isEmpty());
        for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i) {
            QCOMPARE(actual[i], expected[i]);
        }
        QCOMPARE(actual.size(), expected.size());
    }
};

QTEST_GUILESS_MAIN(TestConformance)
#include "tst_conformance.moc"
