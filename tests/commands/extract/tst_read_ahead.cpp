#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>

#include "commands/command_world.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/extract/extract_containing.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/extract/extract_without.h"
#include "commands/extract/read_ahead.h"
#include "commands/lists/row_list.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "host/core/workbook_data.h"
#include "host/model/host.h"
#include "host/open/workbook_file.h"
#include "support/command_world.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;

namespace {

// A scripted person who may act while a command yields.
class YieldingDesktop : public ScriptedDesktop {
public:
    std::function<void(int yield)> onYield;
    void processEvents() override {
        ScriptedDesktop::processEvents();
        if (onYield) onYield(yields);
    }
};

using World = testing::TestWorld<YieldingDesktop>;
using Command = std::function<void(World&)>;

// Everything a run shows: its rows with their origins, every message and error report, and what
// it showed on its window.
struct Seen {
    QStringList rows, origins, messages, headers;
    std::vector<Pointer> pointers;
    QList<std::pair<int, int>> progress;

    explicit Seen(const World& w, QList<std::pair<int, int>> shown)
        : rows(w.results.texts()), headers(w.headers), pointers(w.pointers), progress(shown) {
        for (int i = 0; i < w.results.count(); ++i) origins << w.results.origin(i).describe();
        for (const auto& m : w.desktop.messages) messages << m.title + '|' + m.text;
    }
};

Seen runOnce(const QStringList& files, int readAhead, const Command& command,
             const std::function<void(World&)>& prepare = {}) {
    World w;
    w.world.readAhead = readAhead;
    for (const QString& file : files) w.files.append(file);
    QList<std::pair<int, int>> progress;
    w.window.showProgress = [&progress](int current, int total) {
        progress << std::pair(current, total);
    };
    if (prepare) prepare(w);
    command(w);
    return Seen(w, progress);
}

void compareSeen(const Seen& direct, const Seen& ahead) {
    QCOMPARE(ahead.rows, direct.rows);
    QCOMPARE(ahead.origins, direct.origins);
    QCOMPARE(ahead.messages, direct.messages);
    QCOMPARE(ahead.headers, direct.headers);
    QCOMPARE(ahead.pointers, direct.pointers);
    QCOMPARE(ahead.progress, direct.progress);
}

}  // namespace

