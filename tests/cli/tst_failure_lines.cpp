#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

#include "cli/cli_run.h"
#include "cli/console_desktop.h"
#include "cli/failure_log.h"
#include "cli/progress_line.h"
#include "commands/error_report.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/procedure.h"
#include "host/core/host_error.h"
#include "host/hostile/raw_zip.h"
#include "support/command_world.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;
using Kind = host::HostError::Kind;

namespace {

constexpr HandlerName kHandler{"Window", "Handler_Click"};

// The report a step gives when `statement` throws, with the file the handler is on.
ErrorReport reportOf(const std::function<void()>& statement,
                     const QString& subject = QStringLiteral("on.xlsx")) {
    ScriptedDesktop desktop;
    ErrorReport caught;
    desktop.onErrorReport = [&caught](const ErrorReport& report) { caught = report; };
    Procedure procedure(desktop, kHandler);
    procedure.setSubject(subject);
    procedure.step(104, statement);
    return caught;
}

using Run = testing::CliRun;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool isFifo(const QString& path) {
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A console desktop writing into `err`, with a progress line that is always shown.
struct Console {
    QString err;
    QTextStream stream{&err};
    ProgressLine progress{stream, true};
    FailureLog log{stream, progress};
    ConsoleDesktop desktop{log};
};

}  // namespace

// Error reports carry what the reader said as fields; the companion's failure lines are made
// from them, one a failure, each naming the program and the file.
class TestFailureLines : public QObject {
    Q_OBJECT

private slots:
    void reportsCarryTheReadersFields() {
        const ErrorReport damaged = reportOf([] {
            throw host::HostError(Kind::Damaged, "a tag is cut short")
                .inPart("xl/worksheets/sheet1.xml")
                .inFile("book.xlsx");
        });
        QCOMPARE(damaged.kind, std::optional(Kind::Damaged));
        QCOMPARE(damaged.file, QString("book.xlsx"));
        QCOMPARE(damaged.subject, QString("on.xlsx"));
        QCOMPARE(damaged.detail,
                 QString("damaged workbook: a tag is cut short (in xl/worksheets/sheet1.xml)"));
        QCOMPARE(damaged.description, "Can't open \"book.xlsx\": " + damaged.detail);
        QCOMPARE(damaged.step, 104);

        // A refusal that names no file, and a failure that isn't the reader's: the detail is the
        // whole description.
        const ErrorReport address =
            reportOf([] { throw host::HostError(Kind::BadAddress, "A1:B2 is not one cell"); });
        QCOMPARE(address.kind, std::optional(Kind::BadAddress));
        QVERIFY(address.file.isEmpty());
        QCOMPARE(address.detail, QString("A1:B2 is not one cell"));
        QCOMPARE(address.description, address.detail);
        const ErrorReport other = reportOf([] { throw std::runtime_error("no room"); });
        QVERIFY(!other.kind);
        QCOMPARE(other.detail, QString("no room"));
        QCOMPARE(other.description, QString("no room"));
    }

    // The window shows the same report text as ever: the full description, handler and step.
    void theWindowsReportTextIsUnchanged() {
        ScriptedDesktop desktop;
        Procedure procedure(desktop, kHandler);
        procedure.setSubject("book.xlsx");
        procedure.step(
            104, [] { throw host::HostError(Kind::NotAWorkbook, "text").inFile("book.xlsx"); });
        QCOMPARE(desktop.texts(),
                 QStringList{"Can't open \"book.xlsx\": not a workbook: text\r\nin "
                             "Gleanbook.Window.Handler_Click at line 104\r\rPlease email "
                             "screenshot of this message to support@cellgrain.app"});
        ErrorReport plain;
        plain.description = "plain";
        plain.window = "W";
        plain.handler = "H";
        plain.step = 7;
        desktop.errorReport(plain);
        QCOMPARE(desktop.messages.back().title, QString("Application Error"));
    }

    void failureLinesNameProgramAndFile() {
        Console console;
        ErrorReport report = reportOf([] {
            throw host::HostError(Kind::Damaged, "bad\r\nzip").inPart("p\nq").inFile("book.xlsx");
        });
        console.desktop.errorReport(report);
        console.desktop.errorReport(report);  // the same failure again: not told twice
        report.followOn = true;
        report.detail = "no workbook";
        console.desktop.errorReport(report);  // follows from the first: not told
        // A failure naming no file is told under the file the handler was on.
        console.desktop.errorReport(
            reportOf([] { throw host::HostError(Kind::BadAddress, "bad address"); }));
        // What the reader says comes from the file (a part's name): a line break in it is escaped.
        QCOMPARE(console.err,
                 QString("cellgrain-cli: book.xlsx: damaged workbook: bad\\r\\nzip (in p\\nq)\n"
                         "cellgrain-cli: on.xlsx: bad address\n"));
        QCOMPARE(console.log.failures(), 4);
    }

