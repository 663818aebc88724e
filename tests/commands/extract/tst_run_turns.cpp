#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "commands/command_world.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/extract/extract_containing.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/extract/extract_without.h"
#include "commands/extract/run_reader.h"
#include "commands/lists/row_list.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/run_control.h"
#include "support/command_world.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;

namespace {

// A scripted person who may act at each turn the run gives the event loop; the turn's number
// (from 1) and the workbook the run last told as its progress are handed over.
class TurningDesktop : public ScriptedDesktop {
public:
    std::function<void(int turn)> onTurn;
    void processEvents() override {
        ScriptedDesktop::processEvents();
        if (onTurn) onTurn(yields);
    }
};

using World = testing::TestWorld<TurningDesktop>;
using Command = std::function<void(World&)>;

// What a run leaves: its rows, its messages, and the last pointer it showed.
struct Outcome {
    QStringList rows, messages;
    QList<int> steps;
    Pointer lastPointer = Pointer::Arrow;
    QList<int> progress;  // the workbooks told, 0 for "done"
};

// Runs `command` over `files`; `atTurn` acts at each turn, knowing the workbook the run is at.
Outcome run(const QStringList& files, const Command& command, int readAhead = 3,
            const std::function<void(World&, int turn, int workbook)>& atTurn = {}) {
    World w;
    w.world.readAhead = readAhead;
    for (const QString& file : files) w.files.append(file);
    Outcome out;
    w.window.showProgress = [&out](int current, int) { out.progress << current; };
    if (atTurn) {
        w.desktop.onTurn = [&](int turn) {
            atTurn(w, turn, out.progress.isEmpty() ? 0 : out.progress.last());
        };
    }
    command(w);
    out.rows = w.results.texts();
    for (const auto& m : w.desktop.messages) out.messages << m.text;
    out.steps = testing::reportedSteps(w.desktop);
    if (!w.pointers.empty()) out.lastPointer = w.pointers.back();
    return out;
}

// The seven extraction commands, with inputs that find rows in every test workbook.
QList<std::pair<const char*, Command>> sevenCommands() {
    return {
        {"all",
         [](World& w) { extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window); }},
        {"containing",
         [](World& w) {
             w.keep = true;
             extractCellsContaining(w.world, main_window::kExtractContaining, w.window,
                                    [] { return QStringLiteral("cell"); });
         }},
        {"without",
         [](World& w) {
             w.keep = true;
             extractCellsWithout(w.world, main_window::kExtractWithout, w.window,
                                 QStringLiteral("zzz"));
         }},
        {"location",
         [](World& w) {
             extractCellsByLocation(w.world, main_window::kExtractByLocation, w.window,
                                    QStringLiteral("A1,B2"));
         }},
        {"block",
         [](World& w) {
             extractCellBlock(w.world, cell_block_window::kExtract, w.window, QStringLiteral("A1"),
                              QStringLiteral("B3"), QStringLiteral("S"));
         }},
        {"between",
         [](World& w) {
             w.keep = true;
             extractBetween(w.world, between_window::kExtract, w.window, QStringLiteral("["),
                            QStringLiteral("]"));
         }},
        {"sets",
         [](World& w) {
             w.keep = true;
             extractTextSets(w.world, text_sets_window::kExtract, w.window,
                             {QStringLiteral("cell")});
         }},
    };
}

}  // namespace

