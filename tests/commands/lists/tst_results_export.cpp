#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/command_world.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/window_feedback.h"
#include "support/command_world.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;

namespace {

// A person who adds a row to the results each time the window yields during an export.
class BusyDesktop : public ScriptedDesktop {
public:
    RowList* results = nullptr;
    void processEvents() override {
        ScriptedDesktop::processEvents();
        if (results) results->append("added meanwhile");
    }
};

using World = testing::TestWorld<>;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray bytes(const char* text) { return QByteArray(text); }

}  // namespace

class TestResultsExport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    static void fill(World& w, const QStringList& rows) {
        w.results.setHeaders("Results", "Results");
        for (const QString& row : rows) w.results.append(row);
    }

    // Runs an export into `name` and answers its bytes.
    QByteArray exportTo(World& w,
                        void (*exporter)(const CommandWorld&, HandlerName, WindowFeedback&),
                        const QString& name) {
        const QString path = dir_.filePath(name);
        w.desktop.saveAnswers.enqueue(path);
        exporter(w.world, main_window::kSaveResultsAsText, w.window);
        return readAll(path);
    }

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8()); }

    void textFile() {
        World empty;
        fill(empty, {});
        QCOMPARE(exportTo(empty, saveResultsAsText, "empty.txt"),
                 bytes("Results\tResults\t\r\n\r\n"));
        QVERIFY(empty.desktop.messages.empty());
        QCOMPARE(empty.pointers, std::vector<Pointer>({Pointer::Busy, Pointer::Arrow}));

        World two;
        fill(two, {"abc", "abcdefghij"});
        QCOMPARE(exportTo(two, saveResultsAsText, "two.txt"), bytes("Results   \tResults\t\r\n"
                                                                    "abc       \t       \t\r\n"
                                                                    "abcdefghij\t       \t\r\n"
                                                                    "\r\n"));
    }

    void commaDelimitedFile() {
        World empty;
        fill(empty, {});
        QCOMPARE(exportTo(empty, saveResultsAsCommaDelimited, "empty.csv"), bytes("\r\n"));
        World rows;
        fill(rows, {"1,5", "x"});
        QCOMPARE(exportTo(rows, saveResultsAsCommaDelimited, "rows.csv"), bytes("1,5,x,\r\n"));
    }

    void clipboard() {
        World two;
        fill(two, {"abc", "abcdefghij"});
        copyResultsToClipboard(two.world, main_window::kCopyResultsToClipboard);
        QCOMPARE(two.desktop.clipboard, QString("abc       \t\t\r\nabcdefghij\t\t\r\n"));
        const QString message(
            "Results have been copied to the clipboard.\r\rClick a text area where you normally "
            "type and press Ctrl+V to paste the clipboard.");
        QCOMPARE(two.desktop.texts(), QStringList({message}));

        World empty;
        fill(empty, {});
        empty.desktop.clipboard = "before";
        copyResultsToClipboard(empty.world, main_window::kCopyResultsToClipboard);
        QCOMPARE(empty.desktop.clipboard, QString("before"));
        QCOMPARE(empty.desktop.texts(), QStringList({message}));
    }

    // Line breaks stay inside rows, texts are UTF-8 and widths count characters, not UTF-16
    // units; a row far longer than 32,767 characters exports like any other.
    void rowContentsAsTheyAre() {
        World w;
        fill(w, {"a\r\nb", QString::fromUtf8("\xF0\x9F\x98\x80")});
        QCOMPARE(exportTo(w, saveResultsAsText, "breaks.txt"),
                 QByteArray("Results\tResults\t\r\na\r\nb   \t       \t\r\n") +
                     QString::fromUtf8("\xF0\x9F\x98\x80      \t       \t\r\n\r\n").toUtf8());

        const QString longRow(40000, u'x');
        World big;
        fill(big, {longRow, "y"});
        const QByteArray text = exportTo(big, saveResultsAsText, "long.txt");
        QVERIFY(big.desktop.messages.empty());
        QCOMPARE(text.size(), qsizetype(3 * (40000 + 1 + 7 + 1 + 2) + 2));
        QVERIFY(text.contains("\r\ny" + QByteArray(39999, ' ') + "\t"));
        copyResultsToClipboard(big.world, main_window::kCopyResultsToClipboard);
        QCOMPARE(big.desktop.clipboard.size(), qsizetype(2 * (40000 + 4)));
    }

    void overwriteIsAskedOnlyForExistingFiles() {
        const QString path = dir_.filePath("exists.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();

        World no;
        fill(no, {"abc"});
        no.desktop.saveAnswers.enqueue(path);
        no.desktop.answers.enqueue(Desktop::Answer::No);
        saveResultsAsText(no.world, main_window::kSaveResultsAsText, no.window);
        QCOMPARE(no.desktop.texts(),
                 QStringList({"Are you sure you wish to overwrite " + path + " ?"}));
        QCOMPARE(no.desktop.messages[0].buttons, Desktop::Buttons::YesNo);
        QCOMPARE(readAll(path), bytes("keep me"));
        QVERIFY(no.pointers.empty());

        World yes;
        fill(yes, {"abc"});
        yes.desktop.saveAnswers.enqueue(path);
        yes.desktop.answers.enqueue(Desktop::Answer::Yes);
        saveResultsAsCommaDelimited(yes.world, main_window::kSaveResultsAsCommaDelimited,
                                    yes.window);
        QCOMPARE(readAll(path), bytes("abc,\r\n"));

        World fresh;
        fill(fresh, {"abc"});
        QCOMPARE(exportTo(fresh, saveResultsAsCommaDelimited, "fresh.csv"), bytes("abc,\r\n"));
        QVERIFY(fresh.desktop.messages.empty());

        World cancelled;
        fill(cancelled, {"abc"});
        saveResultsAsText(cancelled.world, main_window::kSaveResultsAsText,
                          cancelled.window);  // no answer: Cancel
        QVERIFY(cancelled.desktop.messages.empty());
        QVERIFY(cancelled.pointers.empty());
    }

    // Targets that can't be written (a path below a plain file, a name taken by a folder):
    // clear reports naming the step, the hourglass set back, and whatever was there left alone.
    void unwritableTargets() {
        const QString plain = dir_.filePath("plain");
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();

        World text;
        fill(text, {"abc"});
        text.desktop.saveAnswers.enqueue(plain + "/new.txt");
        saveResultsAsText(text.world, main_window::kSaveResultsAsText, text.window);
        QCOMPARE(text.desktop.messages.size(), std::size_t(1));
        QVERIFY(text.desktop.messages[0].text.startsWith("Can't create \"" + plain + "/new.txt\""));
        QVERIFY(text.desktop.messages[0].text.contains("PushButton6_Click at line 108"));
        QCOMPARE(text.pointers, std::vector<Pointer>({Pointer::Busy, Pointer::Arrow}));
        QCOMPARE(readAll(plain), bytes("old"));

        World csv;
        fill(csv, {"abc"});
        csv.desktop.saveAnswers.enqueue(plain + "/new.csv");
        saveResultsAsCommaDelimited(csv.world, main_window::kSaveResultsAsCommaDelimited,
                                    csv.window);
        QCOMPARE(csv.desktop.messages.size(), std::size_t(2));  // creating, then writing
        QVERIFY(csv.desktop.messages[0].text.contains("at line 106"));
        QVERIFY(csv.desktop.messages[1].text.contains("at line 110"));

        const QString folder = dir_.filePath("taken.txt");
        QVERIFY(QDir().mkpath(folder + "/inside"));
        World taken;
        fill(taken, {"abc"});
        taken.desktop.saveAnswers.enqueue(folder);
        taken.desktop.answers.enqueue(Desktop::Answer::Yes);
        saveResultsAsText(taken.world, main_window::kSaveResultsAsText, taken.window);
        QCOMPARE(taken.desktop.messages.size(), std::size_t(2));  // the question, one report
        QVERIFY(taken.desktop.messages[1].text.contains("at line 108"));
        QVERIFY(QFileInfo(folder + "/inside").isDir());
        QCOMPARE(QDir(dir_.path()).entryList({"taken*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList({"taken.txt"}));  // no temporary file left behind
    }

    // The window's exports refuse what saving would destroy: a file of the file list, however
    // the target reaches it, and a target that isn't a regular file. The report says why, and
    // the file stays as it was.
    void exportsNeverReplaceAnInputOrWhatIsNoRegularFile() {
        const QString book = dir_.filePath("listed.xlsx"), link = dir_.filePath("listed-link.txt");
        QFile file(book);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("workbook");
        file.close();
        QVERIFY(QFile::link(book, link));
        const QString fifo = dir_.filePath("pipe.csv");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        struct Case {
            void (*exporter)(const CommandWorld&, HandlerName, WindowFeedback&);
            QString target, reason;
        };
        for (const auto& [exporter, target, reason] :
             {Case{saveResultsAsText, book, "it is one of the files being read"},
              Case{saveResultsAsCommaDelimited, link, "it is one of the files being read"},
              Case{saveResultsAsCommaDelimited, fifo,
                   "it is not a regular file (a pipe, socket or device)"}}) {
            World w;
            fill(w, {"abc"});
            w.files.append(dir_.filePath("other.xlsx"));
            w.files.append(book);
            w.desktop.saveAnswers.enqueue(target);
            w.desktop.answers.enqueue(Desktop::Answer::Yes);  // overwrite
            exporter(w.world, main_window::kSaveResultsAsText, w.window);
            QVERIFY(w.desktop.messages.size() >= 2);  // the question, then the report
            QVERIFY2(
                w.desktop.messages[1].text.startsWith("Can't create \"" + target + "\": " + reason),
                qPrintable(w.desktop.messages[1].text));
            QCOMPARE(w.pointers.back(), Pointer::Arrow);
        }
        QCOMPARE(readAll(book), bytes("workbook"));
        QVERIFY(QFileInfo(link).isSymLink());
        struct stat status {};
        QVERIFY(lstat(QFile::encodeName(fifo).constData(), &status) == 0 &&
                S_ISFIFO(status.st_mode));

        // writeResults, which the companion shares, refuses the same.
        World w;
        fill(w, {"abc"});
        w.files.append(book);
        try {
            writeResults(w.results, ResultsFormat::TableText, link, w.files, w.desktop);
            QFAIL("a file of the file list was replaced");
        } catch (const ResultsWriteError& error) {
            QCOMPARE(error.path(), link);
            QCOMPARE(error.reason(), QString("it is one of the files being read"));
        }
        QCOMPARE(readAll(book), bytes("workbook"));
    }

    // writeResults writes what the window's exports write, without a dialog or a question: it
    // replaces an existing file, and a file it can't write is an exception naming it, with the
    // target left as it was.
    void writeResultsAsTheWindowWrites() {
        World w;
        fill(w, {"abc", "1,5"});
        struct Case {
            ResultsFormat format;
            void (*exporter)(const CommandWorld&, HandlerName, WindowFeedback&);
            const char* name;
        };
        for (const auto& [format, exporter, name] :
             {Case{ResultsFormat::TableText, saveResultsAsText, "direct.txt"},
              Case{ResultsFormat::CommaDelimited, saveResultsAsCommaDelimited, "direct.csv"}}) {
            const QString path = dir_.filePath(name);
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older and longer than the results are");
            old.close();
            writeResults(w.results, format, path, w.files, w.desktop);
            QCOMPARE(readAll(path), exportTo(w, exporter, QString("window-") + name));
        }
        QVERIFY(w.desktop.messages.empty());

        const QString plain = dir_.filePath("plain-target");
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        try {
            writeResults(w.results, ResultsFormat::TableText, plain + "/below.txt", w.files,
                         w.desktop);
            QFAIL("a path below a plain file was written");
        } catch (const ResultsWriteError& error) {
            QVERIFY(error.description().startsWith("Can't create \"" + plain + "/below.txt\": "));
            QVERIFY(error.description().size() > plain.size() + 30);  // says why
        }
        const QString folder = dir_.filePath("folder-target.csv");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY_THROWS_EXCEPTION(
            ResultsWriteError,
            writeResults(w.results, ResultsFormat::CommaDelimited, folder, w.files, w.desktop));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(readAll(plain), bytes("old"));
    }

    // Rows added while an export yields don't reach the file it is writing.
    void rowsAddedWhileExportingAreLeftForNextTime() {
        testing::TestWorld<BusyDesktop> w;
        w.results.setHeaders("Results", "Results");
        w.results.append("a");
        w.results.append("b");
        w.desktop.results = &w.results;
        const QString path = dir_.filePath("busy.csv");
        w.desktop.saveAnswers.enqueue(path);
        saveResultsAsCommaDelimited(w.world, main_window::kSaveResultsAsCommaDelimited, w.window);
        QCOMPARE(readAll(path), bytes("a,b,\r\n"));
        QVERIFY(w.results.count() > 2);
        QVERIFY(w.desktop.messages.empty());
    }
};

QTEST_GUILESS_MAIN(TestResultsExport)
#include "tst_results_export.moc"
