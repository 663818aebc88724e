#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/command_context.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/list_filters.h"
#include "commands/lists/row_list.h"
#include "commands/scripted_desktop.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/command_world.h"

using namespace cellgrain;

namespace {

const QString kPath = QStringLiteral("/data/Book 1.xlsx");

struct World : testing::TestWorld<> {
    // A result whose test text is its row text, as most commands add them.
    void add(const QString& text) { addResult(world, kPath, text, text); }
};

}  // namespace

class TestResultsList : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

    void duplicatesAreWholeExactTexts() {
        World w;
        for (const char* text : {"Total", "Total", "total", "Total ", "Total\n", "", "", "Total"}) {
            w.add(text);
        }
        QCOMPARE(w.results.texts(), QStringList({"Total", "total", "Total ", "Total\n", ""}));
    }

    void keepingDuplicatesAppendsEverything() {
        World w;
        w.keep = true;
        w.add("Total");
        w.add("Total");
        QCOMPARE(w.results.texts(), QStringList({"Total", "Total"}));
        appendResult(w.world, kPath, "Total");  // the run that never tests
        QCOMPARE(w.results.count(), 3);
    }

    void shownPathPrefixesTheRowButNotTheTest() {
        World w;
        w.show = true;
        w.add("Total");
        w.add("Total");  // the test looks for the bare text, the rows carry the path
        QCOMPARE(w.results.texts(), QStringList({kPath + " Total", kPath + " Total"}));

        // A command whose test text is the whole row, path included, finds its own rows.
        const QString whole = kPath + " Sum";
        addResult(w.world, kPath, "Sum", whole);
        addResult(w.world, kPath, "Sum", whole);
        QCOMPARE(w.results.count(), 3);

        // A location prefix in the row, the cell text alone as the test.
        w.show = false;
        addResult(w.world, kPath, "Sheet1!$C$2 7", "7");
        addResult(w.world, kPath, "Sheet1!$C$2 7", "7");
        QCOMPARE(w.results.count(), 5);
    }

    // A path whose name isn't UTF-8 keeps its bytes in the row and shows them as U+FFFD.
    void keptBytesShowAsReplacementCharacters() {
        World w;
        w.show = true;
        const QString path = QString("/data/bad") + QChar(0xDCFF) + ".xlsx";
        addResult(w.world, path, "7", "7");
        QCOMPARE(w.results.texts(), QStringList({path + " 7"}));
        const QModelIndex row = w.results.index(0, 0);
        QCOMPARE(w.results.data(row, Qt::DisplayRole).toString(),
                 QString::fromUtf8("/data/bad\uFFFD.xlsx 7"));
    }

    void aBareRowBlocksTheTextWhenPathsAreShownLater() {
        World w;
        w.add("Total");
        w.show = true;  // changed between two results of one run
        w.add("Total");
        w.add("Grand total");
        QCOMPARE(w.results.texts(), QStringList({"Total", kPath + " Grand total"}));
        w.show = false;  // rows already listed keep their texts
        QCOMPARE(w.results.text(1), kPath + " Grand total");
        w.keep = true;
        w.add("Total");
        QCOMPARE(w.results.count(), 3);
    }

    void theTestFollowsRemovals() {
        World w;
        w.add("a");
        w.add("b");
        w.results.removeAt(0);
        w.add("a");  // "a" is gone from the list, so it may come again
        w.desktop.inputs << "B";
        removeResults(w.world, w.window, FilterMode::Containing);
        w.add("b");
        w.add("a");
        QCOMPARE(w.results.texts(), QStringList({"a", "b"}));
        w.results.clear();
        w.add("a");
        QCOMPARE(w.results.texts(), QStringList({"a"}));
    }

    void removeResultsContaining() {
        World w;
        w.show = true;
        for (const char* text : {"North total", "South", "NORTH-east"}) w.add(text);
        w.desktop.inputs << "north";
        removeResults(w.world, w.window, FilterMode::Containing);
        QCOMPARE(w.results.texts(), QStringList({kPath + " South"}));
        QCOMPARE(w.desktop.prompts, QStringList({"Remove results containing this text: "}));
        QCOMPARE(w.pointers, std::vector<int>({kPointerHourglass, kPointerArrow}));

        // A text found in every row's path removes every row.
        w.add("West");
        w.desktop.inputs << "BOOK 1";
        removeResults(w.world, w.window, FilterMode::Containing);
        QVERIFY(w.results.isEmpty());
        QVERIFY(w.desktop.messages.empty());
    }

    void removeResultsNotContaining() {
        World w;
        for (const char* text : {"North total", "South", "NORTH-east"}) w.add(text);
        w.desktop.inputs << "NoRtH";
        removeResults(w.world, w.window, FilterMode::NotContaining);
        QCOMPARE(w.results.texts(), QStringList({"North total", "NORTH-east"}));
        QCOMPARE(w.desktop.prompts, QStringList({"Remove results not containing this text: "}));
    }

    void emptyAnswerOrEmptyList() {
        World w;
        w.add("x");
        removeResults(w.world, w.window, FilterMode::NotContaining);  // Cancel
        QCOMPARE(w.results.count(), 1);
        QVERIFY(w.pointers.empty());

        World empty;
        removeResults(empty.world, empty.window,
                      FilterMode::Containing);  // empty answer: nothing at all
        QVERIFY(empty.desktop.messages.empty());
        empty.desktop.inputs << "x";
        removeResults(empty.world, empty.window, FilterMode::Containing);
        QCOMPARE(empty.desktop.messages.size(), std::size_t(1));
        QCOMPARE(empty.desktop.messages[0].text, QString("There are no results to remove."));
        QCOMPARE(empty.desktop.messages[0].title, QString());
        QCOMPARE(empty.desktop.messages[0].buttons, Desktop::Buttons::Ok);
        QCOMPARE(empty.pointers, std::vector<int>({kPointerHourglass, kPointerArrow}));
    }

    // In a batch the rows are the list's at once, but views hear of them in one insertion: when
    // the batch closes, when the event loop runs, or before any other change. The model stays
    // consistent for its views throughout.
    void aBatchTellsViewsOnce() {
        World w;
        QAbstractItemModelTester tester(&w.results,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&w.results, &QAbstractItemModel::rowsInserted);
        w.add("before");
        QCOMPARE(inserted.count(), 1);
        {
            RowList::Batch batch(w.results);
            w.add("a");
            w.add("b");
            w.add("a");  // the exact-text test sees the rows of the batch
            QCOMPARE(w.results.texts(), QStringList({"before", "a", "b"}));
            QCOMPARE(w.results.rowCount(), 1);
            QCOMPARE(inserted.count(), 1);
            QCoreApplication::processEvents();  // a command yielding
            QCOMPARE(inserted.count(), 2);
            QCOMPARE(w.results.rowCount(), 3);
            w.add("c");
            w.add("d");
            w.results.removeAt(4);  // the pending rows are told first
            QCOMPARE(w.results.rowCount(), 4);
            w.add("e");
            {
                RowList::Batch inner(w.results);
                w.add("f");
            }
            QCOMPARE(w.results.rowCount(), 4);  // only the outer batch tells
        }
        QCOMPARE(w.results.rowCount(), 6);
        QCOMPARE(w.results.texts(), QStringList({"before", "a", "b", "c", "e", "f"}));
        QCOMPARE(w.results.data(w.results.index(5, 0), Qt::DisplayRole).toString(), QString("f"));
        {
            RowList::Batch batch(w.results);
            w.add("g");
            w.results.clear();
            w.add("h");
        }
        QCOMPARE(w.results.rowCount(), 1);
    }

    // A list with a sink keeps no row: each goes to the sink as it is appended.
    void aSinkTakesTheRows() {
        World w;
        w.keep = true;
        QStringList passed;
        w.results.setSink([&passed](const QString& text, const ResultOrigin& origin) {
            passed << text + '@' + origin.cell();
        });
        addResult(w.world, kPath, "x", "x", {kPath, "S", 1, 2});
        addResult(w.world, kPath, "x", "x");
        QCOMPARE(passed, QStringList({"x@C2", "x@"}));
        QCOMPARE(w.results.count(), 0);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, w.results.containsExact("x"));
    }
};

QTEST_GUILESS_MAIN(TestResultsList)
#include "tst_results_list.moc"
