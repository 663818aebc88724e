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
};

QTEST_GUILESS_MAIN(TestResultsList)
#include "tst_results_list.moc"