// Reading the next workbooks ahead on other threads changes nothing a run shows: the same rows
// in the same order, the same messages and error reports at the same steps, whatever happens to
// the file list or the files while the run yields.
class TestReadAhead : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList files_;  // the samples, the corpus, and files that fail in several ways

    // Four copies of a workbook of kBigBookStrings distinct strings, whose reading takes some
    // tens of MB, written once.
    static constexpr int kBigBookStrings = 150000;
    QStringList bigBooks_;
    QStringList bigBooks() {
        if (!bigBooks_.isEmpty()) return bigBooks_;
        const QString first = dir_.filePath("big1.xlsx");
        testing::XlsxFixture book(first);
        book.sheet("S");
        for (int i = 0; i < kBigBookStrings; ++i) {
            book.text(i / 10, i % 10,
                      QString("a text of its own, number %1, long enough to count").arg(i));
        }
        if (!book.close()) return {};
        QStringList books{first};
        for (int i = 2; i <= 4; ++i) {
            books << dir_.filePath(QString("big%1.xlsx").arg(i));
            if (!QFile::copy(first, books.last())) return {};
        }
        return bigBooks_ = books;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        const QString samples = dir_.filePath("Samples");
        QCOMPARE(QProcess::execute(CELLGRAIN_MAKE_SAMPLES, {samples}), 0);
        for (const QString& name : QDir(samples).entryList(QDir::Files, QDir::Name)) {
            files_ << samples + '/' + name;
        }
        QVERIFY(files_.size() >= 3);
        QFile broken(dir_.filePath("broken.xlsx"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("PK\3\4 this is no workbook");
        broken.close();
        files_.insert(1, broken.fileName());
        files_.insert(2, dir_.filePath("missing.xlsx"));
        files_.insert(3, files_[0]);  // a file listed twice
        const QDir corpus(CELLGRAIN_CORPUS_DIR);
        for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
            files_ << corpus.filePath(name);
        }
    }

    void everyCommandShowsTheSame_data() {
        QTest::addColumn<Command>("command");
        QTest::newRow("all") << Command(
            [](World& w) { extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window); });
        QTest::newRow("all, paths shown") << Command([](World& w) {
            w.show = true;
            extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        });
        QTest::newRow("containing") << Command([](World& w) {
            extractCellsContaining(w.world, main_window::kExtractContaining, w.window,
                                   [] { return QStringLiteral("a"); });
        });
        QTest::newRow("without") << Command([](World& w) {
            extractCellsWithout(w.world, main_window::kExtractWithout, w.window,
                                QStringLiteral("e"));
        });
        QTest::newRow("location") << Command([](World& w) {
            extractCellsByLocation(w.world, main_window::kExtractByLocation, w.window,
                                   QStringLiteral("A1, b2,C3"));
        });
        QTest::newRow("block") << Command([](World& w) {
            extractCellBlock(w.world, cell_block_window::kExtract, w.window, QStringLiteral("a2"),
                             QStringLiteral("B4"), QStringLiteral("prices"));
        });
        QTest::newRow("between") << Command([](World& w) {
            w.keep = true;
            extractBetween(w.world, between_window::kExtract, w.window, QStringLiteral("a"),
                           QStringLiteral(","));
        });
        QTest::newRow("sets") << Command([](World& w) {
            extractTextSets(w.world, text_sets_window::kExtract, w.window,
                            {QStringLiteral("PEN"), QStringLiteral("pack")});
        });
    }
    void everyCommandShowsTheSame() {
        QFETCH(Command, command);
        const Seen direct = runOnce(files_, 0, command);
        QVERIFY(!direct.rows.isEmpty());
        QVERIFY(!direct.messages.isEmpty());  // the broken and the missing file
        for (const int ahead : {1, 3, 8}) compareSeen(direct, runOnce(files_, ahead, command));
    }

    // Entries removed while a command yields: each entry is opened as the list reads at its turn,
    // never as it was read ahead.
    void aListChangedWhileTheRunYields() {
        const Command containing = [](World& w) {
            extractCellsContaining(w.world, main_window::kExtractContaining, w.window,
                                   [] { return QStringLiteral("e"); });
        };
        const auto removeSecondAndFourth = [](World& w) {
            w.desktop.onYield = [&w](int yield) {
                if (yield != 1) return;
                w.files.removeAt(3);
                w.files.removeAt(1);
            };
        };
        const QStringList files = files_.mid(0, 8);
        const Seen direct = runOnce(files, 0, containing, removeSecondAndFourth);
        QVERIFY(direct.messages.size() >= 1);  // the entries the shorter list no longer has
        compareSeen(direct, runOnce(files, 3, containing, removeSecondAndFourth));

        const auto clearAll = [](World& w) {
            w.desktop.onYield = [&w](int yield) {
                if (yield == 1) w.files.clear();
            };
        };
        compareSeen(runOnce(files, 0, containing, clearAll),
                    runOnce(files, 3, containing, clearAll));
    }

    // A pipe is never read ahead: a run that passes it by (the list shrank) ends, as it does
    // without read-ahead, instead of waiting for the pipe.
    void aPipeIsNeverReadAhead() {
        const QString pipe = dir_.filePath("pipe.xlsx");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const Command containing = [](World& w) {
            extractCellsContaining(w.world, main_window::kExtractContaining, w.window,
                                   [] { return QStringLiteral("e"); });
        };
        const auto dropThePipe = [](World& w) {
            w.desktop.onYield = [&w](int yield) {
                if (yield == 1) w.files.removeAt(w.files.count() - 1);
            };
        };
        const QStringList files = {files_[0], files_[4], pipe};
        compareSeen(runOnce(files, 0, containing, dropThePipe),
                    runOnce(files, 3, containing, dropThePipe));
        QFile::remove(pipe);
    }

    // A workbook rewritten while the run works on an earlier one is read as it is at its turn.
    void aFileChangedOnDiskIsReadAgain() {
        const QString first = dir_.filePath("first.xlsx"), later = dir_.filePath("later.xlsx");
        const auto write = [](const QString& path, const QString& text) {
            testing::XlsxFixture book(path);
            book.sheet("S").text(0, 0, text);
            return book.close();
        };
        QVERIFY(write(first, "one"));
        const Command containing = [](World& w) {
            extractCellsContaining(w.world, main_window::kExtractContaining, w.window,
                                   [] { return QStringLiteral("o"); });
        };
        // Without a text, whose walk of each workbook is made as it is read ahead.
        const Command without = [](World& w) {
            extractCellsWithout(w.world, main_window::kExtractWithout, w.window,
                                QStringLiteral("z"));
        };
        for (const Command& command : {containing, without}) {
            for (const int ahead : {0, 3}) {
                QVERIFY(write(later, "old"));
                const Seen seen =
                    runOnce({first, later}, ahead, command, [&write, later](World& w) {
                        w.desktop.onYield = [&write, later](int yield) {
                            if (yield == 1) QVERIFY(write(later, "a longer text now"));
                        };
                    });
                QCOMPARE(seen.rows, QStringList({"one", "a longer text now"}));
            }
        }
    }

    // A walk made as a workbook is read ahead comes with that workbook only, and collects what a
    // walk of the workbook handed over collects; a workbook read at its turn comes without one.
    void aWalkComesWithItsWorkbook() {
        // The samples, one listed twice, then files that fail.
        const QStringList planned = QStringList{files_[0]} + files_.mid(3, 4) + files_.mid(1, 2);
        const auto texts = [](const CollectedTexts& walked) {
            QStringList seen;
            for (std::size_t i = 0; i < walked.size(); ++i) {
                seen << walked.text(i).toString() + '@' + walked.sheet(i) + '!' +
                            QString::number(walked.row(i)) + ',' +
                            QString::number(walked.column(i));
            }
            return seen;
        };
        const std::atomic<bool> never{false};
        ReadAhead ahead(planned, 3, 2, ReadAhead::kDefaultMemoryCap, {},
                        [](const host::Workbook& book, const std::atomic<bool>& stop) {
                            return withoutTextWalk(book, QStringLiteral("e"), stop, nullptr);
                        });
        QTest::qSleep(300);  // time for the first reads, which are then handed over
        int walks = 0;
        for (const QString& path : {planned[0], planned[1], planned[3], planned[2], planned[4],
                                    files_.last(), planned[6], planned[5]}) {
            const int before = ahead.handedOver();
            std::optional<host::WorkbookData> data;
            try {
                data.emplace(ahead.take(path));
            } catch (const host::HostError&) {
                QVERIFY(!ahead.takeWalk());
                continue;
            }
            std::optional<CollectedTexts> walked = ahead.takeWalk();
            QCOMPARE(walked.has_value(), ahead.handedOver() > before);
            QVERIFY(!ahead.takeWalk());  // once only
            if (!walked) continue;
            ++walks;
            const host::Workbook book(path, std::move(*data));
            QCOMPARE(texts(*walked), texts(withoutTextWalk(book, QStringLiteral("e"), never, {})));
        }
        QVERIFY(walks > 0);
    }

    // Progress is told for each workbook of a run over several, and cleared at the end; a run
    // over one workbook tells none.
    void progressIsToldPerWorkbook() {
        const Command all = [](World& w) {
            extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        };
        const Seen three = runOnce(files_.mid(0, 3), 3, all);
        QCOMPARE(three.progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}, {0, 0}}));
        QVERIFY(runOnce(files_.mid(0, 1), 3, all).progress.isEmpty());
    }

    // Reads under way count against the memory cap: under a cap far below what one workbook's
    // reading takes, every read holds back until the run asks for its workbook, which is then
    // read whole without waiting, and at no time do the reads hold much more than that one
    // workbook. The workbook the run works on counts too: its successor holds back meanwhile. A
    // read held back still stops when the reads are dropped.
    void readsUnderWayCountAgainstTheCap() {
        const QStringList books = bigBooks();
        QVERIFY(!books.isEmpty());
        std::uint64_t one = 0;  // what reading one of them holds at most
        {
            ReadAhead ahead(books.mid(0, 1), 1, 1, 1);
            QTRY_VERIFY(ahead.mostHeld() > 0);  // its read under way
            QCOMPARE(ahead.take(books[0]).strings.size(), std::size_t(kBigBookStrings));
            QCOMPARE(ahead.handedOver(), 1);
            one = ahead.mostHeld();
            QVERIFY(one > (std::uint64_t(8) << 20));
        }
        {
            ReadAhead ahead(books, 3, 3, 1);
            QTest::qWait(300);  // time for the reads to overrun, were they not held back
            // Nothing asked for yet: each of the three reads counts its file, a step of its
            // budget, and waits; unheld, each would take a whole workbook's reading.
            QVERIFY2(ahead.mostHeld() < one,
                     qPrintable(QString("%1 held before anything was asked for, one workbook %2")
                                    .arg(ahead.mostHeld())
                                    .arg(one)));
            // Each taken in turn comes whole, though the cap is long past.
            for (const QString& path : books) {
                QCOMPARE(ahead.take(path).strings.size(), std::size_t(kBigBookStrings));
            }
            QVERIFY2(
                ahead.mostHeld() < one + one / 2,
                qPrintable(
                    QString("%1 held at once, one workbook %2").arg(ahead.mostHeld()).arg(one)));
        }
        {
            // Dropped while the reads are held back: they stop, nothing hangs.
            ReadAhead ahead(books, 3, 3, 1);
            QTRY_VERIFY(ahead.mostHeld() > 0);
        }
    }

    // Read ahead with its sheets left for later, a workbook counts the package kept for them;
    // handed over, it reads them on the run's thread, telling the read-ahead as they grow, while
    // the next read goes on and is handed over whole.
    void sheetsReadLaterAreCounted() {
        const QStringList books = bigBooks();
        QVERIFY(!books.isEmpty());
        host::SheetWanted later;
        later.onDemand = true;
        ReadAhead ahead(books.mid(0, 2), 2, 2, ReadAhead::kDefaultMemoryCap, {}, WalkAhead(),
                        later);
        host::WorkbookData data = ahead.take(books[0]);
        QVERIFY(data.heldForLater >= std::uint64_t(QFileInfo(books[0]).size()));
        QVERIFY(ReadAhead::footprint(data) > data.heldForLater);
        QVERIFY(data.sheets.at(0).readLater && data.sheets[0].cells.empty());
        const host::Workbook book(books[0], std::move(data));
        QCOMPARE(book.worksheet(1).storedCells().size(), std::size_t(kBigBookStrings));
        host::WorkbookData next = ahead.take(books[1]);
        QCOMPARE(next.strings.size(), std::size_t(kBigBookStrings));
        const host::Workbook second(books[1], std::move(next));
        second.readEverySheet();
        QCOMPARE(second.worksheet(1).storedCells().size(), std::size_t(kBigBookStrings));
    }

    // A caller's keepWaiting that throws while a read is under way on a thread of its own: the
    // read is stopped and waited for, and the exception comes through.
    void aThrowingKeepWaitingEndsTheRead() {
        const QStringList books = bigBooks();
        QVERIFY(!books.isEmpty());
        int calls = 0;
        const auto throwing = [&calls]() -> bool {
            ++calls;
            throw std::runtime_error("no more waiting");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 ReadAhead::readWhileWaiting(books[0], throwing));
        QCOMPARE(calls, 1);
        ReadAhead ahead(books.mid(0, 2), 2, 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ahead.take(books[0], throwing));
        QCOMPARE(calls, 2);
        // The read given up is read again when asked for once more.
        QCOMPARE(ahead.take(books[1]).strings.size(), std::size_t(kBigBookStrings));
    }

    // The cache by itself: taken in another order than planned, under a memory cap that holds
    // nothing, or dropped with reads under way, every workbook still comes out whole, and every
    // failure as it is.
    void theCacheHandsOverWhateverIsAsked() {
        const QStringList planned = files_.mid(0, 3) + files_.mid(files_.size() - 5);
        // What reading gives: the sheets' names and cell counts, or the failure.
        const auto outcome = [](const std::function<host::WorkbookData()>& read) {
            try {
                QString seen;
                for (const host::SheetData& sheet : read().sheets) {
                    seen += sheet.name + ':' + QString::number(sheet.cells.size()) + ' ';
                }
                return seen;
            } catch (const host::HostError& error) {
                return error.message();
            }
        };
        const auto direct = [&outcome](const QString& path) {
            return outcome([&path] { return host::readWorkbookFile(path); });
        };
        {
            ReadAhead ahead(planned, 2, 2, 0);
            for (const QString& path : planned) {
                QCOMPARE(outcome([&] { return ahead.take(path); }), direct(path));
            }
            QVERIFY(ahead.handedOver() <= int(planned.size()));
        }
        {
            ReadAhead ahead(planned, 3, 2);
            // A path asked for out of turn, one never planned, then some of the rest.
            for (const QString& path :
                 {planned[3], files_[5], planned[1], planned[7], planned[2]}) {
                QCOMPARE(outcome([&] { return ahead.take(path); }), direct(path));
            }
        }
        // Dropped at once: the reads under way are waited for, none is left behind.
        { ReadAhead ahead(planned, 8, 2); }
    }
};

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_read_ahead.moc"
