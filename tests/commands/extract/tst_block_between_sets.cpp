/*
 * Tests the cell-block, between-texts and text-sets extraction commands against small workbooks
 * written into a temporary directory, and the between search alone on plain texts. Each test makes
 * a fresh World, fills its file list and flags, runs a command with its window's name and inputs,
 * then checks the result rows, their origins, the headers, the pointer changes and the messages
 * the desktop recorded. The workbooks made in initTestCase are shared by every test; column()
 * makes more on demand. Repeated texts give one row unless duplicates are kept, and showing the
 * path changes which rows count as repeats.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "commands/command_world.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/lists/row_list.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "host/model/host.h"
#include "support/command_world.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"
#include "support/xlsx_parts.h"

using namespace cellgrain;
using testing::XlsxFixture;

namespace {

using World = testing::TestWorld<>;

// Reports an instance of the host as already running, so the command takes that branch; the
// desktop's scripted No answer follows, and the close-and-retry message is expected.
class RunningHost : public host::HostFactory {
public:
    std::optional<QString> runningInstanceName() override { return QString("Microsoft Excel"); }
};

// Each result row's origin in row order, as its description such as "Sheet1!A1 in " followed by
// the path.
QStringList origins(const World& w) {
    QStringList out;
    for (int i = 0; i < w.results.count(); ++i) out << w.results.origin(i).describe();
    return out;
}

}  // namespace

class TestBlockBetweenSets : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // block_ and other_ both hold x at A1, y at A2 and z at B2; block_ also has a lone blank at
    // D4. noSheet_ has only sheet "S", so a search for "Sheet1" in it fails.
    QString block_, other_, noSheet_;

    // A workbook with one sheet "S" holding `cells` in column A, one per row.
    QString column(const QString& name, const QStringList& cells) {
        const QString path = dir_.filePath(name);
        XlsxFixture book(path);
        book.sheet("S");
        for (int i = 0; i < cells.size(); ++i) book.text(i, 0, cells[i]);
        // An empty path comes back when the fixture cannot be closed.
        return book.close() ? path : QString();
    }

    // The pieces the between-search gives over a text.
    static QStringList pieces(const QString& text, const QString& start, const QString& end) {
        QStringList out;
        BetweenSearch search(text, start, end);
        while (search.more()) {
            const BetweenTurn turn = search.turn();
            // Turns whose pieceLength is negative carry no piece and add nothing.
            if (turn.pieceLength >= 0) out << text.mid(turn.pieceFrom, turn.pieceLength);
        }
        return out;
    }

    // The file is appended to what the world already lists, so a second call searches every file
    // added so far.
    void between(World& w, const QString& file, const QString& start, const QString& end) {
        w.files.append(file);
        extractBetween(w.world, between_window::kExtract, w.window, start, end);
    }

private slots:
    // XDG_CONFIG_HOME is pointed inside the temporary directory before any world is made.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        block_ = dir_.filePath("block.xlsx");
        XlsxFixture book(block_);
        book.sheet("Sheet1").text(0, 0, "x").text(1, 0, "y").text(1, 1, "z").text(3, 3, " ");
        QVERIFY(book.close());
        other_ = dir_.filePath("other.xlsx");
        XlsxFixture other(other_);
        other.sheet("Sheet1").text(0, 0, "x").text(1, 0, "y").text(1, 1, "z");
        QVERIFY(other.close());
        noSheet_ = column("nosheet.xlsx", {"a"});
    }

    void blockJoinsTheNonEmptyCellsRowByRow() {
        // Corners given either way round, with a lowercase column letter, and "sheet1" in
        // lowercase, all select the same block A1:B2; its texts are joined with ", " row by row
        // (A1, then A2, then B2) into "x, y, z", and the origin is the upper-left cell.
        for (const auto& [upper, bottom] : {std::pair{"A1", "B2"}, std::pair{"B2", "a1"}}) {
            World w;
            w.files.append(block_);
            extractCellBlock(w.world, cell_block_window::kExtract, w.window, upper, bottom,
                             "sheet1");
            QCOMPARE(w.results.texts(), QStringList({"x, y, z"}));
            QCOMPARE(origins(w), QStringList({"Sheet1!A1 in " + block_}));
            QCOMPARE(w.pointers, std::vector<Pointer>({Pointer::Busy, Pointer::Busy, Pointer::Busy,
                                                       Pointer::Arrow}));
        }
        World one;
        one.files.append(block_);
        extractCellBlock(one.world, cell_block_window::kExtract, one.window, "B2", "B2", "Sheet1");
        QCOMPARE(one.results.texts(), QStringList({"z"}));
        World empty;
        empty.files.append(block_);
        // E5:F9 holds no cell, so no row is made, not even an empty one.
        extractCellBlock(empty.world, cell_block_window::kExtract, empty.window, "E5", "F9",
                         "Sheet1");
        QVERIFY(empty.results.isEmpty());
        World blank;  // a blank is a value of its own between the separators
        blank.show = true;
        blank.files.append(block_);
        extractCellBlock(blank.world, cell_block_window::kExtract, blank.window, "B2", "D4",
                         "Sheet1");
        // B2:D4 holds z at B2 and the blank at D4, joined as "z" + ", " + " "; with the path shown
        // the row is the path, a space, then that text.
        QCOMPARE(blank.results.texts(), QStringList({block_ + " z,  "}));
    }

    void blockDuplicateRuleAndMissingSheets() {
        World w;
        w.files.append(block_);
        w.files.append(noSheet_);
        w.files.append(other_);
        extractCellBlock(w.world, cell_block_window::kExtract, w.window, "A1", "B2", "Sheet1");
        // noSheet_ lacks Sheet1 and gives the one message; the rows of block_ and other_ are both
        // "x, y, z", so only one is kept.
        QCOMPARE(w.results.texts(), QStringList({"x, y, z"}));  // other's row is the same text
        QCOMPARE(w.desktop.texts(), QStringList({"Sheet does not exist"}));

        World shown;  // the test asks for the joined text alone, so rows with the path repeat
        shown.show = true;
        shown.files.append(block_);
        shown.files.append(other_);
        extractCellBlock(shown.world, cell_block_window::kExtract, shown.window, "A1", "B2",
                         "Sheet1");
        extractCellBlock(shown.world, cell_block_window::kExtract, shown.window, "A1", "B2",
                         "Sheet1");
        // Two runs over two files give four rows; row 1 is other_'s from the first run.
        QCOMPARE(shown.results.count(), 4);
        QCOMPARE(shown.results.text(1), other_ + " x, y, z");

        World inputs;
        // An empty sheet name stops the command before any file is read.
        extractCellBlock(inputs.world, cell_block_window::kExtract, inputs.window, "A1", "B2", "");
        QCOMPARE(inputs.desktop.texts(),
                 QStringList({"Fill out Upper Left, Lower Right, and Sheet Name."}));
        // A running host is met first: the desktop answers No and the last message is the close
        // request.
        testing::TestWorld<ScriptedDesktop, RunningHost> running;
        running.files.append(block_);
        running.desktop.answers << Desktop::Answer::No;
        extractCellBlock(running.world, cell_block_window::kExtract, running.window, "A1", "B2",
                         "Sheet1");
        QCOMPARE(running.desktop.messages.back().text,
                 QString("Excel is already open, please close and try again. Use CTRL+ALT+DEL if "
                         "necessary."));
    }

    // The block's sheet alone is read: another sheet's damage no longer fails the workbook, with
    // or without reads ahead, and a workbook lacking the sheet is told so as before.
    void blockReadsItsSheetAlone() {
        // The workbook has a "Broken" sheet cut short and a "Sheet1" holding the number 7. It
        // comes before block_ in the list, so its row "7" comes first.
        const QString path = dir_.filePath("damaged-other.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testing::xlsxOfSheetParts({{"Broken", testing::worksheetCutShort()},
                                              {"Sheet1", testing::worksheetWithNumber(7)}}));
        file.close();
        // The same outcome is required with no reads ahead and with two.
        for (const int readAhead : {0, 2}) {
            World w;
            w.world.readAhead = readAhead;
            w.files.append(path);
            w.files.append(block_);
            extractCellBlock(w.world, cell_block_window::kExtract, w.window, "A1", "B2", "sheet1");
            QCOMPARE(w.results.texts(), QStringList({"7", "x, y, z"}));
            QVERIFY(w.desktop.messages.empty());

            World missing;
            missing.world.readAhead = readAhead;
            missing.files.append(path);
            extractCellBlock(missing.world, cell_block_window::kExtract, missing.window, "A1", "B2",
                             "Sheet2");
            QCOMPARE(missing.desktop.texts(), QStringList({"Sheet does not exist"}));

            World broken;  // the damaged sheet asked for: the workbook fails at its open
            broken.world.readAhead = readAhead;
            broken.files.append(path);
            extractCellBlock(broken.world, cell_block_window::kExtract, broken.window, "A1", "B2",
                             "Broken");
            // Opening the damaged sheet reports step 114 first, and no row is made.
            QCOMPARE(testing::reportedSteps(broken.desktop).value(0), 114);
            QVERIFY(broken.results.isEmpty());
        }
    }

    void blockReportsBadCornersAndGoesOn() {
        World w;
        w.files.append(block_);
        w.files.append(other_);
        extractCellBlock(w.world, cell_block_window::kExtract, w.window, "A1", "nowhere", "Sheet1");
        QCOMPARE(w.desktop.messages.size(), std::size_t(2));  // step 124, once per file
        QVERIFY(w.desktop.messages[0].text.contains("PushButton4_Click at line 124"));
        QVERIFY(w.results.isEmpty());
    }

    // The cases of the window's help and more, on the search alone.
    void betweenSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("expected");
        // The search ignores case and takes each start occurrence to the nearest end after it: "p"
        // in "spain" reaches the "n" three letters on, giving "ai", and "plain" gives "lai".
        QTest::newRow("rain") << "The rain in spain falls mainly on the plain. "
                              << "p"
                              << "n" << QStringList{"ai", "lai"};
        QTest::newRow("brackets") << "a[b]c[d]e "
                                  << "["
                                  << "]" << QStringList{"b", "d"};
        QTest::newRow("case") << "A<B>c "
                              << "a<"
                              << ">C" << QStringList{"B"};
        // With the same marker for both, each star starts a search: the first gives "y", the
        // second "z", and the third finds no star after it.
        QTest::newRow("same marker") << "x*y*z*w "
                                     << "*"
                                     << "*" << QStringList{"y", "z"};
        // An end already used is met again by a later start, so "[a[b]" gives "a[b" from the first
        // bracket and "b" from the second.
        QTest::newRow("nested") << "[a[b] "
                                << "["
                                << "]" << QStringList{"a[b", "b"};
        QTest::newRow("empty piece") << "a[]b "
                                     << "["
                                     << "]" << QStringList{""};
        QTest::newRow("end only before") << "]a[ "
                                         << "["
                                         << "]" << QStringList{};
        // The end occurrence beginning inside the start one is looked for after the start.
        QTest::newRow("end inside start") << "xaby "
                                          << "ab"
                                          << "b" << QStringList{};
        QTest::newRow("end inside start, found later") << "aaXa "
                                                       << "aa"
                                                       << "a" << QStringList{"X"};
    }
    void betweenSearch() {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, expected);
        QCOMPARE(pieces(text, start, end), expected);
    }

    // The cells are read as "ab cd The rain in spain" joined by blanks: "B" ends A1's text and "C"
    // begins A2's, so the piece is the joining blank, and its origin is A1, where it begins.
    void betweenRowsAcrossCells() {
        World w;  // a start text ending one cell and an end text beginning the next
        between(w, column("cells.xlsx", {"ab", "cd", "The rain in spain"}), "B", "C");
        QCOMPARE(w.results.texts(), QStringList({" "}));
        QCOMPARE(origins(w), QStringList({"S!A1 in " + dir_.filePath("cells.xlsx")}));
        QCOMPARE(w.headers,
                 QStringList({"Results - Looking at: " + dir_.filePath("cells.xlsx"), "Results"}));
        QVERIFY(w.desktop.messages.empty());

        World twice;  // a repeated piece gives one row, unless the path is shown
        // The two pieces are both "k"; one row remains, while showing the path or keeping
        // duplicates gives two, the second with origin A2.
        between(twice, column("twice.xlsx", {"[k]", "[k]"}), "[", "]");
        QCOMPARE(twice.results.texts(), QStringList({"k"}));
        World shown;
        shown.show = true;
        between(shown, dir_.filePath("twice.xlsx"), "[", "]");
        QCOMPARE(shown.results.count(), 2);
        World kept;
        kept.keep = true;
        between(kept, dir_.filePath("twice.xlsx"), "[", "]");
        QCOMPARE(kept.results.texts(), QStringList({"k", "k"}));
        QCOMPARE(origins(kept)[1], "S!A2 in " + dir_.filePath("twice.xlsx"));

        World mended;  // no error report for the end text inside the start text
        between(mended, column("xaby.xlsx", {"xaby"}), "ab", "b");
        QVERIFY(mended.desktop.messages.empty());
        QVERIFY(mended.results.isEmpty());
    }

    void betweenMessages() {
        World empty;
        empty.files.append(block_);
        // An empty end text gives the fill-out message, and no file list is needed for it.
        extractBetween(empty.world, between_window::kExtract, empty.window, "[", "");
        QCOMPARE(empty.desktop.texts(),
                 QStringList({"Fill out starting text (or character) and fill out ending text (or "
                              "character)."}));
        World none;
        extractBetween(none.world, between_window::kExtract, none.window, "[", "]");
        QCOMPARE(none.desktop.texts(), QStringList({"No files in list."}));
        World missing;
        missing.files.append(dir_.filePath("missing.xlsx"));
        extractBetween(missing.world, between_window::kExtract, missing.window, "[", "]");
        // A missing file yields four reports, the last at step 172, and no rows.
        QCOMPARE(missing.desktop.messages.size(), std::size_t(4));  // 116, 120, 124, 172
        QVERIFY(missing.desktop.messages[3].text.contains("PushButton4_Click at line 172"));
    }

    void textSets() {
        const QString cells = column("sets.xlsx", {"xxABCyy", "ab c", "cat and dog"});
        World w;
        w.files.append(cells);
        // "abc" matches "xxABCyy" regardless of case; "ab c" does not hold it with its blank. The
        // results list is turned off and on again three times, and the pointer starts busy and
        // ends as the arrow.
        extractTextSets(w.world, text_sets_window::kExtract, w.window, {"abc"});
        QCOMPARE(w.results.texts(), QStringList({"xxABCyy"}));
        QCOMPARE(origins(w), QStringList({"S!A1 in " + cells}));
        QCOMPARE(w.headers, QStringList({"Results - Looking at: " + cells, "Results"}));
        QCOMPARE(w.resultsEnabled, std::vector<bool>({false, true, false, true, false, true}));
        QCOMPARE(w.pointers.front(), Pointer::Busy);
        QCOMPARE(w.pointers.back(), Pointer::Arrow);

        World kept;  // one row per matching entry when duplicates are kept
        kept.keep = true;
        kept.files.append(cells);
        // Each entry that matches makes its own row when duplicates are kept, and "DOG" matches
        // like "dog"; without keeping them the cell gives one row.
        extractTextSets(kept.world, text_sets_window::kExtract, kept.window, {"cat", "dog", "DOG"});
        QCOMPARE(kept.results.texts(), QStringList({"cat and dog", "cat and dog", "cat and dog"}));
        World once;
        once.files.append(cells);
        extractTextSets(once.world, text_sets_window::kExtract, once.window, {"cat", "dog"});
        QCOMPARE(once.results.texts(), QStringList({"cat and dog"}));
        World blanks;
        blanks.files.append(cells);
        // A blank entry matches every cell holding a space.
        extractTextSets(blanks.world, text_sets_window::kExtract, blanks.window, {" "});
        QCOMPARE(blanks.results.texts(), QStringList({"ab c", "cat and dog"}));

        // The duplicate test looks for the whole row, path included when shown.
        World shown;
        shown.show = true;
        // The row already there lacks the path, so the shown row, which has it, is not a repeat of
        // it.
        shown.results.append("cat and dog");
        shown.files.append(cells);
        extractTextSets(shown.world, text_sets_window::kExtract, shown.window, {"cat"});
        QCOMPARE(shown.results.count(), 2);
    }

    void textSetsMessages() {
        int closed = 0;
        World none;
        none.window.closeWindow = [&closed] { ++closed; };
        // With no files the message comes and closeWindow is not called.
        extractTextSets(none.world, text_sets_window::kExtract, none.window, {});
        QCOMPARE(none.desktop.texts(), QStringList({"No files added."}));
        QCOMPARE(closed, 0);  // the window stays open

        World emptySet;
        emptySet.window.closeWindow = [&closed] { ++closed; };
        emptySet.files.append(block_);
        // With files but an empty set, closeWindow is called once, only the plain "Results" header
        // is set, and the pointer goes busy and then to the arrow twice.
        extractTextSets(emptySet.world, text_sets_window::kExtract, emptySet.window, {});
        QCOMPARE(emptySet.desktop.texts(),
                 QStringList({"Fill out combobox text to use to extract lines."}));
        QCOMPARE(closed, 1);
        QCOMPARE(emptySet.headers, QStringList({"Results"}));
        QCOMPARE(emptySet.pointers,
                 std::vector<Pointer>({Pointer::Busy, Pointer::Arrow, Pointer::Arrow}));
    }
};

QTEST_GUILESS_MAIN(TestBlockBetweenSets)
#include "tst_block_between_sets.moc"
