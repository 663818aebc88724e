#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>
#include <csignal>

#include "cli/cli.h"
#include "cli/cli_run.h"
#include "host/core/file_name.h"
#include "support/fixtures.h"

using namespace cellgrain;

namespace {

using Run = testing::CliRun;
using testing::readAll;

}  // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString twoSheets_;

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        twoSheets_ = dir_.filePath("two.xlsx");
        QVERIFY(testing::writeTwoSheetExample(twoSheets_));
    }

    void allPrintsRowsInOrder() {
        Run run({"all", twoSheets_});
        QCOMPARE(run.out, QString("a\nb\nc\n"));
        QCOMPARE(run.status, 0);
        Run shown({"all", "--show-filename", "-0", twoSheets_});
        QCOMPARE(shown.out, twoSheets_ + " a" + QChar(0) + twoSheets_ + " b" + QChar(0) +
                                twoSheets_ + " c" + QChar(0));
    }

    // One line per bad file, naming it: no handler, no step, no follow-on failures.
    void failingFileReportsOnceAndTheRunGoesOn() {
        const QString missing = dir_.filePath("missing.xlsx");
        Run run({"all", missing, twoSheets_});
        QCOMPARE(run.out, QString("a\nb\nc\n"));
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, "cellgrain-cli: " + missing + ": No such file or directory\n");

        // The same failure on every worksheet of a file is told once.
        const Run location({"location", "A1:B2", twoSheets_});
        QCOMPARE(location.err.count('\n'), 1);
        QVERIFY(location.err.startsWith("cellgrain-cli: " + twoSheets_ + ": "));
        QCOMPARE(location.status, 1);
    }

    // A workbook without the block's sheet is a failure of that workbook: one line naming the
    // program and the file, for each such file, and the run goes on. A message shown before any
    // workbook is read names none.
    void missingSheetNamesProgramAndFile() {
        const QString other = dir_.filePath("other.xlsx");
        QVERIFY(testing::XlsxFixture(other).sheet("prices").text(0, 0, "p").close());
        const Run run({"block", "A1", "A1", "prices", twoSheets_, other, twoSheets_});
        QCOMPARE(run.out, QString("p\n"));
        QCOMPARE(run.err, "cellgrain-cli: " + twoSheets_ + ": Sheet does not exist\n" +
                              "cellgrain-cli: " + twoSheets_ + ": Sheet does not exist\n");
        QCOMPARE(run.status, 1);

        const Run one({"block", "A1", "A1", "nowhere", twoSheets_});
        QCOMPARE(one.err, "cellgrain-cli: " + twoSheets_ + ": Sheet does not exist\n");
        QCOMPARE(one.status, 1);

        // A file that doesn't open has no sheet either, which only follows from its failure.
        const QString missing = dir_.filePath("missing.xlsx");
        QCOMPARE(Run({"block", "A1", "A1", "S1", missing}).err,
                 "cellgrain-cli: " + missing + ": No such file or directory\n");

        const Run unfilled({"block", "A1", "A1", "", twoSheets_});
        QVERIFY(
            unfilled.err.startsWith("cellgrain-cli: SHEET is empty\nusage: cellgrain-cli block"));
        QCOMPARE(unfilled.status, 2);
    }

    // A file that isn't a workbook is told in the reader's words, once, without the window's
    // "Can't open" and without the handler and step.
    void readerFailuresAreToldByTheirFields() {
        const QString text = dir_.filePath("notes.xlsx");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just some text");
        file.close();
        for (const char* command : {"all", "dump"}) {
            const Run run({command, text});
            QCOMPARE(run.err, "cellgrain-cli: " + text + ": not a workbook: it is a text file\n");
            QCOMPARE(run.status, 1);
        }
    }

    // A pipe given by name would make the run wait for ever: it is refused unopened.
    void nonRegularFilesAreRefused() {
        const QString fifo = dir_.filePath("pipe.xlsx");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const Run run({"all", fifo, twoSheets_});
        QCOMPARE(run.out, QString("a\nb\nc\n"));
        QCOMPARE(run.err,
                 "cellgrain-cli: " + fifo + ": not a regular file (a pipe, socket or device)\n");
        QCOMPARE(run.status, 1);
    }

    // File names are bytes: a workbook whose name isn't UTF-8 is read, given by name or found in
    // a folder, and a failure shows its name with the replacement character.
    void fileNamesThatArentUtf8() {
        QTemporaryDir folder;
        const QByteArray bytes = QFile::encodeName(folder.path()) + "/two\xFF.xlsx";
        QVERIFY(QFile::copy(twoSheets_, folder.filePath("copy.xlsx")));
        QCOMPARE(::rename(QFile::encodeName(folder.filePath("copy.xlsx")).constData(),
                          bytes.constData()),
                 0);
        const QString name = host::fileNameFromBytes(bytes);
        QCOMPARE(Run({"all", name}).out, QString("a\nb\nc\n"));
        QCOMPARE(Run({"all", folder.path()}).out, QString("a\nb\nc\n"));

        const QString missing =
            host::fileNameFromBytes(QFile::encodeName(folder.path()) + "/gone\xFE.xlsx");
        const Run run({"all", missing});
        QCOMPARE(run.err, "cellgrain-cli: " + folder.path() +
                              "/gone\uFFFD.xlsx: No such file or directory\n");
        QCOMPARE(run.status, 1);
    }

    // Every record reads back as one row: in line mode control characters are escaped, with -0
    // a NUL inside a cell can't end a record.
    void recordsCantBeForged() {
        const QString path = dir_.filePath("controls.xlsx");
        QVERIFY(testing::XlsxFixture(path)
                    .sheet("S")
                    .text(0, 0, "two\nlines")
                    .text(1, 0, "back\\slash\ttab")
                    .text(2, 0, "nul_x0000_here")
                    .close());
        QCOMPARE(Run({"all", path}).out,
                 QString("two\\nlines\nback\\\\slash\ttab\nnul\\x00here\n"));
        // C1 controls and the line and paragraph separators, which some programs take for line
        // ends and a terminal for control sequences, are escaped too; -0 keeps them.
        const QString wide = dir_.filePath("separators.xlsx");
        QVERIFY(testing::XlsxFixture(wide)
                    .sheet("S")
                    .text(0, 0, QString("next") + QChar(0x85) + "csi" + QChar(0x9B) + "end")
                    .text(1, 0, QString("line") + QChar(0x2028) + "para" + QChar(0x2029) + "é")
                    .close());
        QCOMPARE(Run({"all", wide}).out,
                 QString("next\\x85csi\\x9Bend\nline\\u2028para\\u2029é\n"));
        // JSON records escape them as \u escapes, which any JSON reader reads back as they were.
        const QString json = Run({"all", "--jsonl", wide}).out;
        QVERIFY2(
            json.contains("next\\u0085csi\\u009bend") && json.contains("line\\u2028para\\u2029é"),
            qPrintable(json));
        QCOMPARE(Run({"all", "-0", wide}).out, QString("next") + QChar(0x85) + "csi" + QChar(0x9B) +
                                                   "end" + QChar(0) + "line" + QChar(0x2028) +
                                                   "para" + QChar(0x2029) + "é" + QChar(0));
        QCOMPARE(Run({"all", "-0", path}).out, QString("two\nlines") + QChar(0) +
                                                   "back\\slash\ttab" + QChar(0) + "nul" +
                                                   QChar(0x2400) + "here" + QChar(0));
    }

    void writeErrorsFailTheRun() {
        QFile full("/dev/full");
        if (!full.open(QIODevice::WriteOnly)) QSKIP("no /dev/full here");
        QTextStream out(&full);
        QString err;
        QTextStream e(&err);
        QCOMPARE(Cli(out, e).run({"all", twoSheets_}), 1);
        QVERIFY(err.contains("can't write to standard output"));
    }

    // Rows written to a file go out as bytes of their own, past the stream: they must be the very
    // bytes the stream writes, for plain rows, escaped ones and those beyond ASCII, across the
    // chunks they are written in, and after what the stream held before.
    void rowsWrittenToAFileAreTheStreamsBytes() {
        const QString path = dir_.filePath("wide.xlsx");
        testing::XlsxFixture book(path);
        book.sheet("S");
        const QStringList texts = {QString::fromUtf8("caf\u00e9 \u65e5\u672c \U0001F600"),
                                   "two\nlines", "back\\slash", "tab\there", "plain"};
        for (int r = 0; r < 6000; ++r) {
            book.text(r, 0, texts[r % texts.size()] + QString::number(r));
            book.number(r, 1, r * 0.25);
        }
        // Plain rows of every length up to twenty, and each character that isn't plain ASCII at
        // each place of one: rows are checked several characters at a time.
        const QString plain = "abcdefghijklmnopqrst";
        const QStringList odd = {"\t",
                                 "\\",
                                 QString(QChar(0x7F)),
                                 "_x001F_",
                                 QString(QChar(0xE9)),
                                 QString(QChar(0x8000)),
                                 QString(QChar(0xFFFD)),
                                 "_x0000_"};
        int row = 6000;
        for (int length = 1; length <= plain.size(); ++length)
            book.text(row++, 0, plain.left(length));
        for (const QString& c : odd) {
            for (int at = 0; at < 18; ++at) book.text(row++, 0, plain.left(18).replace(at, 1, c));
        }
        QVERIFY(book.close());
        for (const QStringList& args : {QStringList{"all", path}, QStringList{"all", "-0", path},
                                        QStringList{"containing", "e", path}}) {
            const Run expected(args);
            QCOMPARE(expected.status, 0);
            QTemporaryFile file;
            QVERIFY(file.open());
            QString err;
            QTextStream out(&file), e(&err);
            out << "before\n";
            QCOMPARE(Cli(out, e).run(args), 0);
            file.seek(0);
            QCOMPARE(QString::fromUtf8(file.readAll()), "before\n" + expected.out);
        }
    }

    void dumpWritesJsonLines() {
        Run run({"dump", twoSheets_});
        QCOMPARE(run.status, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        QCOMPARE(first["file"].toString(), twoSheets_);
        QCOMPARE(first["sheet"].toString(), QString("S1"));
        QCOMPARE(first["cell"].toString(), QString("A1"));
        QCOMPARE(first["type"].toString(), QString("s"));
        QCOMPARE(first["value"].toString(), QString("a"));
        QCOMPARE(first["text"].toString(), QString("a"));
        QCOMPARE(QJsonDocument::fromJson(lines[2].toUtf8()).object()["sheet"].toString(),
                 QString("S2"));
    }

    void foldersAreWalkedAsAddFilesInFolderWalksThem() {
        const QString root = dir_.filePath("tree");
        QVERIFY(QDir().mkpath(root + "/sub"));
        QVERIFY(QDir().mkpath(root + "/.hidden"));
        QVERIFY(testing::writeTwoSheetExample(root + "/one.xlsx"));
        QVERIFY(testing::XlsxFixture(root + "/sub/two.xlsm").sheet("S").text(0, 0, "z").close());
        QVERIFY(testing::writeTwoSheetExample(root + "/.hidden/three.xlsx"));
        for (const char* junk : {"/~$one.xlsx", "/.~lock.one.xlsx#", "/notes.txt"}) {
            QFile file(root + junk);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a workbook");
        }

        // Level by level: the folder's own workbooks first; lock files, "~" names, other
        // extensions and hidden folders are left out.
        Run run({"all", "--show-filename", root});
        QCOMPARE(run.out, root + "/one.xlsx a\n" + root + "/one.xlsx b\n" + root + "/one.xlsx c\n" +
                              root + "/sub/two.xlsm z\n");
        QCOMPARE(run.status, 0);

        QCOMPARE(Run({"all", "--ext", "XLSM", root}).out, QString("z\n"));
        QCOMPARE(Run({"all", "--ext=xlsx", root, twoSheets_}).out, QString("a\nb\nc\na\nb\nc\n"));
        const Run dump({"dump", root});
        QCOMPARE(dump.out.count('\n'), 4);
        QCOMPARE(dump.status, 0);

        // Every file with "*": the text file fails to open, is reported, and the run goes on.
        const Run every({"all", "--ext", "*", root});
        QCOMPARE(every.out, QString("a\nb\nc\nz\n"));
        QVERIFY(every.err.contains("notes.txt"));
        QCOMPARE(every.status, 1);
    }

    void textAndLocationCommands() {
        QCOMPARE(Run({"containing", "B", twoSheets_}).out, QString("b\n"));
        QCOMPARE(Run({"without", "b", twoSheets_}).out, QString("a\nc\n"));
        QCOMPARE(Run({"location", "a1, A2", twoSheets_}).out,
                 QString("S1!a1 a\nS2!a1 c\nS1!A2 b\nS2!A2 \n"));
        // A location the host rejects: reports, no rows, and the status says so.
        const Run bad({"location", "A1:B2", twoSheets_});
        QCOMPARE(bad.out, QString());
        QCOMPARE(bad.status, 1);
    }

    void jsonlNamesFileSheetAndCell() {
        const Run run({"location", "--jsonl", "A2", twoSheets_});
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        QCOMPARE(first["file"].toString(), twoSheets_);
        QCOMPARE(first["sheet"].toString(), QString("S1"));
        QCOMPARE(first["cell"].toString(), QString("A2"));
        QCOMPARE(first["row"].toString(), QString("S1!A2 b"));
        const Run all({"all", "--jsonl", "--show-filename", twoSheets_});
        const QJsonObject c =
            QJsonDocument::fromJson(all.out.split('\n', Qt::SkipEmptyParts).last().toUtf8())
                .object();
        QCOMPARE(c["cell"].toString(), QString("A1"));
        QCOMPARE(c["sheet"].toString(), QString("S2"));
        QCOMPARE(c["row"].toString(), twoSheets_ + " c");
    }

    // The window's exports, byte for byte; an existing file needs --force.
    void savesWriteWhatTheWindowWrites() {
        const QString text = dir_.filePath("out.txt"), csv = dir_.filePath("out.csv");
        const Run saved({"all", "--save-text", text, "--save-csv", csv, twoSheets_});
        QCOMPARE(saved.status, 0);
        QCOMPARE(saved.out, QString());
        QFile t(text), c(csv);
        QVERIFY(t.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("Results\tResults\t\r\na      \t       \t\r\n"
                                         "b      \t       \t\r\nc      \t       \t\r\n\r\n"));
        QCOMPARE(c.readAll(), QByteArray("a,b,c,\r\n"));

        const Run refused({"containing", "c", "--save-csv", csv, twoSheets_});
        QCOMPARE(refused.status, 1);
        QCOMPARE(refused.err,
                 "cellgrain-cli: " + csv + ": the file exists; --force overwrites it\n");
        c.seek(0);
        QCOMPARE(c.readAll(), QByteArray("a,b,c,\r\n"));
        // --force answers the question the window asks before overwriting: nothing is asked.
        const Run forced({"containing", "c", "--save-csv", csv, "--force", twoSheets_});
        QCOMPARE(forced.status, 0);
        QCOMPARE(forced.err, QString());
        c.close();
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(c.readAll(), QByteArray("c,\r\n"));
    }

    // A file that can't be written is one failure line naming it; the other export still runs.
    void failedSavesAreToldOnce() {
        const QString plain = dir_.filePath("plain-file");
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString csv = dir_.filePath("fine.csv");
        const Run run({"all", "--save-text", plain + "/sub.txt", "--save-csv", csv, twoSheets_});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.startsWith("cellgrain-cli: " + plain +
                                   "/sub.txt: can't save the results there: "));
        QVERIFY(QFile::exists(csv));
        QFile written(csv);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("a,b,c,\r\n"));
    }

    // Both saves naming one file, however spelled, is a usage error: nothing is read or written.
    void oneFileCantTakeBothSaves() {
        const QString folder = dir_.filePath("both");
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + "/out";
        QVERIFY(QFile::link(folder + "/out", folder + "/link"));  // leads to no file yet
        for (const QStringList& targets :
             {QStringList{out, out}, QStringList{out, folder + "/./out"},
              QStringList{folder + "/link", out}}) {
            const Run run({"all", "--save-text", targets[0], "--save-csv", targets[1], "--force",
                           twoSheets_});
            QCOMPARE(run.status, 2);
            QCOMPARE(run.err.section('\n', 0, 0),
                     QString("cellgrain-cli: --save-text and --save-csv name the same file"));
            QCOMPARE(run.out, QString());
            QVERIFY(!QFileInfo::exists(out));
        }
        QFile existing(out);
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("earlier") == 7);
        existing.close();
        QCOMPARE(
            Run({"all", "--save-text", folder + "/link", "--save-csv", out, "--force", twoSheets_})
                .status,
            2);
        QCOMPARE(readAll(out), QByteArray("earlier"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"link", "out"}));
    }

    // A save that can't be written whole (past the file size limit: writes stop short, then fail
    // with EFBIG) is one failure line with the system's reason; the earlier file stays byte for
    // byte, nothing is left beside it, and the other save still runs.
    void savesThatCantBeWrittenWholeKeepTheEarlierFile() {
        const QString book = dir_.filePath("many.xlsx");
        testing::XlsxFixture many(book);
        many.sheet("S");
        for (int r = 0; r < 400; ++r) many.text(r, 0, QString("row %1 of many").arg(r));
        QVERIFY(many.close());
        const QString folder = dir_.filePath("limited");
        QVERIFY(QDir().mkpath(folder));
        const QString text = folder + "/out.txt", csv = folder + "/out.csv";
        for (const QString& path : {text, csv}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("earlier\r\n") == 9);
        }
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lowered = old;
        lowered.rlim_cur = 4096;  // the text file is about 8 KB, the comma-delimited one 6 KB
        const auto signal = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &lowered) == 0);
        const Run run({"all", "--save-text", text, "--save-csv", csv, "--force", book});
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, signal);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, "cellgrain-cli: " + text +
                              ": can't save the results there: File too large\n"
                              "cellgrain-cli: " +
                              csv + ": can't save the results there: File too large\n");
        QCOMPARE(readAll(text), QByteArray("earlier\r\n"));
        QCOMPARE(readAll(csv), QByteArray("earlier\r\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"out.csv", "out.txt"}));
    }

    // Asked for, the progress line is drawn on standard error for each workbook, redrawn in
    // place and cleared before any message and at the end; standard output holds only rows.
    // Unless asked for, it is shown only when standard error is a terminal.
    void progressGoesToStandardErrorOnly() {
        const QString missing = dir_.filePath("missing.xlsx");
        const Run run({"all", "--progress", twoSheets_, missing, twoSheets_});
        QCOMPARE(run.out, QString("a\nb\nc\na\nb\nc\n"));
        QVERIFY(run.err.startsWith("\rcellgrain-cli: 1 of 3 workbooks"));
        QVERIFY(run.err.contains("\rcellgrain-cli: 3 of 3 workbooks"));
        const QString failure = "cellgrain-cli: " + missing + ": No such file or directory\n";
        QVERIFY(
            run.err.contains(QRegularExpression("\r +\r" + QRegularExpression::escape(failure))));
        QVERIFY(run.err.contains(QRegularExpression("\r +\r$")));
        QString rest = run.err;
        rest.remove(QRegularExpression("\r(cellgrain-cli: \\d+ of 3 workbooks| *)"));
        QCOMPARE(rest, failure);

        QCOMPARE(Run({"all", twoSheets_, twoSheets_}).err, QString());
        QCOMPARE(Run({"all", "--progress", "--no-progress", twoSheets_, twoSheets_}).err,
                 QString());
        QCOMPARE(Run({"all", "--progress", twoSheets_}).err, QString());  // one workbook
        const Run dump({"dump", "--progress", twoSheets_, twoSheets_});
        QVERIFY(dump.err.startsWith("\rcellgrain-cli: 1 of 2 workbooks"));
        QVERIFY(!dump.out.contains('\r'));
    }

    // Reading ahead or not, and keeping rows or passing them on as they come, the output is the
    // same.
    void readAheadAndStreamingChangeNoRow() {
        const QStringList files = {twoSheets_, dir_.filePath("missing.xlsx"), twoSheets_};
        const Run plain({QStringList{"all", "--no-read-ahead"} + files});
        QCOMPARE(plain.out, QString("a\nb\nc\na\nb\nc\n"));
        for (const QStringList& options :
             {QStringList{"--read-ahead", "2"}, QStringList{"--read-ahead=8"}, QStringList{}}) {
            const Run ahead(QStringList{"all"} + options + files);
            QCOMPARE(ahead.out, plain.out);
            QCOMPARE(ahead.err, plain.err);
            QCOMPARE(ahead.status, plain.status);
        }
        // Rows the duplicate test reads back go out as they come too, tested as the list's rows
        // are: the bare text against each row, so with the path shown every row stays.
        QCOMPARE(Run({"containing", "b", twoSheets_, twoSheets_}).out, QString("b\n"));
        QCOMPARE(Run({"without", "zzz", twoSheets_, twoSheets_}).out, QString("a\nb\nc\n"));
        QCOMPARE(Run({"without", "zzz", "--show-filename", twoSheets_, twoSheets_}).out.count('\n'),
                 6);
        QCOMPARE(Run({"containing", "b", "--keep-duplicates", twoSheets_, twoSheets_}).out,
                 QString("b\nb\n"));
        const Run jsonl({"all", "--jsonl", twoSheets_});
        QCOMPARE(jsonl.out.count('\n'), 3);
        QVERIFY(jsonl.out.startsWith("{\"file\":"));
    }

    // Without --ext a folder gives every workbook type the reader opens; "Add Files In Folder"
    // offers only "xl*", which passed over every ods. The reader goes by content, so copies of
    // one workbook stand for each type.
    void aFoldersDefaultIsEveryWorkbookType() {
        QTemporaryDir folder;
        for (const char* name : {"a.ods", "b.xlsb", "c.xls", "d.xlt", "e.xltm", "f.xlsx"}) {
            QVERIFY(QFile::copy(twoSheets_, folder.filePath(name)));
        }
        for (const char* junk : {"g.csv", "h.odt", "i.xlsx.bak"}) {
            QFile file(folder.filePath(junk));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const Run every({"dump", folder.path()});
        QCOMPARE(every.err, QString());
        QCOMPARE(every.out.count('\n'), 6 * 3);
        for (const char* name : {"a.ods", "b.xlsb", "f.xlsx"}) {
            QVERIFY2(every.out.contains(folder.filePath(name)), name);
        }
        // --ext as typed at the window's prompt: "xl*" leaves the ods out, as the window does.
        const Run excel({"all", "--show-filename", "--ext", "xl*", folder.path()});
        QVERIFY(!excel.out.contains("a.ods"));
        QCOMPARE(excel.out.count('\n'), 5 * 3);
        QCOMPARE(Run({"all", "--ext", "ODS", folder.path()}).out, QString("a\nb\nc\n"));
    }

    // --files-from: one path a line or NUL-ended, from a file or standard input, after the
    // command line's FILEs; folders in it are walked.
    void filesFromAList() {
        QTemporaryDir folder;
        const QString sub = folder.filePath("sub");
        QVERIFY(QDir().mkpath(sub));
        QVERIFY(testing::XlsxFixture(sub + "/z.xlsx").sheet("S").text(0, 0, "z").close());
        QVERIFY(testing::XlsxFixture(folder.filePath("y.xlsx")).sheet("S").text(0, 0, "y").close());
        const QString y = folder.filePath("y.xlsx");

        const QString lines = folder.filePath("list.txt");
        QFile file(lines);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QFile::encodeName(y) + "\n\n" + QFile::encodeName(sub));  // no final line feed
        file.close();
        const Run fromFile({"all", "--files-from", lines, twoSheets_});
        QCOMPARE(fromFile.out, QString("a\nb\nc\ny\nz\n"));
        QCOMPARE(fromFile.status, 0);
        QCOMPARE(Run({"all", "--files-from=" + lines, "--files-from", lines}).out,
                 QString("y\nz\ny\nz\n"));

        // A name with a line feed or a blank at its end passes only with NUL ends.
        const QByteArray odd = QFile::encodeName(folder.filePath("two\nlines.xlsx "));
        QVERIFY(QFile::copy(y, QFile::decodeName(odd)));
        const Run nul({"all", "--files-from", "-", "--null-input"},
                      odd + '\0' + '\0' + QFile::encodeName(y) + '\0');
        QCOMPARE(nul.out, QString("y\ny\n"));
        QCOMPARE(nul.status, 0);
        const Run split({"all", "--files-from", "-"}, odd + '\n');
        QCOMPARE(split.status, 1);
        QCOMPARE(split.err.count('\n'), 2);  // "…/two" and "lines.xlsx " are missing

        // A list with no files gives no rows: a search that found nothing is no mistake.
        const Run empty({"all", "--files-from", "-"}, "\n\n");
        QCOMPARE(empty.out + empty.err, QString());
        QCOMPARE(empty.status, 0);
    }

    // Encrypted workbooks open with a password given, tried in order after Excel's default one,
    // whether read ahead or at their turn; a password list holds one a line.
    void passwordsOpenEncryptedWorkbooks() {
        const QString xls = QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/encrypted/date_secret.xls");
        const QString expected =
            Run({"all", QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/corpus/calamine/date.xls")}).out;
        QVERIFY(!expected.isEmpty());
        for (const char* readAhead : {"--read-ahead=2", "--no-read-ahead"}) {
            const Run given({"all", readAhead, "--password", "wrong", "--password=secret", xls});
            QCOMPARE(given.out, expected);
            QCOMPARE(given.status, 0);
            QCOMPARE(Run({"dump", readAhead, "--password", "secret", xls}).status, 0);
        }
        // The same book LibreOffice saved as ods with the password, in both of its schemes.
        const QString fromXlsx =
            Run({"all", QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/corpus/calamine/date.xlsx")}).out;
        for (const char* ods : {"date_secret.ods", "date_secret_blowfish.ods"}) {
            const QString path = QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/encrypted/") + ods;
            QCOMPARE(Run({"all", "--password", "secret", path}).out, fromXlsx);
        }
        QTemporaryDir folder;
        const QString list = folder.filePath("passwords");
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("wrong\r\n\nsecret");  // no final line feed
        file.close();
        QCOMPARE(Run({"all", "--passwords-from", list, xls}).out, expected);

        const Run wrong({"all", "--password", "Secret", xls});
        QCOMPARE(wrong.err, "cellgrain-cli: " + xls + ": encrypted workbook: wrong password\n");
        QCOMPARE(wrong.status, 1);
        QVERIFY(Run({"all", xls}).err.contains("it is protected by a password"));
        const Run missing({"all", "--passwords-from", folder.filePath("none"), xls});
        QCOMPARE(missing.status, 2);
        QVERIFY(missing.err.contains("can't read the password list"));
    }

    // A list entry is bytes, as a command-line argument: a name that isn't UTF-8 opens.
    void aListsNamesThatArentUtf8() {
        QTemporaryDir folder;
        const QByteArray bytes = QFile::encodeName(folder.path()) + "/book\xE9\xFF.xlsx";
        QVERIFY(QFile::copy(twoSheets_, folder.filePath("copy.xlsx")));
        QCOMPARE(::rename(QFile::encodeName(folder.filePath("copy.xlsx")).constData(),
                          bytes.constData()),
                 0);
        const Run run({"all", "--files-from", "-"}, bytes + '\n');
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QString("a\nb\nc\n"));
        // The list's own name may not be UTF-8 either.
        const QByteArray listName = QFile::encodeName(folder.path()) + "/list\xFE";
        const int fd = ::open(listName.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
        QCOMPARE(Run({"all", "--files-from", host::fileNameFromBytes(listName)}).out,
                 QString("a\nb\nc\n"));
        // QTemporaryDir can't remove names that aren't UTF-8.
        ::unlink(bytes.constData());
        ::unlink(listName.constData());
    }

    // A list that can't be read whole: one line, exit status 2, no workbook read.
    void anUnreadableListEndsTheRun() {
        const QString missing = dir_.filePath("no-list");
        const Run run({"all", "--files-from", missing, twoSheets_});
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, "cellgrain-cli: " + missing +
                              ": can't read the file list: No such file or directory\n");
        QCOMPARE(run.status, 2);
        const Run folder({"all", "--files-from", dir_.path()});
        QCOMPARE(folder.err,
                 "cellgrain-cli: " + dir_.path() + ": can't read the file list: is a folder\n");
        QCOMPARE(folder.status, 2);
        const Run noInput({"all", "--files-from", "-"});
        QCOMPARE(noInput.err,
                 QString("cellgrain-cli: standard input: can't read the file list: standard input "
                         "can't be read\n"));
        // A list without ends (a device read by mistake) is refused before it is held whole.
        const Run endless({"all", "--files-from", "-"}, QByteArray(200000, 'x'));
        QCOMPARE(endless.err,
                 QString("cellgrain-cli: standard input: can't read the file list: an entry of "
                         "the list is longer than 65536 bytes\n"));
        QCOMPARE(endless.status, 2);
    }

    void usageErrors() {
        QCOMPARE(Run({}).status, 2);
        QCOMPARE(Run({"all"}).status, 2);
        QCOMPARE(Run({"frobnicate", twoSheets_}).status, 2);
        QCOMPARE(Run({"all", "--bogus", twoSheets_}).status, 2);
        QCOMPARE(Run({"all", twoSheets_, "--ext"}).status, 2);
        QCOMPARE(Run({"all", "--ext=", twoSheets_}).status, 2);
        QCOMPARE(Run({"containing"}).status, 2);
        QCOMPARE(Run({"dump", "--jsonl", twoSheets_}).status, 2);  // not an option of dump
        QCOMPARE(Run({"all", "--save-text"}).status, 2);
        QCOMPARE(Run({"all", "--read-ahead", "x", twoSheets_}).status, 2);
        QCOMPARE(Run({"all", "--read-ahead=-1", twoSheets_}).status, 2);
        QCOMPARE(Run({"all", "--read-ahead"}).status, 2);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
