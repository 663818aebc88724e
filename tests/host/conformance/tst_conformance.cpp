#include <QtTest>

#include "host/model/host.h"
#include "host/open/workbook_file.h"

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
