#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/command_world.h"
#include "commands/extract/result_rule.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/list_filters.h"
#include "commands/lists/row_list.h"
#include "commands/lists/text_index.h"
#include "commands/lists/text_set.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/command_world.h"
#include "support/scripted_desktop.h"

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
        removeResults(w.world, main_window::kRemoveResultsContaining, w.window,
                      FilterMode::Containing);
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
        removeResults(w.world, main_window::kRemoveResultsContaining, w.window,
                      FilterMode::Containing);
        QCOMPARE(w.results.texts(), QStringList({kPath + " South"}));
        QCOMPARE(w.desktop.prompts, QStringList({"Remove results containing this text: "}));
        QCOMPARE(w.pointers, std::vector<Pointer>({Pointer::Busy, Pointer::Arrow}));

        // A text found in every row's path removes every row.
        w.add("West");
        w.desktop.inputs << "BOOK 1";
        removeResults(w.world, main_window::kRemoveResultsContaining, w.window,
                      FilterMode::Containing);
        QVERIFY(w.results.isEmpty());
        QVERIFY(w.desktop.messages.empty());
    }

    void removeResultsNotContaining() {
        World w;
        for (const char* text : {"North total", "South", "NORTH-east"}) w.add(text);
        w.desktop.inputs << "NoRtH";
        removeResults(w.world, main_window::kRemoveResultsNotContaining, w.window,
                      FilterMode::NotContaining);
        QCOMPARE(w.results.texts(), QStringList({"North total", "NORTH-east"}));
        QCOMPARE(w.desktop.prompts, QStringList({"Remove results not containing this text: "}));
    }

    void emptyAnswerOrEmptyList() {
        World w;
        w.add("x");
        removeResults(w.world, main_window::kRemoveResultsNotContaining, w.window,
                      FilterMode::NotContaining);  // Cancel
        QCOMPARE(w.results.count(), 1);
        QVERIFY(w.pointers.empty());

        World empty;
        removeResults(empty.world, main_window::kRemoveResultsContaining, empty.window,
                      FilterMode::Containing);  // empty answer: nothing at all
        QVERIFY(empty.desktop.messages.empty());
        empty.desktop.inputs << "x";
        removeResults(empty.world, main_window::kRemoveResultsContaining, empty.window,
                      FilterMode::Containing);
        QCOMPARE(empty.desktop.messages.size(), std::size_t(1));
        QCOMPARE(empty.desktop.messages[0].text, QString("There are no results to remove."));
        QCOMPARE(empty.desktop.messages[0].title, QString());
        QCOMPARE(empty.desktop.messages[0].buttons, Desktop::Buttons::Ok);
        QCOMPARE(empty.pointers, std::vector<Pointer>({Pointer::Busy, Pointer::Arrow}));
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

    // Rows are kept compactly (short texts copied into shared blocks, long ones kept whole), which
    // must not show: every text comes back exactly, whatever its length or characters, across
    // many blocks, after removals and filters, and with its origin.
    void rowsComeBackExactlyAsAppended() {
        RowList list;
        QStringList expected;
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        const QString pair = QString::fromUtf16(u"\U0001F600x");
        for (int i = 0; i < 60000; ++i) {
            QString text;
            switch (i % 6) {
                case 0:
                    text = QString::number(i);
                    break;
                case 1:
                    text = QString(31, QChar('a' + i % 26));
                    break;
                case 2:
                    text = QString(32 + i % 100, QChar('A' + i % 26));
                    break;
                case 3:
                    text = i % 12 == 3 ? QString() : QString("");
                    break;
                case 4:
                    text = nul + QString::number(i);
                    break;
                default:
                    text = pair;
                    break;
            }
            expected << text;
            list.append(text,
                        {"/b" + QString::number(i / 1000) + ".xlsx", "S", std::uint32_t(i), 2});
        }
        QCOMPARE(list.texts(), expected);
        QCOMPARE(list.origin(59999).describe(), QString("S!C60000 in /b59.xlsx"));

        // What the list hands out is the caller's own: changing it changes no row.
        QString first = list.text(0), next = list.text(6);
        QVERIFY(!first.isSharedWith(next));
        first.append(QStringLiteral("changed"));
        QCOMPARE(list.text(0), QString("0"));
        QCOMPARE(list.text(6), QString("6"));

        // A snapshot keeps the rows it was taken with while the list changes and even goes.
        auto list2 = std::make_unique<RowList>();
        list2->append("kept");
        list2->append(expected[2]);
        const RowList::Texts taken = list2->snapshot();
        list2->removeAt(0);
        list2->append("later");
        list2.reset();
        QCOMPARE(taken.size(), qsizetype(2));
        QCOMPARE(taken[0], QString("kept"));
        QCOMPARE(taken[1], expected[2]);

        // The exact-text test follows removals and filters over every kind of row.
        QVERIFY(list.containsExact(expected[7]) && list.containsExact(expected[8]));
        QVERIFY(list.containsExact(nul + "4") && list.containsExact(QString()));
        QVERIFY(!list.containsExact("a"));
        list.removeAt(4);  // nul + "4"
        QVERIFY(!list.containsExact(nul + "4"));
        list.retain([](const QString& row) { return !row.startsWith('a'); });
        expected.removeAt(4);
        expected.removeIf([](const QString& row) { return row.startsWith('a'); });
        QCOMPARE(list.texts(), expected);
        QVERIFY(!list.containsExact(nul + "10"));
        QVERIFY(list.containsExact(expected[2]) && list.containsExact(pair));
        QCOMPARE(list.origin(1).describe(), QString("S!C2 in /b0.xlsx"));
        list.append("tail");
        QCOMPARE(list.text(list.count() - 1), QString("tail"));
    }

    // A long text given again (a stored text standing in many cells) may share one copy, but a
    // buffer that holds another text by now must not pass for the one before; texts copied out
    // of blocks that a filter drops stay whole.
    void longTextsGivenAgainStayExact() {
        RowList list;
        QStringList expected;
        // Appends `text` as a command gives it, held by nothing else.
        const auto add = [&](const QString& text) {
            list.append(text);
            expected << QString(text.constData(), text.size());
        };
        QString reused(40, 'x');  // one buffer, changed in place between rows
        const QString label(50, 'z'), shared(2000, 'y');
        const QString held = QString(60, 'h'), holder = held;
        for (int i = 0; i < 300; ++i) {
            reused[i % 40] = QChar('a' + i % 26);
            add(reused);
            add(label);
            add(held);
            add(shared);
        }
        reused.resize(33);  // the same buffer, shorter
        add(reused);
        QCOMPARE(list.texts(), expected);
        list.retain([](const QString& row) { return !row.startsWith('h'); });
        expected.removeIf([](const QString& row) { return row.startsWith('h'); });
        QCOMPARE(list.texts(), expected);
        QVERIFY(list.containsExact(reused) && list.containsExact(label));
        QVERIFY(!list.containsExact(holder));
    }

    // The exact-text test against a scan of the rows, over many appends and removals of texts
    // of every kind (short ones in blocks, long ones shared, equal texts in many rows), enough
    // for the index to grow several times and to move entries back when one goes.
    void exactTestAgreesWithAScanOverManyChanges() {
        RowList list;
        QStringList rows;
        std::uint32_t seed = 12345;
        const auto next = [&seed](std::uint32_t below) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % below;
        };
        const QString longText(1500, 'L');
        const auto textOf = [&](std::uint32_t n) {
            switch (n % 5) {
                case 0:
                    return QString::number(n % 97);  // many rows share these
                case 1:
                    return QString(40, QChar('a' + n % 26)) + QString::number(n % 13);
                case 2:
                    return n % 7 == 0 ? longText : longText + QString::number(n % 5);
                case 3:
                    return QString();
                default:
                    return QString::number(n);
            }
        };
        list.prefetchExactText(TextIndex::hashOf(QString("0")));  // before there is an index
        QVERIFY(!list.containsExact("0"));  // the index starts here, over no rows
        for (int round = 0; round < 6000; ++round) {
            if (rows.isEmpty() || next(3) != 0) {
                const QString text = textOf(next(4000));
                // Half the rows come with their hash worked out ahead, as the walks give them.
                if (round % 2 == 0) {
                    list.append(text, {}, TextIndex::hashOf(text));
                } else {
                    list.append(text);
                }
                rows << text;
            } else {
                const int at = static_cast<int>(next(static_cast<std::uint32_t>(rows.size())));
                list.removeAt(at);
                rows.removeAt(at);
            }
            const QString asked = textOf(next(4000));
            // Readying a test reads the index where it stands, whatever it holds there.
            list.prefetchExact(TextIndex::hashOf(asked));
            list.prefetchExactText(TextIndex::hashOf(asked));
            const bool listed = round % 3 == 0 ? list.containsExact(asked, TextIndex::hashOf(asked))
                                               : list.containsExact(asked);
            if (listed != rows.contains(asked)) {
                QFAIL(qPrintable(QString("round %1: \"%2\"").arg(round).arg(asked.left(50))));
            }
        }
        for (const QString& row : std::as_const(rows)) QVERIFY(list.containsExact(row));
        while (!rows.isEmpty()) {
            const QString gone = rows.takeFirst();
            list.removeAt(0);
            QCOMPARE(list.containsExact(gone), rows.contains(gone));
        }
    }

    // The passed rows' texts answer as a set of them, through many growths of the table and
    // blocks: one-byte and UTF-16 texts (twins whose low bytes agree among them), empty ones,
    // texts of their own block, a text that is another's start; texts filed under one hash are
    // told apart by their characters; and a text costs a few bytes beside its characters.
    void passedTextsAnswerAsASet() {
        TextSet set;
        QSet<QString> reference;
        QVERIFY(!set.contains(QString("a"), TextIndex::hashOf(QString("a"))));
        set.prefetch(1);
        set.prefetchText(1);
        const auto insert = [&](const QString& text) {
            set.prefetch(TextIndex::hashOf(text));
            set.prefetchText(TextIndex::hashOf(text));
            // Most after the test that found the text missing, as the duplicate test asks: the
            // search that ended there serves, also right before the table grows.
            if (reference.size() % 4 == 0 || !set.contains(text, TextIndex::hashOf(text))) {
                set.insert(text, TextIndex::hashOf(text));
            }
            reference.insert(text);
        };
        const QString ownLatin(TextSet::kOwnBlock + 10, QChar(0xE9));
        const QString ownWide(TextSet::kOwnBlock / 2 + 10, QChar(0x4E2D));
        std::size_t characters = 0;
        for (int n = 0; n < 150000; ++n) {
            QString text = QString::number(n * 7919 % 1000003);
            if (n % 5 == 1) text += QChar(0x00E9);                    // Latin-1
            if (n % 5 == 2) text += QChar(0x01E9);                    // its UTF-16 twin
            if (n % 5 == 3) text += QString::fromUtf8("\U0001F600");  // a surrogate pair
            if (n % 997 == 0) text = n % 2 ? ownLatin + text : ownWide + text;
            characters += static_cast<std::size_t>(text.size());
            insert(text);
            if (n % 3 == 0) insert(text);  // again: kept once
        }
        insert(QString());
        QCOMPARE(set.size(), static_cast<std::size_t>(reference.size()));
        for (const QString& text : std::as_const(reference)) {
            if (!set.contains(text, TextIndex::hashOf(text))) QFAIL(qPrintable(text.left(40)));
        }
        for (const QString& probe :
             {QString("7919") + QChar(0x01E9), QString("7919") + QChar(0xE9), QString("791"),
              QString("79190"), ownLatin, ownWide, QString(ownLatin).replace(5, 1, QChar(0x01E9)),
              QString("15838") + QChar(0xD83D)}) {
            QCOMPARE(set.contains(probe, TextIndex::hashOf(probe)), reference.contains(probe));
        }
        // The table and the blocks, beside the characters themselves (about 50 own blocks of
        // 32 to 64 KB hold most of those).
        QVERIFY2(set.footprint() < 2 * characters + 24 * reference.size(),
                 qPrintable(QString::number(set.footprint())));

        TextSet oneHash;
        oneHash.insert(QString("x"), 7);
        oneHash.insert(QString("y"), 7);
        oneHash.insert(QString("x"), 7);
        QCOMPARE(oneHash.size(), std::size_t{2});
        QVERIFY(oneHash.contains(QString("y"), 7));
        QVERIFY(!oneHash.contains(QString("z"), 7));
        // A text missing, then another of the same hash kept: the search for the first doesn't
        // stand for the second.
        const QString p("p"), q("q");
        QVERIFY(!oneHash.contains(p, 7));
        oneHash.insert(q, 7);
        oneHash.insert(p, 7);
        QVERIFY(oneHash.contains(p, 7) && oneHash.contains(q, 7));
        QCOMPARE(oneHash.size(), std::size_t{4});
        // Under one hash, texts that differ in one character anywhere are told apart.
        const QString mid = QString(40, QChar(0xE9)) + "tail";
        for (const QString& text : {ownLatin, ownWide, mid}) oneHash.insert(text, 7);
        for (const QString& text : {ownLatin, ownWide, mid}) {
            QVERIFY(oneHash.contains(text, 7));
            for (const qsizetype at :
                 {qsizetype(0), qsizetype(5), qsizetype(20), text.size() - 1}) {
                QString changed = text;
                changed[at] = QChar(changed[at].unicode() ^ 0x100);
                QVERIFY(!oneHash.contains(changed, 7));
            }
        }
        oneHash.clear();
        QVERIFY(oneHash.empty());
        QVERIFY(!oneHash.contains(QString("x"), 7));
        oneHash.insert(QString("x"), 7);
        QVERIFY(oneHash.contains(QString("x"), 7));
    }

    // What keeps a long run small: a very long text and a long one held elsewhere too share the
    // caller's characters (the same one again its entry), short ones stand one after another in
    // a block, a copy asked for is a copy, and blocks released still hold their texts. Rows of
    // one workbook and sheet share one source.
    void storesShareWhatTheyMay() {
        TextStore store;
        const QString veryLong(1500, 'v'), held(40, 'h'), holder = held;
        const TextPlace a = store.keep(veryLong), again = store.keep(veryLong);
        QCOMPARE(store.view(a).data(), veryLong.constData());
        QCOMPARE(again.chunk, a.chunk);
        QCOMPARE(store.view(store.keep(held)).data(), held.constData());
        const TextPlace copied = store.keep(veryLong, false);
        QVERIFY(store.view(copied).data() != veryLong.constData());
        QCOMPARE(store.view(copied), QStringView(veryLong));
        const TextPlace one = store.keep("one"), two = store.keep("two");
        QCOMPARE(two.chunk, one.chunk);
        QCOMPARE(two.offset, one.offset + 3);
        const std::vector<QString> blocks = store.release();
        QVERIFY(store.chunks().empty());
        QCOMPARE(TextStore::view(blocks, two), QStringView(u"two"));

        OriginTable origins;
        const QString file = "/d/a.xlsx";
        const std::uint32_t first = origins.sourceOf({file, "S1", 0, 0});
        QCOMPARE(origins.sourceOf({file, "S1", 5, 5}), first);
        const std::uint32_t next = origins.sourceOf({file, "S2", 0, 0});
        QCOMPARE(next, first + 1);
        QCOMPARE(origins.sheet(next), QString("S2"));
        QCOMPARE(origins.sourceOf({}), OriginTable::kNoSource);
        QVERIFY(origins.file(OriginTable::kNoSource).isEmpty());
    }

    // A hash given for one text serves that text only: pointed at the next text, the rule works
    // its hash out again, so each row is found under its own.
    void aKnownHashServesOneText() {
        World w;
        ResultRule rule(w.world, ResultRule::withDuplicateTest(100, -1));
        const QString alpha = "alpha", bravo = "bravo";
        const ResultOrigin origin;
        const auto add = [&](const QString& text, bool hashed) {
            rule.refer(kPath, text, text, origin);
            if (hashed) rule.knowTestHash(TextIndex::hashOf(text));
            for (int step = rule.first(); step != -1;) step = rule.run(step, nullptr);
        };
        add(alpha, true);
        add(bravo, false);
        add(alpha, true);
        add(bravo, false);
        QCOMPARE(w.results.texts(), QStringList({alpha, bravo}));
        QVERIFY(w.results.containsExact(bravo));
        QVERIFY(w.results.containsExact(alpha));
        QVERIFY(!w.results.containsExact("charlie"));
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

    // A sink that keeps the texts for the duplicate test: the rows it is handed, in order, are
    // those a list that keeps its rows ends with, for texts of every kind (short, long and held
    // elsewhere, very long, a buffer changed in place, empty) and the path shown or not; no row
    // is kept, and the test answers as over the kept rows.
    void aSinkKeepingTextsPassesOnWhatTheListWouldHold() {
        World kept, passed;
        QStringList rows;
        passed.results.setSink(
            [&rows](const QString& text, const ResultOrigin& origin) {
                rows << text + '@' + origin.cell();
            },
            RowList::SinkKeeps::TextsForTest);
        QString reused(40, 'r');  // one buffer, changed in place between results
        const QString held(50, 'h'), holder = held, veryLong(3000, 'v');
        const ResultOrigin at{kPath, "S", 1, 2};
        const auto addBoth = [&](const QString& text, bool show, bool hashed) {
            for (World* w : {&kept, &passed}) {
                w->show = show;
                ResultRule rule(w->world, ResultRule::withDuplicateTest(100, -1));
                rule.refer(kPath, text, text, at);
                if (hashed) rule.knowTestHash(TextIndex::hashOf(text));
                for (int step = rule.first(); step != -1;) step = rule.run(step, nullptr);
            }
        };
        for (int round = 0; round < 3; ++round) {
            for (const QString& text : {QString("a"), held, veryLong, QString(), QString("a")}) {
                addBoth(text, round == 1, round == 2);
            }
            reused[round] = 'x';
            addBoth(reused, false, true);
            addBoth(reused, false, false);
        }
        QStringList expected;
        for (const QString& text : kept.results.texts()) expected << text + "@C2";
        QCOMPARE(rows, expected);
        QCOMPARE(passed.results.count(), 0);
        for (const QString& probe : {QString("a"), held, veryLong, QString(), reused,
                                     QString(40, 'r'), kPath + " a", QString("b")}) {
            QCOMPARE(passed.results.containsExact(probe), kept.results.containsExact(probe));
        }
    }
};

QTEST_GUILESS_MAIN(TestResultsList)
#include "tst_results_list.moc"
