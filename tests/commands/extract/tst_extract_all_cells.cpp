/*
 * Tests the extract-all-cells command end to end: small workbooks are written into a temporary
 * directory, the command runs over a file list inside a test world, and each test checks the
 * listed rows, their origins, the desktop messages, the pointer changes and how many host objects
 * were made. FakeHost lets a test decide whether a host instance looks running and whether
 * creating one throws. initTestCase must run before the rest, since it redirects the config
 * location and writes the two shared workbooks. Each test builds its own World, so rows and
 * messages never carry over between tests.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "commands/command_world.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/command_world.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;
using testing::XlsxFixture;

namespace {

// A host whose running instance and creation the test decides.
class FakeHost : public host::HostFactory {
public:
    // The name reported as the running instance; left empty, no host counts as running.
    std::optional<QString> running;
    bool broken = false;
    int created = 0;

    // Throws before counting when broken is set, so created counts only applications that were
    // actually made; otherwise the base factory makes the application.
    std::unique_ptr<host::Application> createApplication() override {
        if (broken) {
            throw host::HostError(host::HostError::Kind::NoObject, "the host can't be created");
        }
        ++created;
        return HostFactory::createApplication();
    }
    std::optional<QString> runningInstanceName() override { return running; }
};

using World = testing::TestWorld<ScriptedDesktop, FakeHost>;

}  // namespace

class TestExtractAllCells : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Paths of the two shared workbooks, filled in by initTestCase and reused by several tests.
    QString twoSheets_, values_;

private slots:
    void initTestCase() {
        // Points XDG config lookups at the temporary directory, so settings the command stores
        // during the tests land there.
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        twoSheets_ = dir_.filePath("two.xlsx");
        QVERIFY(testing::writeTwoSheetExample(twoSheets_));
        values_ = dir_.filePath("values.xlsx");
        XlsxFixture book(values_);
        // The expected rows show the cell value rather than its display: 12 under "0.00" becomes
        // "12", 45366 under m/d/yyyy becomes "3/15/2024", the formula yielding "" gives no row,
        // while the single blank does.
        book.sheet("V")
            .number(0, 0, 12, "0.00")
            .formulaText(0, 1, "=\"\"", "")
            .text(0, 2, " ")
            .number(1, 0, 45366, "m/d/yyyy");
        QVERIFY(book.close());
    }

    void rowsComeFileByFileSheetBySheetRowByRow() {
        World w;
        w.files.append(twoSheets_);
        w.files.append(values_);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        // Rows follow the file list: a, b and c from the two-sheet example, then the three kept
        // values of sheet V.
        QCOMPARE(w.results.texts(), QStringList({"a", "b", "c", "12", " ", "3/15/2024"}));
        QVERIFY(w.desktop.messages.empty());
        QCOMPARE(w.host.created, 2);  // one host object per workbook
        // The last pointer change puts the arrow back after the busy run.
        QCOMPARE(w.pointers.back(), Pointer::Arrow);
    }

    // Each row keeps its own text and origin, though the loop reuses its room from cell to cell:
    // long and short numbers in turn, dates, truth values and texts, over two sheets and two
    // files.
    void everyRowKeepsItsTextAndOrigin() {
        const QString mixed = dir_.filePath("mixed.xlsx");
        XlsxFixture book(mixed);
        book.sheet("P")
            .number(0, 0, 1234567.891)
            .number(0, 1, 7)
            .number(0, 2, 1e20)
            .number(1, 0, 0.5)
            .boolean(1, 1, true)
            .text(2, 3, "t");
        book.sheet("Q").number(4, 0, 45366, "m/d/yyyy").number(4, 1, 3).text(5, 0, "long text");
        QVERIFY(book.close());
        World w;
        w.files.append(mixed);
        w.files.append(twoSheets_);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        // Numbers keep their full digits, 1e20 becomes "1E+20" and a truth value becomes "True".
        QCOMPARE(w.results.texts(), QStringList({"1234567.891", "7", "1E+20", "0.5", "True", "t",
                                                 "3/15/2024", "3", "long text", "a", "b", "c"}));
        const QStringList where = {"P!A1", "P!B1", "P!C1", "P!A2", "P!B2",
                                   "P!D3", "Q!A5", "Q!B5", "Q!A6"};
        for (int i = 0; i < where.size(); ++i) {
            // Origins read "sheet!address in path", built from zero-based row and column: the text
            // at row 2, column 3 of P gives "P!D3 in" followed by the file.
            QCOMPARE(w.results.origin(i).describe(), where[i] + " in " + mixed);
        }
        // Rows 9 to 11 come from the second file, so only the file is checked there.
        QCOMPARE(w.results.origin(9).file, twoSheets_);
        QCOMPARE(w.results.origin(11).file, twoSheets_);
    }

    void showFilenamePrefixesEveryRow() {
        World w;
        // With show set, each row is the file path, one space, then the cell text.
        w.show = true;
        w.files.append(twoSheets_);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        QCOMPARE(w.results.texts(),
                 QStringList({twoSheets_ + " a", twoSheets_ + " b", twoSheets_ + " c"}));
    }

    void runningTwiceAddsEveryRowTwiceWhateverKeepSays() {
        World w;
        // Keep is false, yet every row is added again: this command applies no duplicate test.
        w.keep = false;
        w.files.append(twoSheets_);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        QCOMPARE(w.results.texts(), QStringList({"a", "b", "c", "a", "b", "c"}));
    }

    void emptyListOnlySaysNoFilesAdded() {
        World w;
        // A running host is set, but the empty list is reported first and no question is asked;
        // the pointer is never changed.
        w.host.running = QString("Microsoft Excel");
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        QCOMPARE(w.desktop.texts(), QStringList({"No files added."}));
        QVERIFY(w.pointers.empty());
    }

    void runningHostAsksFirst() {
        World w;
        w.files.append(twoSheets_);
        w.host.running = QString("Microsoft Excel");
        // Answering No brings the second message and stops the run before any row is added.
        w.desktop.answers.enqueue(Desktop::Answer::No);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        QCOMPARE(w.desktop.messages.size(), std::size_t(2));
        QCOMPARE(w.desktop.messages[0].text,
                 QString("Excel may be open. It is recommended that you close Excel first.\r"
                         "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
                         "Would you like to proceed anyway?"));
        QCOMPARE(w.desktop.messages[0].buttons, Desktop::Buttons::YesNo);
        QCOMPARE(w.desktop.messages[1].text,
                 QString("Excel is already open, please close and try again. Use CTRL+ALT+DEL "
                         "if necessary."));
        QVERIFY(w.results.isEmpty());

        World yes;
        yes.files.append(twoSheets_);
        yes.host.running = QString("Microsoft Excel");
        yes.desktop.answers.enqueue(Desktop::Answer::Yes);
        extractAllCellsFromFile(yes.world, main_window::kExtractAll, yes.window);
        QCOMPARE(yes.results.count(), 3);
        // Any other running name is no classic host.
        World other;
        other.files.append(twoSheets_);
        // The running name is compared with its case: the lower-case name raises no question.
        other.host.running = QString("microsoft excel");
        extractAllCellsFromFile(other.world, main_window::kExtractAll, other.window);
        QVERIFY(other.desktop.messages.empty());
    }

    // A file that can't be opened reports steps 112, 116, 120 and 134, and the run goes on.
    void unopenableFileGivesFourReportsAndTheRunGoesOn() {
        World w;
        const QString bad = dir_.filePath("broken.xlsx");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a workbook");
        f.close();
        w.files.append(bad);
        w.files.append(twoSheets_);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        // One unreadable file yields four reports; the next file is still read in full.
        QCOMPARE(w.desktop.messages.size(), std::size_t(4));
        const int steps[] = {112, 116, 120, 134};
        for (int k = 0; k < 4; ++k) {
            const auto& m = w.desktop.messages[static_cast<std::size_t>(k)];
            QCOMPARE(m.title, QString("Application Error"));
            QCOMPARE(m.icon, Desktop::Icon::Warning);
            QVERIFY2(m.text.endsWith(
                         QString("\r\nin Gleanbook.Form1.PushButton3_Click at line %1\r\rPlease "
                                 "email screenshot of this message to support@cellgrain.app")
                             .arg(steps[k])),
                     qPrintable(m.text));
        }
        QVERIFY(
            w.desktop.messages[0].text.startsWith("Can't open \"" + bad + "\": not a workbook"));
        QCOMPARE(w.results.texts(), QStringList({"a", "b", "c"}));
    }

    void hostThatCantBeCreatedFailsEveryFile() {
        World w;
        w.host.broken = true;
        w.files.append(twoSheets_);
        w.files.append(values_);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        // Eight messages are four per file for the two files, as with one unreadable file.
        QCOMPARE(w.desktop.messages.size(), std::size_t(8));
        QVERIFY(w.results.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExtractAllCells)
#include "tst_extract_all_cells.moc"