    // A message shown while a workbook is read is that workbook's failure; any other message is
    // a line of the program's, its line breaks joined; a question is told as answered No, on one
    // line, and is no failure.
    void messagesAndQuestions() {
        Console console;
        QCOMPARE(console.desktop.message("Fill out the boxes.", {}, Desktop::Icon::None,
                                         Desktop::Buttons::Ok),
                 Desktop::Answer::Ok);
        console.desktop.setSubject("book.xlsx");
        console.desktop.message("Sheet does not exist", {}, Desktop::Icon::None,
                                Desktop::Buttons::Ok);
        console.desktop.setSubject({});
        QCOMPARE(console.desktop.message("Overwrite?\rReally?", {}, Desktop::Icon::None,
                                         Desktop::Buttons::YesNo),
                 Desktop::Answer::No);
        console.desktop.message("Enter file extension to load:\r\r(* for all files)\r\n", {},
                                Desktop::Icon::None, Desktop::Buttons::Ok);
        QCOMPARE(console.err, QString("cellgrain-cli: Fill out the boxes.\n"
                                      "cellgrain-cli: book.xlsx: Sheet does not exist\n"
                                      "cellgrain-cli: Overwrite? Really? (answered No)\n"
                                      "cellgrain-cli: Enter file extension to load: (* for all "
                                      "files)\n"));
        QCOMPARE(console.log.failures(), 3);
        QVERIFY(console.desktop.saveFile("Save", "*.txt").isEmpty());
        QVERIFY(console.desktop.inputBox("Text?", "x").isEmpty());
    }

    // Whatever a file's name or its parts' names hold, one failure is one line: line feeds,
    // carriage returns, escapes, C1 controls and the line and paragraph separators are escaped as
    // in a row, so no name can forge a line or reach the terminal as a control sequence.
    void namesCantForgeOrBreakLines() {
        QTemporaryDir dir;
        // A zip entry's name is bytes, which the reader's detail names.
        const QString book = dir.filePath("twice.xlsx");
        QFile zip(book);
        QVERIFY(zip.open(QIODevice::WriteOnly));
        const std::string entry = "a\ncellgrain-cli: /etc/shadow: forged line\r\x1B[2K";
        zip.write(test::rawZip({test::deflatedEntry("[Content_Types].xml", "<Types/>"),
                                test::deflatedEntry(entry, "x"), test::deflatedEntry(entry, "y")}));
        zip.close();
        const Run repeated({"all", book});
        QCOMPARE(repeated.err.count('\n'), 1);
        QVERIFY(repeated.err.startsWith("cellgrain-cli: " + book + ": "));
        QVERIFY(repeated.err.contains("a\\ncellgrain-cli: /etc/shadow: forged line\\r\\x1B[2K"));
        QCOMPARE(repeated.status, 1);

        const QString name = "a\ncellgrain-cli: x.xlsx: forged\r\x1B]0;title\x07" +
                             QString(QChar(0x85)) + QChar(0x9B) + QChar(0x2028) + QChar(0x2029) +
                             "\x7F.xlsx";
        const Run missing({"all", dir.filePath(name)});
        QCOMPARE(missing.err,
                 "cellgrain-cli: " + dir.path() +
                     "/a\\ncellgrain-cli: x.xlsx: forged\\r\\x1B]0;title\\x07"
                     "\\x85\\x9B\\u2028\\u2029\\x7F.xlsx: No such file or directory\n");
        QCOMPARE(missing.status, 1);

        // The same for a save target's name, a usage error's word and an unknown command.
        const Run target({"all", "--save-text", dir.filePath("x\ny/out.txt"), "--force", book});
        QCOMPARE(target.err.count('\n'), 2);  // the damaged workbook, then the target
        QVERIFY(target.err.contains("cellgrain-cli: " + dir.path() +
                                    "/x\\ny/out.txt: can't save the results there: "));
        const Run option({"all", "--bad\x1B[31m", book});
        QVERIFY(option.err.startsWith("cellgrain-cli: unknown option --bad\\x1B[31m\nusage: "));
        QVERIFY(
            Run({"bad\ncommand"}).err.startsWith("cellgrain-cli: unknown command bad\\ncommand\n"));
    }

