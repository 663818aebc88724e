#include <QTemporaryDir>
#include <QtTest>

#include "commands/command_world.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_containing.h"
#include "commands/extract/extract_without.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "host/model/host.h"
#include "support/command_world.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;
using testing::XlsxFixture;

namespace {

class RunningHost : public host::HostFactory {
public:
    std::optional<QString> runningInstanceName() override { return QString("Microsoft Excel"); }
};

using World = testing::TestWorld<>;

using testing::reportedSteps;

// The containing command with a fixed search text.
void containing(World& w, const QString& text) {
    extractCellsContaining(w.world, main_window::kExtractContaining, w.window,
                           [text] { return text; });
}

}  // namespace

class TestExtractTextCells : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString words_, grid_, three_;

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        words_ = dir_.filePath("words.xlsx");
        XlsxFixture words(words_);
        words.sheet("Sheet1")
            .text(0, 0, "ABC def")
            .text(1, 0, "xyz")
            .text(2, 0, "abc")
            .number(3, 0, 12, "0.00")
            .text(4, 0, "two words");
        QVERIFY(words.close());

        // C2 and C3 on two sheets; C3 of the second is empty.
        grid_ = dir_.filePath("grid.xlsx");
        XlsxFixture grid(grid_);
        grid.sheet("Sheet1").text(1, 2, "s1c2").text(2, 2, "s1c3");
        grid.sheet("Sheet2").text(1, 2, "s2c2");
        QVERIFY(grid.close());

        three_ = dir_.filePath("three.xlsx");
        XlsxFixture three(three_);
        for (const char* name : {"A", "B", "C"}) three.sheet(name).text(0, 0, name);
        QVERIFY(three.close());
    }

    void containingKeepsValuesHoldingTheTextInAnyCase() {
        for (const QString text : {"abc", "Abc", "ABC"}) {
            World w;
            w.files.append(words_);
            containing(w, text);
            // In the order the search returns them: it starts after A1, so A1 comes last.
            QCOMPARE(w.results.texts(), QStringList({"abc", "ABC def"}));
            QVERIFY(w.desktop.messages.empty());
            QVERIFY(w.desktop.yields > 0);
            QCOMPARE(w.pointers.back(), Pointer::Arrow);
        }
        // One blank passes the empty test and finds the cells holding a blank.
        World blank;
        blank.files.append(words_);
        containing(blank, " ");
        QCOMPARE(blank.results.texts(), QStringList({"two words", "ABC def"}));
    }

    // Step 128 reads the box afresh: a text changed while the walk yielded filters what it found.
    void containingReadsTheBoxAgainForEachFoundValue() {
        World w;
        w.files.append(words_);
        int reads = 0;
        extractCellsContaining(w.world, main_window::kExtractContaining, w.window,
                               [&reads] { return ++reads <= 2 ? "abc" : "def"; });
        QCOMPARE(w.results.texts(), QStringList({"ABC def"}));
    }

    void withoutGivesDisplayedTextsOfTheOtherCells() {
        for (const QString text : {"abc", "ABC"}) {
            World w;
            w.files.append(words_);
            extractCellsWithout(w.world, main_window::kExtractWithout, w.window, text);
            QCOMPARE(w.results.texts(), QStringList({"xyz", "12.00", "two words"}));
            // The turn at its one workbook, and more only while its read on another thread
            // outlasts a turn (a slow or busy machine).
            QVERIFY(w.desktop.yields >= 1);
        }
    }

    void duplicateRuleTestsTheBareText() {
        World w;  // neither box checked: a value found in two files gives one row
        w.files.append(words_);
        w.files.append(words_);
        containing(w, "abc");
        QCOMPARE(w.results.texts(), QStringList({"abc", "ABC def"}));
        containing(w, "abc");  // rows from an earlier run count too
        QCOMPARE(w.results.count(), 2);

        World shown;  // with the path in front the bare text never matches a row
        shown.show = true;
        shown.files.append(words_);
        shown.files.append(words_);
        extractCellsWithout(shown.world, main_window::kExtractWithout, shown.window, "abc");
        QCOMPARE(shown.results.count(), 6);

        World kept;
        kept.keep = true;
        kept.files.append(words_);
        kept.files.append(words_);
        containing(kept, "abc");
        QCOMPARE(kept.results.count(), 4);
    }

    // Texts already listed, in long runs, at a workbook's end and filling a whole workbook, are
    // passed over as the duplicate rule passes them: the rows are the first cell of each text,
    // in order, as the rows of a run that keeps duplicates thinned out; a list left by an earlier
    // run counts too; no step fails.
    void withoutPassesOverListedTextsAsTheRuleDoes() {
        const QString path = dir_.filePath("repeats.xlsx");
        XlsxFixture book(path);
        book.sheet("A");
        for (int i = 0; i < 600; ++i) {
            // Seven texts, then a run of their repeats broken by a new text every 97 cells.
            const QString text =
                i % 97 == 96 ? QString("new %1").arg(i) : QString("t%1").arg(i % 7);
            book.text(i / 6, i % 6, text);
        }
        book.text(100, 0, "t3");  // the sheet ends on a repeat
        book.sheet("B").text(0, 0, "t0").text(0, 1, "t1").text(5, 5, "last").text(6, 0, "t2");
        QVERIFY(book.close());

        World kept;
        kept.keep = true;
        kept.files.append(path);
        extractCellsWithout(kept.world, main_window::kExtractWithout, kept.window, "zzz");
        QStringList expected;
        for (const QString& row : kept.results.texts()) {
            if (!expected.contains(row)) expected << row;
        }
        QCOMPARE(kept.results.count(), 605);
        QCOMPARE(expected.size(), 14);

        World w;
        w.files.append(path);
        w.files.append(path);  // every text of the second copy is listed by then
        extractCellsWithout(w.world, main_window::kExtractWithout, w.window, "zzz");
        QCOMPARE(w.results.texts(), expected);
        QVERIFY(w.desktop.messages.empty());
        extractCellsWithout(w.world, main_window::kExtractWithout, w.window, "zzz");
        QCOMPARE(w.results.texts(), expected);
    }

    void openingTestsAndSilentStop() {
        World both;
        containing(both, "");
        QCOMPARE(both.desktop.texts(), QStringList({"Fill out text."}));
        World noFiles;
        extractCellsWithout(noFiles.world, main_window::kExtractWithout, noFiles.window, "x");
        QCOMPARE(noFiles.desktop.texts(), QStringList({"No files added."}));

        testing::TestWorld<ScriptedDesktop, RunningHost> running;
        running.files.append(words_);
        running.desktop.answers.enqueue(Desktop::Answer::No);
        extractCellsContaining(running.world, main_window::kExtractContaining, running.window,
                               [] { return QString("abc"); });
        QCOMPARE(running.desktop.messages.size(), std::size_t(1));  // the question, nothing more
        QVERIFY(running.results.isEmpty());
        QVERIFY(running.pointers.empty());
    }

    // A file that doesn't open: open, workbook, walk and Quit each fail under their numbers.
    void unopenableFileReportsEachStepThatNeedsIt() {
        World w;
        w.files.append(dir_.filePath("missing.xlsx"));
        w.files.append(words_);
        containing(w, "abc");
        QCOMPARE(reportedSteps(w.desktop), QList<int>({114, 118, 122, 148}));
        QCOMPARE(w.results.count(), 2);
        World without;
        without.files.append(dir_.filePath("missing.xlsx"));
        extractCellsWithout(without.world, main_window::kExtractWithout, without.window, "abc");
        QCOMPARE(reportedSteps(without.desktop), QList<int>({114, 118, 122, 146}));
    }

    // Entries removed while the containing command yields: the first position that is gone is
    // reported once, for every later one is gone too, and the run ends without opening the
    // previous file again.
    void fileListShrinkingDuringTheRun() {
        World w;
        w.files.append(words_);
        w.files.append(words_);
        w.files.append(words_);
        w.keep = true;
        int reads = 0;
        extractCellsContaining(w.world, main_window::kExtractContaining, w.window, [&] {
            if (++reads == 2) w.files.clear();  // during the first file's walk
            return QString("abc");
        });
        QCOMPARE(w.results.count(), 2);  // the first file only
        QCOMPARE(reportedSteps(w.desktop), QList<int>({110}));
        QVERIFY(w.desktop.messages[0].text.startsWith("The list has no entry 2 any more"));
    }

    void locationRowsByLocationThenSheet() {
        World w;
        w.files.append(grid_);
        extractCellsByLocation(w.world, main_window::kExtractByLocation, w.window, " C 2 ,c3");
        QCOMPARE(w.results.texts(),
                 QStringList({"Sheet1!C2 s1c2", "Sheet2!C2 s2c2", "Sheet1!c3 s1c3", "Sheet2!c3 "}));
        QCOMPARE(w.pointers, std::vector<Pointer>({Pointer::Busy, Pointer::Arrow}));

        World shown;
        shown.show = true;
        shown.files.append(three_);
        extractCellsByLocation(shown.world, main_window::kExtractByLocation, shown.window, "A1,B1");
        QCOMPARE(shown.results.count(), 6);
        QCOMPARE(shown.results.text(0), three_ + " A!A1 A");
        QCOMPARE(shown.results.text(5), three_ + " C!B1 ");
    }

    // Rows carry the sheet and address, so the bare-text test only skips cells whose text is a
    // row of its own.
    void locationDuplicateTestUsesTheBareCellText() {
        World w;
        w.results.append("s1c2");
        w.files.append(grid_);
        extractCellsByLocation(w.world, main_window::kExtractByLocation, w.window, "C2");
        QCOMPARE(w.results.texts(), QStringList({"s1c2", "Sheet2!C2 s2c2"}));
        extractCellsByLocation(w.world, main_window::kExtractByLocation, w.window, "C2");
        QCOMPARE(w.results.count(), 3);
    }

    void locationsTheHostRejects() {
        World w;  // duplicate test and adding fail one after the other on every worksheet
        w.files.append(grid_);
        extractCellsByLocation(w.world, main_window::kExtractByLocation, w.window, "  ");
        QVERIFY(w.results.isEmpty());
        QCOMPARE(reportedSteps(w.desktop), QList<int>({144, 150, 144, 150}));

        World kept;
        kept.keep = true;
        kept.files.append(grid_);
        extractCellsByLocation(kept.world, main_window::kExtractByLocation, kept.window,
                               "A1:B2,C2");
        QCOMPARE(reportedSteps(kept.desktop), QList<int>({142, 142}));
        QCOMPARE(kept.results.texts(), QStringList({"Sheet1!C2 s1c2", "Sheet2!C2 s2c2"}));
    }

    void locationOpeningTests() {
        World empty;
        extractCellsByLocation(empty.world, main_window::kExtractByLocation, empty.window, "");
        QCOMPARE(empty.desktop.texts(), QStringList({"Fill out text to use to extract lines."}));
        World noFiles;
        extractCellsByLocation(noFiles.world, main_window::kExtractByLocation, noFiles.window,
                               "A1");
        QCOMPARE(noFiles.desktop.texts(), QStringList({"No files added."}));
        QVERIFY(noFiles.pointers.empty());
        testing::TestWorld<ScriptedDesktop, RunningHost> running;
        running.desktop.answers.enqueue(Desktop::Answer::No);
        extractCellsByLocation(running.world, main_window::kExtractByLocation, running.window,
                               "A1");
        QCOMPARE(running.desktop.messages.back().text,
                 QString("Excel is already open, please close and try again. Use CTRL+ALT+DEL "
                         "if necessary."));
        World missing;
        missing.files.append(dir_.filePath("missing.xlsx"));
        extractCellsByLocation(missing.world, main_window::kExtractByLocation, missing.window,
                               "A1");
        // The worksheet loop's head fails into its body, whose cell reads fail in turn; the
        // application itself was made, so alerts and Quit go through.
        QCOMPARE(reportedSteps(missing.desktop), QList<int>({128, 130, 134, 144, 150}));
    }

    // Every command's rows say where they came from.
    void rowsCarryTheirOrigin() {
        const auto origins = [](const World& w) {
            QStringList out;
            for (int i = 0; i < w.results.count(); ++i) out << w.results.origin(i).describe();
            return out;
        };
        World all;
        all.files.append(grid_);
        extractAllCellsFromFile(all.world, main_window::kExtractAll, all.window);
        QCOMPARE(origins(all), QStringList({"Sheet1!C2 in " + grid_, "Sheet1!C3 in " + grid_,
                                            "Sheet2!C2 in " + grid_}));
        World found;
        found.files.append(grid_);
        containing(found, "s2");
        QCOMPARE(origins(found), QStringList({"Sheet2!C2 in " + grid_}));
        World without;
        without.files.append(grid_);
        extractCellsWithout(without.world, main_window::kExtractWithout, without.window, "c2");
        QCOMPARE(origins(without), QStringList({"Sheet1!C3 in " + grid_}));
        World located;
        located.files.append(grid_);
        extractCellsByLocation(located.world, main_window::kExtractByLocation, located.window,
                               "c3");
        QCOMPARE(origins(located), QStringList({"Sheet1!C3 in " + grid_, "Sheet2!C3 in " + grid_}));
        // The tooltip role shows it; filtering keeps each origin with its row.
        QCOMPARE(located.results.data(located.results.index(1, 0), Qt::ToolTipRole).toString(),
                 "Sheet2!C3 in " + grid_);
        located.results.retain([](const QString& row) { return row.startsWith("Sheet2"); });
        QCOMPARE(origins(located), QStringList({"Sheet2!C3 in " + grid_}));
    }
};

QTEST_GUILESS_MAIN(TestExtractTextCells)
#include "tst_extract_text_cells.moc"
