// The window's prompt for the passwords of encrypted workbooks, driven through a scripted person:
// asked in list order, skipped, cancelled, wrong and asked again, or kept for the other
// workbooks, with or without reading ahead; a skipped workbook reported by none of the seven
// commands; and no password ever reaches the settings.
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/extract/extract_containing.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/extract/extract_without.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "support/command_world.h"

using namespace cellgrain;

namespace {

PasswordAnswer opening(const QString& password, bool forOthers) {
    return {PasswordAnswer::Choice::Open, password, forOthers};
}

PasswordAnswer choosing(PasswordAnswer::Choice choice) { return {choice, {}, false}; }

}  // namespace

class TestPasswordPrompt : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList books_;  // three copies of an xls saved with the password "secret"
    QStringList plainRows_;

    // Runs "Extract All Cells" over the three copies with the answers given.
    void run(testing::TestWorld<>& w, int readAhead, QList<PasswordAnswer> answers) {
        w.world.readAhead = readAhead;
        w.desktop.asksPasswords = true;
        for (const PasswordAnswer& answer : answers) w.desktop.passwordAnswers.enqueue(answer);
        for (const QString& book : books_) w.files.append(book);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
    }

    // The first line of each report of a workbook that didn't open (the steps that follow from
    // it report too).
    static QStringList openReports(const testing::TestWorld<>& w) {
        QStringList out;
        for (const auto& m : w.desktop.messages) {
            if (m.text.startsWith("Can't open")) out << m.text.section("\r\n", 0, 0);
        }
        return out;
    }

    QStringList timesThree(int n) const {
        QStringList out;
        for (int k = 0; k < n; ++k) out += plainRows_;
        return out;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        for (const char* name : {"a.xls", "b.xls", "c.xls"}) {
            books_ << dir_.filePath(name);
            QVERIFY(
                QFile::copy(QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/encrypted/date_secret.xls"),
                            books_.back()));
        }
        testing::TestWorld<> plain;
        plain.files.append(QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/corpus/calamine/date.xls"));
        extractAllCellsFromFile(plain.world, main_window::kExtractAll, plain.window);
        plainRows_ = plain.results.texts();
        QVERIFY(!plainRows_.isEmpty());
    }

    void readAhead_data() {
        QTest::addColumn<int>("readAhead");
        QTest::newRow("each at its turn") << 0;
        QTest::newRow("read ahead") << 3;
    }

    // A password kept for the other workbooks opens them without asking again, in this run and
    // the next; the settings never hold it.
    void keptForTheOtherWorkbooks_data() { readAhead_data(); }
    void keptForTheOtherWorkbooks() {
        QFETCH(int, readAhead);
        testing::TestWorld<> w;
        run(w, readAhead, {opening("secret", true)});
        QCOMPARE(w.desktop.passwordPrompts, QStringList{"a.xls"});
        QCOMPARE(w.results.texts(), timesThree(3));
        QVERIFY(w.desktop.messages.empty());

        w.results.clear();
        w.files.clear();
        run(w, readAhead, {});
        QCOMPARE(w.desktop.passwordPrompts.size(), 1);
        QCOMPARE(w.results.count(), 3 * plainRows_.size());

        QDirIterator files(dir_.filePath("config"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("secret"), qPrintable(file.fileName()));
        }
    }

    // A password for one workbook only is asked again for the next; a skipped workbook is passed
    // over unreported, and the run goes on.
    void askedForEachAndSkipped_data() { readAhead_data(); }
    void askedForEachAndSkipped() {
        QFETCH(int, readAhead);
        testing::TestWorld<> w;
        run(w, readAhead,
            {opening("secret", false), opening("secret", false),
             choosing(PasswordAnswer::Choice::Skip)});
        QCOMPARE(w.desktop.passwordPrompts, QStringList({"a.xls", "b.xls", "c.xls"}));
        QCOMPARE(w.results.texts(), timesThree(2));
        QVERIFY(w.desktop.messages.empty());
        QCOMPARE(w.world.runs->workbooksSkipped(), 1);
        QVERIFY(!w.world.runs->lastRunStopped());
        QCOMPARE(runEndLine(*w.world.runs), QString("1 workbook skipped (password)"));
    }

    // A wrong password is asked for again in the same workbook's prompt, which says so; the
    // right one then opens it. Cancel skips the workbook unreported and ends the run, so the
    // last one is never asked for.
    void wrongAskedAgainThenCancelled_data() { readAhead_data(); }
    void wrongAskedAgainThenCancelled() {
        QFETCH(int, readAhead);
        testing::TestWorld<> w;
        run(w, readAhead,
            {opening("Secret", true), opening("secret", false),
             choosing(PasswordAnswer::Choice::Cancel)});
        QCOMPARE(w.desktop.passwordPrompts, QStringList({"a.xls", "a.xls", "b.xls"}));
        QCOMPARE(w.desktop.passwordPromptsAfterWrong, QList<bool>({false, true, false}));
        QCOMPARE(w.results.texts(), timesThree(1));
        QVERIFY(w.desktop.messages.empty());
        QVERIFY(w.world.passwords->passwords().empty());  // a wrong password isn't kept
        QVERIFY(w.world.runs->lastRunStopped());
        QCOMPARE(runEndLine(*w.world.runs),
                 QString("Stopped after 2 of 3 workbooks; 1 workbook skipped (password)"));
    }

    // After the last try a workbook fails as a wrong password, reported as any workbook that
    // doesn't open; the next one is asked for afresh.
    void wrongThreeTimes_data() { readAhead_data(); }
    void wrongThreeTimes() {
        QFETCH(int, readAhead);
        testing::TestWorld<> w;
        run(w, readAhead,
            {opening("one", false), opening("two", false), opening("three", false),
             opening("secret", true)});
        QCOMPARE(w.desktop.passwordPrompts, QStringList({"a.xls", "a.xls", "a.xls", "b.xls"}));
        QCOMPARE(w.desktop.passwordPromptsAfterWrong, QList<bool>({false, true, true, false}));
        QCOMPARE(w.results.texts(), timesThree(2));
        QCOMPARE(openReports(w), QStringList{"Can't open \"" + books_[0] +
                                             "\": encrypted workbook: wrong password"});
        QCOMPARE(testing::reportedSteps(w.desktop), QList<int>({112, 116, 120, 134}));
        QCOMPARE(runEndLine(*w.world.runs), QString("1 workbook could not be opened"));
    }

    // Each of the seven commands over an encrypted, a damaged and a good workbook: a skipped
    // workbook gives no report of its own, so the reports are the damaged workbook's alone;
    // three wrong passwords report it as the damaged one is; Cancel reports nothing.
    void sevenCommands_data() {
        QTest::addColumn<int>("command");
        const char* names[] = {"all",   "containing", "without", "location",
                               "block", "between",    "sets"};
        for (int k = 0; k < 7; ++k) QTest::newRow(names[k]) << k;
    }
    void sevenCommands() {
        QFETCH(int, command);
        const QString damaged = dir_.filePath("damaged.xlsx");
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("PK\x03\x04 not really a workbook");
        }
        const QString good = QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/corpus/calamine/date.xls");
        const auto runOver = [&](const QStringList& list, QList<PasswordAnswer> answers) {
            auto w = std::make_unique<testing::TestWorld<>>();
            w->desktop.asksPasswords = true;
            for (const PasswordAnswer& answer : answers) w->desktop.passwordAnswers.enqueue(answer);
            for (const QString& book : list) w->files.append(book);
            WindowFeedback& window = w->window;
            const CommandWorld& world = w->world;
            switch (command) {
                case 0:
                    extractAllCellsFromFile(world, main_window::kExtractAll, window);
                    break;
                case 1:
                    extractCellsContaining(world, main_window::kExtractContaining, window,
                                           [] { return QStringLiteral("1"); });
                    break;
                case 2:
                    extractCellsWithout(world, main_window::kExtractWithout, window, "zzz");
                    break;
                case 3:
                    extractCellsByLocation(world, main_window::kExtractByLocation, window, "A1");
                    break;
                case 4:
                    extractCellBlock(world, cell_block_window::kExtract, window, "A1", "B4",
                                     "Sheet1");
                    break;
                case 5:
                    extractBetween(world, between_window::kExtract, window, "1", "2");
                    break;
                default:
                    extractTextSets(world, text_sets_window::kExtract, window, {"1"});
                    break;
            }
            return w;
        };
        const QList<int> damagedOnly =
            testing::reportedSteps(runOver({damaged, good}, {})->desktop);
        QVERIFY(!damagedOnly.isEmpty());

        const auto skipped =
            runOver({books_[0], damaged, good}, {choosing(PasswordAnswer::Choice::Skip)});
        QCOMPARE(testing::reportedSteps(skipped->desktop), damagedOnly);
        QCOMPARE(skipped->world.runs->workbooksSkipped(), 1);
        QCOMPARE(runEndLine(*skipped->world.runs),
                 QString("1 workbook skipped (password); 1 workbook could not be opened"));

        const auto wrong = runOver({books_[0], damaged, good},
                                   {opening("x", false), opening("y", false), opening("z", false)});
        QCOMPARE(testing::reportedSteps(wrong->desktop), damagedOnly + damagedOnly);

        const auto cancelled =
            runOver({books_[0], damaged, good}, {choosing(PasswordAnswer::Choice::Cancel)});
        QVERIFY(cancelled->desktop.messages.empty());
        QVERIFY(cancelled->world.runs->lastRunStopped());
    }
};

QTEST_GUILESS_MAIN(TestPasswordPrompt)
#include "tst_password_prompt.moc"