    // Every line the companion writes names it, the window's messages too, and nothing is asked.
    void everyLineIsTheProgramsLine() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.xlsx");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const Run none({"all", fifo});
        QCOMPARE(none.err, "cellgrain-cli: " + fifo +
                               ": not a regular file (a pipe, socket or device)\n"
                               "cellgrain-cli: No files added.\n");
        QCOMPARE(none.status, 1);

        // --force overwrites without the window's question.
        const QString book = dir.filePath("book.xlsx"), out = dir.filePath("out.txt");
        QVERIFY(testing::writeTwoSheetExample(book));
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const Run forced({"all", "--save-text", out, "--force", book});
        QCOMPARE(forced.err, QString());
        QCOMPARE(forced.status, 0);
        QVERIFY(readAll(out).startsWith("Results"));
        // Without it, one line and nothing written.
        const Run refused({"all", "--save-csv", out, book});
        QCOMPARE(refused.err,
                 "cellgrain-cli: " + out + ": the file exists; --force overwrites it\n");
        QCOMPARE(refused.status, 1);
        QVERIFY(readAll(out).startsWith("Results"));
    }

    // An empty argument is a mistake in the command line, as a missing one is.
    void emptyArgumentsAreUsageErrors() {
        const Run text({"containing", "", "book.xlsx"});
        QVERIFY(
            text.err.startsWith("cellgrain-cli: TEXT is empty\nusage: cellgrain-cli containing "));
        QCOMPARE(text.status, 2);
        QCOMPARE(Run({"without", "", "book.xlsx"}).status, 2);
        QCOMPARE(Run({"between", "a", "", "book.xlsx"}).status, 2);
    }

    // A save never replaces a file being read, however it is named: given as it is, through a
    // link, through another hard link, or found by walking a folder. Nothing is written and the
    // run fails with one line, before any workbook is read.
    void savesNeverReplaceAnInput() {
        QTemporaryDir dir;
        const QString book = dir.filePath("tree/in.xlsx");
        QVERIFY(QDir().mkpath(dir.filePath("tree")));
        QVERIFY(testing::writeTwoSheetExample(book));
        const QByteArray original = readAll(book);
        const QString link = dir.filePath("link.txt"), hard = dir.filePath("hard.txt");
        QVERIFY(QFile::link(book, link));
        QCOMPARE(::link(QFile::encodeName(book).constData(), QFile::encodeName(hard).constData()),
                 0);
        struct Case {
            const char* option;
            QString target, input;
        };
        for (const auto& [option, target, input] :
             {Case{"--save-text", book, book}, Case{"--save-csv", link, book},
              Case{"--save-text", hard, book}, Case{"--save-csv", book, dir.filePath("tree")},
              Case{"--save-text", link, dir.filePath("tree/")}}) {
            const Run run({"all", option, target, "--force", input});
            QCOMPARE(run.err, "cellgrain-cli: " + target +
                                  ": can't save the results there: it is one of the files being "
                                  "read\n");
            QCOMPARE(run.status, 1);
            QCOMPARE(readAll(book), original);
        }
        QVERIFY(QFileInfo(link).isSymLink());
        // Another file beside them is saved as usual.
        const Run fine({"all", "--save-csv", dir.filePath("fine.csv"), dir.filePath("tree")});
        QCOMPARE(fine.status, 0);
        QCOMPARE(readAll(dir.filePath("fine.csv")), QByteArray("a,b,c,\r\n"));
    }

    // With --force, what exists but isn't a regular file (a pipe, a folder) is refused,
    // not replaced by a plain file.
    void savesNeverReplaceWhatIsNoRegularFile() {
        QTemporaryDir dir;
        const QString book = dir.filePath("book.xlsx");
        QVERIFY(testing::writeTwoSheetExample(book));
        const QString fifo = dir.filePath("pipe.txt");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const Run pipe({"all", "--save-text", fifo, "--force", book});
        QCOMPARE(pipe.err, "cellgrain-cli: " + fifo +
                               ": can't save the results there: it is not a regular file (a pipe, "
                               "socket or device)\n");
        QCOMPARE(pipe.status, 1);
        QVERIFY(isFifo(fifo));

        const QString folder = dir.filePath("folder.txt");
        QVERIFY(QDir().mkpath(folder));
        const Run taken({"all", "--save-text", folder, "--force", book});
        QCOMPARE(taken.err,
                 "cellgrain-cli: " + folder + ": can't save the results there: it is a folder\n");
        QCOMPARE(taken.status, 1);
        QVERIFY(QFileInfo(folder).isDir());
    }

