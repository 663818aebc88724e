/*
 * Tests the host object model against a workbook that initTestCase writes once and opens in a
 * shared Application. The checks cover sheet lookup by index and name, range parsing and
 * addresses, the row-by-row walk over stored cells, wildcard search that wraps, quitting, and how
 * values turn into text. Most tests reach the file through book(), so initTestCase must run first.
 * Two tests open their own Application or file so the shared workbook stays as it was.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <iterator>

#include "host/model/host.h"
#include "support/fixtures.h"

using namespace cellgrain::host;
using cellgrain::testing::XlsxFixture;

class TestObjectModel : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<Application> app_;

    // Workbook indices start at 1, so the count names the last workbook opened; app_ opens one, so
    // this is workbook 1.
    Workbook& book() { return app_->workbook(app_->workbookCount()); }

private slots:
    void initTestCase() {
        // The file lies inside dir_, which QTemporaryDir deletes when the test object is
        // destroyed.
        path_ = dir_.filePath("model.xlsx");
        XlsxFixture book(path_);
        // Rows and columns count from 0: (0, 2) is C1, and (1, 1) is B2, which the "#,##0" format
        // shows as 1,250.
        book.sheet("Prices")
            .text(0, 0, "apple total")
            .text(0, 2, "Total")
            .number(1, 1, 1250, "#,##0")
            .text(2, 0, "a*b")
            .text(3, 3, "TOTAL due");
        book.sheet("Notes").text(4, 4, "nothing here");
        // The fixture must be written and closed before the Application can open it.
        QVERIFY(book.close());
        app_ = HostFactory().createApplication();
        app_->open(path_);
    }

    void sheetsByIndexAndName() {
        QCOMPARE(book().worksheetCount(), 2);
        QCOMPARE(book().worksheet(2).name(), QString("Notes"));
        QCOMPARE(book().sheet("prices").name(), QString("Prices"));  // letter case ignored
        QVERIFY_THROWS_EXCEPTION(HostError, book().sheet("Missing"));
        QVERIFY_THROWS_EXCEPTION(HostError, book().worksheet(3));
        // Index 0 and the count plus one both fall outside the 1-based range.
        QVERIFY_THROWS_EXCEPTION(HostError, book().worksheet(0));
    }

    void rangesAndAddresses() {
        const Worksheet ws = book().worksheet(1);
        QCOMPARE(ws.range("C1").value().textValue(), QString("Total"));
        QCOMPARE(ws.range("$C$1").value().textValue(), QString("Total"));
        QCOMPARE(ws.range("c1").value().textValue(), QString("Total"));
        QCOMPARE(ws.range("B2").address(), QString("$B$2"));
        // Reversed corners span the same rectangle.
        const Range block = ws.range("D4", "A1");
        QCOMPARE(block.address(), QString("$A$1:$D$4"));
        QCOMPARE(ws.range("A1:D4").address(), QString("$A$1:$D$4"));
        QVERIFY_THROWS_EXCEPTION(HostError, block.value());  // several cells, no single value
        // Rejected shapes: empty, a column with no row, a row with no column, row 0, a column past
        // XFD, a trailing colon, an inner space, a row past 1048576, and a doubled dollar sign.
        for (const char* bad : {"", "A", "1", "A0", "ZZZZ1", "A1:", "C 2", "A1048577", "$$A1"}) {
            QVERIFY_THROWS_EXCEPTION(HostError, ws.range(bad));
        }
        int stored = 0;
        block.forEachStoredCell([&](const Cell&) { ++stored; });
        // Every Prices cell lies inside A1:D4: A1, C1, B2, A3 and D4, so five are visited.
        QCOMPARE(stored, 5);
        QCOMPARE(columnName(0), QString("A"));
        QCOMPARE(columnName(25), QString("Z"));
        QCOMPARE(columnName(26), QString("AA"));
        // Column numbers count from 0, so 16383 is the last column, XFD.
        QCOMPARE(columnName(16383), QString("XFD"));
    }

    void storedCellsWalkRowByRow() {
        const Worksheet ws = book().worksheet(1);
        QStringList walk;
        for (const StoredCell& c : ws.storedCells()) {
            // The value's text and the displayed text differ only for B2, where 1250 shows as
            // 1,250.
            walk << c.address() + ' ' + c.value().toText() + " | " + c.text();
            // A cell from the walk gives the same address as a lookup by its row and column.
            QCOMPARE(c.address(), ws.cell(c.row(), c.column()).address());
        }
        QCOMPARE(walk, QStringList({"$A$1 apple total | apple total", "$C$1 Total | Total",
                                    "$B$2 1250 | 1,250", "$A$3 a*b | a*b",
                                    "$D$4 TOTAL due | TOTAL due"}));
        // The view works with the standard algorithms, and each sheet walks its own cells.
        static_assert(std::forward_iterator<StoredCells::Iterator>);
        const StoredCells cells = ws.storedCells();
        // Row 0 holds A1 and C1.
        QCOMPARE(std::ranges::count_if(cells, [](const StoredCell& c) { return c.row() == 0; }), 2);
        QCOMPARE(cells.size(), std::size_t(5));
        const StoredCells notes = book().worksheet(2).storedCells();
        QCOMPARE(notes.size(), std::size_t(1));
        QCOMPARE((*notes.begin()).text(), QString("nothing here"));
    }

    void findSearchesDisplayedTextsByRowsAndWraps() {
        const Worksheet ws = book().worksheet(1);
        // A1 matches too, but the search starts after A1, so A1 comes last.
        auto first = ws.find("total");
        // Matching ignores letter case, since "total" finds "Total" and "TOTAL due".
        QVERIFY(first);
        QCOMPARE(first->address(), QString("$C$1"));
        auto second = ws.findNext("total", *first);
        QCOMPARE(second->address(), QString("$D$4"));
        auto third = ws.findNext("total", *second);
        QCOMPARE(third->address(), QString("$A$1"));
        // After the third match the search wraps around, so the three matches repeat in the same
        // order.
        QCOMPARE(ws.findNext("total", *third)->address(), QString("$C$1"));
        // The displayed text, not the value: 1250 shows as 1,250.
        QCOMPARE(ws.find("1,250")->address(), QString("$B$2"));
        // Wildcards, and "~" taking the next character literally.
        QCOMPARE(ws.find("app*tot")->address(), QString("$A$1"));
        // "?" stands for exactly one character, here the "o".
        QCOMPARE(ws.find("t?tal d")->address(), QString("$D$4"));
        QCOMPARE(ws.find("a~*b")->address(), QString("$A$3"));
        // The result tests false when no cell on the sheet matches.
        QVERIFY(!book().worksheet(2).find("total"));
    }

    void quitReleasesWorkbooks() {
        auto app = HostFactory().createApplication();
        app->open(path_);
        // Opening the same path twice gives two separate workbooks.
        app->open(path_);
        QCOMPARE(app->workbookCount(), 2);
        app->quit();
        QCOMPARE(app->workbookCount(), 0);
        QVERIFY_THROWS_EXCEPTION(HostError, app->workbook(1));
    }

    // A value's text by its type; numbers and dates by the general conversion, also into a
    // text that another holds, which keeps its own.
    void valuesTurnIntoText() {
        // A default Value turns into a null QString.
        const QString none;
        const struct {
            Value value;
            QString text;
        } cases[] = {
            {Value(), none},
            {Value::text("words"), "words"},
            {Value::number(1234567.891), "1234567.891"},
            {Value::number(-1.5e-7), "-1.5E-07"},
            {Value::date(45366.5, false), "3/15/2024 12:00:00 PM"},
            {Value::date(45366.5 - 1462, true), "3/15/2024 12:00:00 PM"},
            {Value::date(-5, false), "-5"},
            {Value::boolean(true), "True"},
            {Value::boolean(false), "False"},
            {Value::error(ErrorCode::Div0), "#DIV/0!"},
        };
        QString into = "held";
        for (const auto& c : cases) {
            QCOMPARE(c.value.toText(), c.text);
            const QString held = into;
            // This makes a deep copy of the characters, so the check below holds even though held
            // shares its data with into.
            const QString heldText(held.constData(), held.size());
            // Writing into into must leave held unchanged, even though the two shared their data
            // before the write.
            c.value.toText(into);
            QCOMPARE(into, c.text);
            QCOMPARE(held, heldText);
        }
    }

    // The walks' shortcuts to a stored cell's text and emptiness say what its value says.
    void storedCellShortcutsAgreeWithTheValue() {
        const QString path = dir_.filePath("kinds.xlsx");
        QVERIFY(XlsxFixture(path)
                    .sheet("S")
                    .text(0, 1, "words")
                    .number(0, 2, 0.25)
                    .number(0, 3, 45366.5, "d-mmm-yy h:mm")
                    .number(0, 4, 45366, "yyyy-mm-dd")
                    .number(0, 5, 1250, "#,##0")
                    .boolean(0, 6, true)
                    .formulaNumber(0, 7, "1/0", 5)
                    .close());
        auto app = HostFactory().createApplication();
        app->open(path);
        QString text;
        int cells = 0;
        for (const StoredCell& cell : app->workbook(1).worksheet(1).storedCells()) {
            const Value value = cell.value();
            // The same buffer is reused on each cell, so any text left from the previous cell must
            // be replaced.
            cell.valueText(text);
            QCOMPARE(text, value.toText());
            QCOMPARE(cell.isEmptyText(), value.isEmptyText());
            ++cells;
        }
        // Seven cells are written, from B1 to H1, and the walk must visit all of them.
        QCOMPARE(cells, 7);
    }
};

QTEST_GUILESS_MAIN(TestObjectModel)
#include "tst_object_model.moc"
