/*
 * Tests the commands that fill and trim the file list: adding picked files, walking a chosen
 * folder for one extension, dropping files and folders, loading the sample workbooks, and removing
 * rows by filename text or by selection. Each test builds a World, which is a TestWorld around a
 * BusyDesktop whose queued answers script the dialogs and prompts. It then runs a command and
 * checks the list rows, the prompts and their defaults, the pointer changes, the stored Extension
 * setting and any messages. BusyDesktop's onYield hook lets a test act in the middle of a walk, at
 * the point where the command yields to the message loop. Folder trees are built in temporary
 * folders with makeTree and touch.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <functional>

#include "commands/command_world.h"
#include "commands/extract/open_workbook.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/list_filters.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/command_world.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;

namespace {

// The exact text the extension prompt must show; it is compared against the prompts the desktop
// recorded.
const QString kExtensionPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)";

// A person who may also act while a command yields to the message loop.
class BusyDesktop : public ScriptedDesktop {
public:
    // Runs at the next processEvents and is then cleared, so a test can change the list once while
    // a command is still running.
    std::function<void()> onYield;
    QStringList defaults;  // the default answer of each prompt

    // Records each default before delegating, so a test can check which default was offered, such
    // as "xl*".
    QString inputBox(const QString& prompt, const QString& defaultText) override {
        defaults << defaultText;
        return ScriptedDesktop::inputBox(prompt, defaultText);
    }
    void processEvents() override {
        ScriptedDesktop::processEvents();
        // std::exchange empties the hook before calling it, so the hook runs only once even if its
        // own action or a later step yields again.
        if (onYield) std::exchange(onYield, nullptr)();
    }
};

struct World : testing::TestWorld<BusyDesktop> {
    // Cuts a leading root from each row so that expectations can be written relative to a
    // temporary folder. Rows without that prefix stay whole, and with the default empty root every
    // row comes back unchanged.
    QStringList rows(const QString& root = {}) const {
        QStringList out;
        for (const QString& row : files.texts()) {
            out << (row.startsWith(root) ? row.mid(root.size()) : row);
        }
        return out;
    }
};

// Creates an empty file after making its parent folders; QVERIFY2 fails the running test, naming
// the path, if the file can't be opened.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// A folder tree of workbooks and other files:
//   .hidden.xlsm  a.XLS  b.xlsx  notes.txt  README  ~$b.xlsx  .~lock.b.xlsx#
//   other/h.xlsm   sub/c.xlsx  sub/d.csv   sub/deeper/e.xlsb
//   .git/f.xlsx (hidden folder)   what?/g.xlsx (name with "?")
void makeTree(const QString& root) {
    // The tree covers the cases a walk must tell apart: a hidden file and an upper-case extension
    // are kept; "~$" and ".~lock" names are left out; a hidden folder and a folder whose name
    // holds "?" are not entered; a name without an extension is taken only by "*".
    for (const char* name : {".hidden.xlsm", "a.XLS", "b.xlsx", "notes.txt", "README", "~$b.xlsx",
                             ".~lock.b.xlsx#", "other/h.xlsm", "sub/c.xlsx", "sub/d.csv",
                             "sub/deeper/e.xlsb", ".git/f.xlsx", "what?/g.xlsx"}) {
        touch(root + '/' + name);
    }
}

}  // namespace

class TestFileList : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

private slots:
    // Sets XDG_CONFIG_HOME to a temporary folder for the whole run, so any configuration found
    // through that variable lands there.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

    void addFilesFromTheDialog() {
        World w;
        // A single picked file is kept exactly as given, doubled slash and all.
        w.desktop.openAnswers << QStringList{"/data//one.xlsx"};
        addFiles(w.world, main_window::kAddFiles);
        QCOMPARE(w.rows(), QStringList({"/data//one.xlsx"}));  // one file: exactly as given
        // The Excel files first, then every type the reader opens, ods included.
        const QStringList filters = w.desktop.openFilters.first().split(";;");
        QCOMPARE(filters.first(), QString("Excel Files (*.xl*)"));
        QCOMPARE(filters.size(), 2);
        for (const char* type : {"*.xls ", "*.xlsx", "*.xlsb", "*.xltm", "*.ods"}) {
            QVERIFY2(filters[1].contains(type), type);
        }

        // Several files: folder + "/" + name with doubled slashes collapsed; repeats are kept.
        w.desktop.openAnswers << QStringList{"/a.xlsx", "/b.xlsx", "/srv//c.xlsx"};
        w.desktop.openAnswers << QStringList{"/a.xlsx"};
        addFiles(w.world, main_window::kAddFiles);
        addFiles(w.world, main_window::kAddFiles);
        QCOMPARE(w.rows(),
                 QStringList({"/data//one.xlsx", "/a.xlsx", "/b.xlsx", "/srv/c.xlsx", "/a.xlsx"}));

        addFiles(w.world, main_window::kAddFiles);  // cancelled
        // The queue is empty by now, so this call acts as a cancel: the count stays at 5, with no
        // message and no pointer change.
        QCOMPARE(w.files.count(), 5);
        QVERIFY(w.desktop.messages.empty());
        QVERIFY(w.pointers.empty());
    }

    // The rows cover the default "xl*", the catch-all "*", an answer in upper case and an
    // extension that matches nothing. No row ever includes the files under ".git", under "what?"
    // or with "~" names.
    void addFilesInFolderWalksLevelByLevel_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("xl*") << "xl*"
                             << QStringList{".hidden.xlsm", "a.XLS",      "b.xlsx",
                                            "other/h.xlsm", "sub/c.xlsx", "sub/deeper/e.xlsb"};
        // "*" takes README, which has no extension, but it still leaves out the "~" and ".~lock"
        // names.
        QTest::newRow("*") << "*" << QStringList{".hidden.xlsm", "a.XLS",     "b.xlsx",
                                                 "notes.txt",    "README",    "other/h.xlsm",
                                                 "sub/c.xlsx",   "sub/d.csv", "sub/deeper/e.xlsb"};
        QTest::newRow("txt") << "txt" << QStringList{"notes.txt"};
        // The answer's case doesn't matter: "XLSX" finds the lower-case b.xlsx and sub/c.xlsx.
        QTest::newRow("XLSX upper case") << "XLSX" << QStringList{"b.xlsx", "sub/c.xlsx"};
        QTest::newRow("none") << "doc" << QStringList{};
    }
    void addFilesInFolderWalksLevelByLevel() {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        makeTree(dir.path());
        World w;
        w.desktop.inputs << answer;
        w.desktop.folderAnswers << dir.path();
        addFilesInFolder(w.world, main_window::kAddFilesInFolder, w.window);
        // The expected order is level by level: the root's files first, then other/, then sub/,
        // and sub/deeper/ last.
        QCOMPARE(w.rows(dir.path() + '/'), expected);
        QCOMPARE(w.desktop.prompts, QStringList({kExtensionPrompt}));
        // With no stored Extension, the prompt offers "xl*".
        QCOMPARE(w.desktop.defaults, QStringList({"xl*"}));
        // The answer is stored under Extension even when it finds nothing, as in the "none" row.
        QCOMPARE(w.settings.value("Extension"), answer);
        // The pointer turns busy for the walk and goes back to the arrow afterwards.
        QCOMPARE(w.pointers, std::vector<Pointer>({Pointer::Busy, Pointer::Arrow}));
        QVERIFY(w.desktop.messages.empty());
    }

    void addFilesInFolderCancelled() {
        World w;
        w.settings.setValue("Extension", "before");
        // No input is queued, so the answer is empty and the command stops before the setting is
        // written.
        addFilesInFolder(w.world, main_window::kAddFilesInFolder, w.window);  // empty answer
        QCOMPARE(w.settings.value("Extension"), QString("before"));

        // The setting is stored as soon as the prompt is answered; with no folder picked, no walk
        // runs and the pointer never changes.
        w.desktop.inputs << "csv";  // answered, then no folder chosen
        addFilesInFolder(w.world, main_window::kAddFilesInFolder, w.window);
        QCOMPARE(w.settings.value("Extension"), QString("csv"));
        QVERIFY(w.files.isEmpty());
        QVERIFY(w.pointers.empty());
        QVERIFY(w.desktop.messages.empty());
    }

    void addFilesInFolderAppendsToTheListAsItIsThen() {
        QTemporaryDir dir;
        makeTree(dir.path());
        World w;
        w.files.append("listed before");
        // The hook clears the list at the first yield of the walk.
        w.desktop.onYield = [&w] { w.files.clear(); };  // "Clear List" clicked during the walk
        // This overload takes the folder and the extension directly, so neither prompt is shown,
        // and it returns the number of unreadable folders.
        QCOMPARE(
            addFilesInFolder(w.world, main_window::kAddFilesInFolder, w.window, dir.path(), "xlsx"),
            0);
        // Only the walk's two finds remain and the earlier row is gone, so the finds are appended
        // to the list as the clear left it.
        QCOMPARE(w.rows(dir.path() + '/'), QStringList({"b.xlsx", "sub/c.xlsx"}));
    }

    void addFilesInFolderReportsUnreadableFolders() {
        // Permission bits don't stop the superuser, so no folder would fail to read.
        if (geteuid() == 0) QSKIP("the superuser reads every folder");
        QTemporaryDir dir;
        makeTree(dir.path());
        touch(dir.path() + "/locked/x.xlsx");
        // Write-only permission makes the folder unlistable to its owner. Permissions are restored
        // before any QCOMPARE, because a failing check returns early and would leave a folder the
        // temporary folder can't delete.
        QVERIFY(QFile::setPermissions(dir.path() + "/locked", QFileDevice::WriteOwner));
        World w, dropped;
        const int failures =
            addFilesInFolder(w.world, main_window::kAddFilesInFolder, w.window, dir.path(), "xlsx");
        dropOnFileList(dropped.world, main_window::kDropOnFileList,
                       {dir.path(), dir.path() + "/README"});
        QFile::setPermissions(dir.path() + "/locked", QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
        QCOMPARE(failures, 1);
        QCOMPARE(w.rows(dir.path() + '/'), QStringList({"b.xlsx", "sub/c.xlsx"}));
        QCOMPARE(w.desktop.messages.size(), std::size_t(1));
        QCOMPARE(w.desktop.messages[0].title, QString("Application Error"));
        QVERIFY(w.desktop.messages[0].text.contains(dir.path() + "/locked/"));
        // The error report names the handler and the step where the walk found the unreadable
        // folder.
        QVERIFY(w.desktop.messages[0].text.contains("PushButton5_Click at line 120"));
        QCOMPARE(w.pointers.back(), Pointer::Arrow);
        // The drop reports it too, and goes on with its next item.
        QCOMPARE(dropped.desktop.messages.size(), std::size_t(1));
        QVERIFY(dropped.desktop.messages[0].text.contains("ListView1_OLEDragDrop at line 108"));
        QCOMPARE(dropped.rows().last(), dir.path() + "/README");
        // Worked count: the 9 files of the tree without the "~" names (locked/x.xlsx can't be
        // read), plus the dropped README, make 10.
        QCOMPARE(dropped.files.count(), 9 + 1);  // the tree without "locked", and README
    }

    void dropAddsFilesAndFolderTrees() {
        QTemporaryDir dir;
        const QString root = dir.path();
        makeTree(root + "/tree");
        touch(root + "/second/x.txt");
        touch(root + "/letter.txt");
        touch(root + "/.secret/y.xlsx");
        World w;
        // A dropped file is listed as given, and a dropped folder is expanded into every file
        // below it. The hidden folder and the path that doesn't exist each become a single row.
        dropOnFileList(w.world, main_window::kDropOnFileList,
                       {root + "/letter.txt", root + "/tree", root + "/second", root + "/.secret",
                        root + "/missing.xlsx"});
        QCOMPARE(w.rows(root + '/'),
                 QStringList({"letter.txt",
                              // every file below the folder, whatever its extension
                              "tree/.hidden.xlsm", "tree/a.XLS", "tree/b.xlsx", "tree/notes.txt",
                              "tree/README", "tree/other/h.xlsm", "tree/sub/c.xlsx",
                              "tree/sub/d.csv", "tree/sub/deeper/e.xlsb",
                              // the second folder's tree, once
                              "second/x.txt",
                              // a hidden folder is one row, as is anything else
                              ".secret", "missing.xlsx"}));
        QVERIFY(w.desktop.messages.empty());
        QVERIFY(w.pointers.empty());
    }

    // dragCarriesFiles needs at least one local-file URL; plain text and web URLs alone don't
    // count. droppedPaths keeps only the local URLs and drops the folder's trailing slash, so
    // "/tmp/folder/" becomes "/tmp/folder".
    void droppedDataCarriesFiles() {
        QMimeData text;
        text.setText("/tmp/a.xlsx");
        QVERIFY(!dragCarriesFiles(text));
        QMimeData web;
        web.setUrls({QUrl("https://example.com/a.xlsx")});
        QVERIFY(!dragCarriesFiles(web));
        QMimeData files;
        files.setUrls({QUrl("https://example.com/a.xlsx"), QUrl::fromLocalFile("/tmp/a b.xlsx"),
                       QUrl("file:///tmp/folder/")});
        QVERIFY(dragCarriesFiles(files));
        QCOMPARE(droppedPaths(files), QStringList({"/tmp/a b.xlsx", "/tmp/folder"}));
    }

    void sampleFiles() {
        QTemporaryDir program;
        touch(program.path() + "/Samples/b.xlsx");
        touch(program.path() + "/Samples/~$b.xlsx");
        const QString question =
            "Would you like this software to open the folder where these sample files are stored "
            "(so that you can view them before working with them)?";
        World w;
        // The answers are used one per call: No for the first load and Yes for the second, which
        // opens the samples folder.
        w.desktop.answers << Desktop::Answer::No << Desktop::Answer::Yes;
        loadSampleFiles(w.world, main_window::kLoadSampleFiles, program.path());
        // Sample loading lists "~$b.xlsx" too, unlike the folder walk.
        QCOMPARE(w.rows(program.path()), QStringList({"/Samples/b.xlsx", "/Samples/~$b.xlsx"}));
        QCOMPARE(w.desktop.messages.size(), std::size_t(1));
        QCOMPARE(w.desktop.messages[0].text, question);
        QCOMPARE(w.desktop.messages[0].title, QString());
        QCOMPARE(w.desktop.messages[0].icon, Desktop::Icon::None);
        QCOMPARE(w.desktop.messages[0].buttons, Desktop::Buttons::YesNo);
        QVERIFY(w.desktop.openedUrls.isEmpty());

        loadSampleFiles(w.world, main_window::kLoadSampleFiles,
                        program.path());  // twice lists them twice
        QCOMPARE(w.files.count(), 4);
        QCOMPARE(w.desktop.openedUrls, QStringList({program.path() + "/Samples/"}));

        World none;
        // With no samples folder, the question is still asked, nothing is listed and no error is
        // shown.
        loadSampleFiles(none.world, main_window::kLoadSampleFiles, program.path() + "/nowhere");
        QVERIFY(none.files.isEmpty());
        QCOMPARE(none.desktop.texts(), QStringList({question}));  // still asked, nothing else
    }

    void builtSamplesOpen() {
        QTemporaryDir program;
        // CELLGRAIN_MAKE_SAMPLES is a program that writes the sample workbooks into the given
        // folder; it must exit with 0.
        QCOMPARE(QProcess::execute(CELLGRAIN_MAKE_SAMPLES, {program.filePath("Samples")}), 0);
        World w;
        w.desktop.answers << Desktop::Answer::No;
        loadSampleFiles(w.world, main_window::kLoadSampleFiles, program.path());
        QCOMPARE(w.rows(program.path() + "/Samples/"),
                 QStringList({"Address Book.xlsx", "Inventory.xlsx", "Price List.xlsx",
                              "Sales Report.xlsx"}));
        QStringList sheets;
        for (const QString& path : w.files.texts()) {
            auto app = openWorkbook(w.host, path);
            // The workbook just opened is the last one, at index workbookCount counting from 1.
            const host::Workbook& book = app->workbook(app->workbookCount());
            for (int k = 1; k <= book.worksheetCount(); ++k) sheets << book.worksheet(k).name();
            QVERIFY(!book.worksheet(1).storedCells().empty());
        }
        QCOMPARE(sheets, QStringList({"Contacts", "Warehouse North", "Warehouse South", "Reorder",
                                      "Prices", "Q1 2024", "Summary"}));
    }

    void filenameFilters_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("kept");
        // Matching is against the whole path and ignores case: "ABC" hits the folder "abc" and
        // "Report_aBc". The row "ärger" removes "ÄRGER", so case folding works beyond ASCII.
        const QStringList rows{"/data/abc/one.xlsx", "/data/Report_aBc.xls", "/data/other.xlsx",
                               "/data/ÄRGER.xlsx"};
        QTest::newRow("containing ABC") << int(FilterMode::Containing) << "ABC"
                                        << QStringList{"/data/other.xlsx", "/data/ÄRGER.xlsx"};
        QTest::newRow("not containing ABC")
            << int(FilterMode::NotContaining) << "ABC"
            << QStringList{"/data/abc/one.xlsx", "/data/Report_aBc.xls"};
        QTest::newRow("non-ascii case") << int(FilterMode::Containing) << "ärger" << rows.mid(0, 3);
        // An empty answer removes nothing and, as checked below, leaves the pointer untouched.
        QTest::newRow("empty answer") << int(FilterMode::Containing) << "" << rows;
    }
    void filenameFilters() {
        QFETCH(int, mode);
        QFETCH(QString, answer);
        QFETCH(QStringList, kept);
        World w;
        for (const char* row : {"/data/abc/one.xlsx", "/data/Report_aBc.xls", "/data/other.xlsx",
                                "/data/ÄRGER.xlsx"}) {
            w.files.append(row);
        }
        w.desktop.inputs << answer;
        removeFilenames(w.world,
                        FilterMode(mode) == FilterMode::Containing
                            ? main_window::kRemoveFilenamesContaining
                            : main_window::kRemoveFilenamesNotContaining,
                        w.window, FilterMode(mode));
        QCOMPARE(w.rows(), kept);
        QCOMPARE(w.desktop.prompts, QStringList({FilterMode(mode) == FilterMode::Containing
                                                     ? "Remove entries containing: "
                                                     : "Remove entries not containing: "}));
        QCOMPARE(w.desktop.defaults, QStringList({""}));
        QCOMPARE(w.pointers, answer.isEmpty()
                                 ? std::vector<Pointer>{}
                                 : std::vector<Pointer>({Pointer::Busy, Pointer::Arrow}));
        QVERIFY(w.desktop.messages.empty());
        // The exact-text test follows the rows that are left.
        for (const char* row : {"/data/abc/one.xlsx", "/data/other.xlsx"}) {
            // containsExact must agree with the remaining rows, so the exact-text lookup is kept
            // in step with the removals.
            QCOMPARE(w.files.containsExact(row), kept.contains(row));
        }
    }

    void removingTheSelectedRow() {
        RowList list;
        for (const char* row : {"x", "y", "x"}) list.append(row);
        // Indexes outside the list, here -1 and 3 for three rows, are ignored.
        removeSelectedRow(list, -1);
        removeSelectedRow(list, 3);
        QCOMPARE(list.count(), 3);
        removeSelectedRow(list, 0);
        QCOMPARE(list.texts(), QStringList({"y", "x"}));
        // Removing one of two equal rows keeps containsExact true, and only removing the second
        // makes it false.
        QVERIFY(list.containsExact("x"));  // the other "x" row is still there
        removeSelectedRow(list, 1);
        QVERIFY(!list.containsExact("x"));
    }
};

QTEST_GUILESS_MAIN(TestFileList)
#include "tst_file_list.moc"