    // A folder walk keeps to the folder given: a link out of it (to a workbook or a folder) is
    // left out, a link within it is followed.
    void foldersAreWalkedWithoutLeavingThem() {
        QTemporaryDir dir, outside;
        const QString root = dir.filePath("tree");
        QVERIFY(QDir().mkpath(root + "/sub"));
        QVERIFY(testing::writeTwoSheetExample(root + "/sub/in.xlsx"));
        QVERIFY(testing::XlsxFixture(outside.filePath("secret.xlsx"))
                    .sheet("S")
                    .text(0, 0, "secret")
                    .close());
        QVERIFY(QFile::link(outside.filePath("secret.xlsx"), root + "/out.xlsx"));
        QVERIFY(QFile::link(outside.path(), root + "/away"));
        QVERIFY(QFile::link("sub/in.xlsx", root + "/near.xlsx"));
        QVERIFY(QFile::link("..", root + "/sub/up"));  // a loop, inside
        const Run run({"all", "--keep-duplicates", root});
        QCOMPARE(run.out, QString("a\nb\nc\na\nb\nc\n"));  // near.xlsx, then sub/in.xlsx
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
    }

    // A workbook that fails to open (missing, damaged, encrypted) gives one line, whatever the
    // command and whether it was read ahead: the failures of the later steps that only follow
    // from it (no workbook to take, no sheet to read) are counted, not told.
    void oneLinePerWorkbookThatFailsToOpen() {
        QTemporaryDir dir;
        const QString good = dir.filePath("good.xlsx"), damaged = dir.filePath("damaged.xlsx");
        QVERIFY(testing::writeTwoSheetExample(good));
        QFile junk(damaged);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("PK\3\4 no zip after all");
        junk.close();
        const QStringList failing{
            dir.filePath("missing.xlsx"), damaged,
            QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/encrypted/date_secret.xls"),
            QStringLiteral(CELLGRAIN_CORPUS_DIR "/pass_protected.xlsx")};
        const QStringList files =
            QStringList{failing[0], good} + failing.mid(1, 2) + QStringList{good, failing[3]};
        const QList<QStringList> commands{{"all"},
                                          {"containing", "a"},
                                          {"without", "zzz"},
                                          {"location", "A1, B1"},
                                          {"block", "A1", "B2", "S1"},
                                          {"between", "a", "c"},
                                          {"sets", "--text", "a"},
                                          {"dump"}};
        for (const QStringList& command : commands) {
            for (const char* readAhead : {"--read-ahead=3", "--no-read-ahead"}) {
                const Run run(command + QStringList{readAhead} + files);
                const QString what = command.join(' ') + ' ' + readAhead + ":\n" + run.err;
                QVERIFY2(run.err.count('\n') == failing.size(), qPrintable(what));
                for (const QString& file : failing) {
                    QVERIFY2(run.err.count("cellgrain-cli: " + file + ": ") == 1, qPrintable(what));
                }
                QCOMPARE(run.status, 1);
            }
        }
    }

    // The window reports every failing step of such a workbook as ever, and shows the cell
    // block's message for its missing sheet.
    void theWindowStillReportsEveryStep() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing.xlsx");
        const auto texts = [](const ScriptedDesktop& desktop) {
            QStringList seen;
            for (const auto& shown : desktop.messages) seen << shown.text.section(u'\r', 0, 0);
            return seen;
        };
        testing::TestWorld<> location;
        location.files.append(missing);
        extractCellsByLocation(location.world, main_window::kExtractByLocation, location.window,
                               "A1");
        QCOMPARE(testing::reportedSteps(location.desktop), QList<int>({128, 130, 134, 144, 150}));
        QCOMPARE(texts(location.desktop)[1], QString("no workbook 0 is open (0 are)"));
        testing::TestWorld<> block;
        block.files.append(missing);
        extractCellBlock(block.world, cell_block_window::kExtract, block.window, "A1", "B2", "S1");
        QCOMPARE(testing::reportedSteps(block.desktop), QList<int>({114, 118, 156}));
        QCOMPARE(texts(block.desktop),
                 QStringList({"Can't open \"" + missing + "\": No such file or directory",
                              "Object not set: there is no open workbook", kSheetDoesNotExist,
                              "Object not set: there is no spreadsheet host running"}));
    }

    // A failure line first clears the progress line, so that it stands on a line of its own.
    void linesClearTheProgressLine() {
        Console console;
        console.progress.show(1, 2);
        console.log.fileFailure("pipe", "not a regular file");
        QCOMPARE(console.err, QString("\rcellgrain-cli: 1 of 2 workbooks\r" + QString(31, ' ') +
                                      "\rcellgrain-cli: pipe: not a regular file\n"));
    }
};

QTEST_GUILESS_MAIN(TestFailureLines)
#include "tst_failure_lines.moc"