// Every extraction command gives the event loop a turn at each workbook, holds the program's one
// run while it works, stops when asked with the rows done so far, and tells a cause that fails
// every remaining workbook once.
class TestRunTurns : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList books_;  // 20 small workbooks, each with rows of its own

    void addCommands() {
        QTest::addColumn<Command>("command");
        for (const auto& [name, command] : sevenCommands()) QTest::newRow(name) << command;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        QVERIFY(QDir(dir_.path()).mkpath("books"));
        for (int i = 1; i <= 20; ++i) {
            const QString path =
                dir_.filePath(QStringLiteral("books/book%1.xlsx").arg(i, 2, 10, QChar('0')));
            testing::XlsxFixture book(path);
            book.sheet("S");
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 2; ++col) {
                    book.text(row, col, QStringLiteral("[cell %1.%2.%3]").arg(i).arg(row).arg(col));
                }
            }
            QVERIFY(book.close());
            books_ << path;
        }
    }

    void everyCommandTurnsAtEachWorkbook_data() { addCommands(); }
    void everyCommandTurnsAtEachWorkbook() {
        QFETCH(Command, command);
        for (const int readAhead : {0, 3}) {
            int turns = 0;
            QList<int> workbooksAtTurns;
            const Outcome out = run(books_, command, readAhead, [&](World&, int turn, int at) {
                turns = turn;
                if (workbooksAtTurns.isEmpty() || workbooksAtTurns.last() != at) {
                    workbooksAtTurns << at;
                }
            });
            QVERIFY2(turns >= 20, qPrintable(QString::number(turns)));
            QList<int> each;
            for (int i = 1; i <= 20; ++i) each << i;
            QCOMPARE(workbooksAtTurns, each);  // a turn while at each, in order
            QVERIFY(out.rows.size() >= 20);
            QVERIFY(out.messages.isEmpty());
        }
    }

    // A command started while another runs does nothing at all: no row, no message, and the
    // first run's rows are those of an undisturbed run. The run is free again afterwards.
    void aSecondCommandDuringARunDoesNothing_data() { addCommands(); }
    void aSecondCommandDuringARunDoesNothing() {
        QFETCH(Command, command);
        const auto all = sevenCommands().front().second;
        const Outcome alone = run(books_.mid(0, 4), command);
        std::shared_ptr<RunControl> runs;
        const Outcome disturbed = run(books_.mid(0, 4), command, 3, [&](World& w, int turn, int) {
            runs = w.world.runs;
            QVERIFY(w.world.runs->running());
            if (turn == 2) {
                for (const auto& [name, other] : sevenCommands()) other(w);
            }
        });
        QCOMPARE(disturbed.rows, alone.rows);
        QCOMPARE(disturbed.messages, alone.messages);
        QVERIFY(runs && !runs->running());

        World w;
        w.files.append(books_.first());
        all(w);
        QCOMPARE(w.results.count(), 6);
    }

    // Asked to stop at the turn of a workbook, a run keeps exactly the rows of the workbooks
    // before it, tells nothing, and shows the arrow again; asked at any other turn, its rows are
    // the first rows of an undisturbed run.
    void aStoppedRunKeepsTheRowsDoneBefore_data() { addCommands(); }
    void aStoppedRunKeepsTheRowsDoneBefore() {
        QFETCH(Command, command);
        const QStringList books = books_.mid(0, 6);
        const Outcome whole = run(books, command);
        for (const int stopAt : {1, 2, 4, 6}) {
            std::shared_ptr<RunControl> runs;
            const Outcome stopped = run(books, command, 3, [&](World& w, int, int at) {
                runs = w.world.runs;
                if (at == stopAt) w.world.runs->requestStop();
            });
            QCOMPARE(stopped.rows, run(books.mid(0, stopAt - 1), command).rows);
            QVERIFY(stopped.messages.isEmpty());
            QCOMPARE(stopped.lastPointer, Pointer::Arrow);
            QCOMPARE(stopped.progress.last(), 0);  // the caption shows no progress any more
            QVERIFY(runs->lastRunStopped());
            QCOMPARE(runs->workbookAt(), stopAt - 1);
            QCOMPARE(runs->workbookCount(), 6);
            QVERIFY(!runs->stopRequested());  // the next run goes on
        }
        for (int stopTurn = 1;; ++stopTurn) {
            bool reached = false;
            const Outcome stopped = run(books, command, 3, [&](World& w, int turn, int) {
                if (turn == stopTurn) {
                    reached = true;
                    w.world.runs->requestStop();
                }
            });
            if (!reached) break;
            QVERIFY(stopped.rows.size() <= whole.rows.size());
            QCOMPARE(stopped.rows, whole.rows.mid(0, stopped.rows.size()));
            QVERIFY(stopped.messages.isEmpty());
        }
    }

    // The list emptied during a run is told once, for the first entry it no longer has (the
    // workbook the run was opening is read to its end).
    void anEmptiedListIsToldOnce_data() { addCommands(); }
    void anEmptiedListIsToldOnce() {
        QFETCH(Command, command);
        const Outcome out = run(books_, command, 3, [](World& w, int, int at) {
            if (at == 3) w.files.clear();
        });
        QCOMPARE(out.steps.size(), 1);
        QVERIFY(out.messages.first().contains("no entry 4"));
        QCOMPARE(out.rows, run(books_.mid(0, 3), command).rows);
        QCOMPARE(out.lastPointer, Pointer::Arrow);
    }

    // The folder of the remaining workbooks gone during a run: the first that fails to open is
    // told, and the run ends. One missing workbook among others is still told by itself and the
    // run goes on.
    void aVanishedFolderIsToldOnce_data() { addCommands(); }
    void aVanishedFolderIsToldOnce() {
        QFETCH(Command, command);
        QTemporaryDir dir;
        QStringList copies;
        for (int i = 0; i < 6; ++i) {
            const QString copy = dir.filePath(QStringLiteral("part/b%1.xlsx").arg(i));
            QVERIFY(QDir(dir.path()).mkpath("part"));
            QVERIFY(QFile::copy(books_[i], copy));
            copies << copy;
        }
        const QStringList firstTwo = run(copies.mid(0, 2), command).rows;
        const Outcome out = run(copies, command, 3, [&](World&, int, int at) {
            if (at == 3 && QDir(dir.filePath("part")).exists()) {
                QVERIFY(QDir(dir.filePath("part")).removeRecursively());
            }
        });
        QCOMPARE(out.steps.size(), 1);
        QVERIFY(out.messages.first().contains("b2.xlsx"));
        QCOMPARE(out.rows, firstTwo);
        QVERIFY(!out.rows.isEmpty());
        QCOMPARE(out.lastPointer, Pointer::Arrow);

        // Only the third gone: its own reports, and the rows of all the others.
        QVERIFY(QDir(dir.path()).mkpath("part"));
        for (int i = 0; i < 6; ++i) QVERIFY(QFile::copy(books_[i], copies[i]));
        QVERIFY(QFile::remove(copies[2]));
        const Outcome one = run(copies, command);
        QVERIFY(!one.steps.isEmpty());
        QVERIFY(one.rows.size() > out.rows.size());
    }
    // A workbook read on the run's own thread (no reads ahead) gives up once the run is asked to
    // stop, as a long search for its password must; and the password that opened a workbook is
    // the first tried on the next.
    void aReadOnTheRunsThreadStopsWhenAsked() {
        World w;
        const QString book = QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/encrypted/date_secret.xls");
        for (const char* password : {"wrong", "other", "secret"}) w.world.passwords->add(password);
        const host::Application::Reader read = readerWithPasswords(w.world);
        QVERIFY(!read(book).sheets.empty());
        QCOMPARE(w.world.passwords->passwords().front(), QString("secret"));
        w.world.runs->requestStop();
        QVERIFY_THROWS_EXCEPTION(RunStopped, read(book));
    }
};

QTEST_GUILESS_MAIN(TestRunTurns)
#include "tst_run_turns.moc"
