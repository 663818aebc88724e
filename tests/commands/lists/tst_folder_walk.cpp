/*
 * Tests the helpers behind the folder commands: wildcard matching of names, spotting temporary
 * names, joining paths, listing one folder, and walking a tree breadth first while yielding to the
 * desktop at a throttled rate. listFolder returns the sorted names of the files that match a
 * pattern. It can also fill an error string, and it can take a real path that links must stay
 * within. walkFolders grows the given list of folders in place, level by level, and returns the
 * folders it couldn't read. The trees are built in temporary folders with links, a FIFO and a name
 * that isn't UTF-8, and relative() strips the root so expectations read as short paths.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/file_exists.h"
#include "commands/lists/folder_walk.h"
#include "commands/throttled_yield.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;

namespace {

// Creates an empty file after its parent folders; the test fails, naming the path, if the file
// can't be opened.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// Makes each relative folder under root, failing the test if one can't be created.
void mkdirs(const QString& root, const QStringList& folders) {
    for (const QString& f : folders) QVERIFY(QDir(root).mkpath(f));
}

// A path outside root is kept with an "<outside> " mark, so a stray path shows up in the
// comparison instead of matching by accident.
QStringList relative(const QString& root, const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        out << (p.startsWith(root) ? p.mid(root.size()) : QStringLiteral("<outside> ") + p);
    }
    return out;
}

}  // namespace

class TestFolderWalk : public QObject {
    Q_OBJECT

private slots:
    // Matching is case-insensitive, non-ASCII included; "*" takes any run of characters, even an
    // empty one, and "?" takes exactly one. The whole name must match, so "*.txt" rejects
    // "notes.txt2". In the backtracking row, "*" must give up the first dot of "a.x.xlsb" and stop
    // at the second one for ".xl?b" to fit.
    void wildcards_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("xl* xlsx") << "book.xlsx"
                                  << "*.xl*" << true;
        QTest::newRow("xl* upper case") << "BOOK.XLSM"
                                        << "*.xl*" << true;
        QTest::newRow("xl* mixed case") << "a.xLs"
                                        << "*.XL*" << true;
        QTest::newRow("xl* not csv") << "a.csv"
                                     << "*.xl*" << false;
        // "xlsx" has no dot, so "*.xl*" can't match it.
        QTest::newRow("xl* needs the dot") << "xlsx"
                                           << "*.xl*" << false;
        // The trailing "*" takes ".bak", so a backup name still matches.
        QTest::newRow("xl* in the middle") << "a.xlsx.bak"
                                           << "*.xl*" << true;
        // "*.*" matches a name without any dot, so it stands for every name.
        QTest::newRow("*.* without a dot") << "README"
                                           << "*.*" << true;
        QTest::newRow("*.* two dots") << "a.b.c"
                                      << "*.*" << true;
        QTest::newRow("*.* dot file") << ".profile"
                                      << "*.*" << true;
        QTest::newRow("txt exact") << "notes.txt"
                                   << "*.txt" << true;
        QTest::newRow("txt not txt2") << "notes.txt2"
                                      << "*.txt" << false;
        QTest::newRow("xls not xlsx") << "a.xlsx"
                                      << "*.xls" << false;
        QTest::newRow("? one character") << "ab"
                                         << "a?" << true;
        QTest::newRow("? not none") << "a"
                                    << "a?" << false;
        QTest::newRow("backtracking") << "a.x.xlsb"
                                      << "*.xl?b" << true;
        QTest::newRow("non-ascii case") << "ÄRGER.XLSX"
                                        << "ärger.*" << true;
    }
    void wildcards() {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(matchesWildcard(name, pattern), matches);
    }

    // A name counts as temporary if it starts with "~", or if it starts with ".~lock." and ends
    // with "#". A "~" inside a name, or a lock name without the "#", doesn't count.
    void temporaryNames() {
        QVERIFY(isTemporaryName("~$Budget.xlsx"));
        QVERIFY(isTemporaryName("~tmp"));
        QVERIFY(isTemporaryName(".~lock.Budget.xlsx#"));
        QVERIFY(!isTemporaryName(".~lock.Budget.xlsx"));
        QVERIFY(!isTemporaryName(".hidden.xlsx"));
        QVERIFY(!isTemporaryName("a~b.xlsx"));
    }

    // The join never doubles a slash, whether or not the folder ends in one: "/" plus "a.xlsx"
    // gives "/a.xlsx".
    void joiningCollapsesDoubledSlashes() {
        QCOMPARE(joinCollapsed("/", "a.xlsx"), QString("/a.xlsx"));
        QCOMPARE(joinCollapsed("/data", "a.xlsx"), QString("/data/a.xlsx"));
        QCOMPARE(joinCollapsed("/data/", "a.xlsx"), QString("/data/a.xlsx"));
    }

    // The listing keeps regular files and links to files. It leaves out the folder named like a
    // workbook, the FIFO and the dangling link.
    void listingHasFilesOnlySortedWithHiddenOnes() {
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char* name : {"b.xlsx", "A.xlsx", ".hidden.xlsx", "c.txt", "~$b.xlsx"}) {
            touch(root + '/' + name);
        }
        mkdirs(root, {"folder.xlsx"});
        QVERIFY(QFile::link(root + "/b.xlsx", root + "/link.xlsx"));
        QVERIFY(QFile::link(root + "/gone.xlsx", root + "/dangling.xlsx"));
        QCOMPARE(mkfifo(QFile::encodeName(root + "/pipe.xlsx").constData(), 0600), 0);
        // A name that isn't valid UTF-8 is listed too, and its text leads back to the same file.
        const QByteArray badName = QFile::encodeName(root) + "/bad\xff.xlsx";
        const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);

        QString error;
        // The listing itself skips nothing by name: the commands skip "~" names.
        QCOMPARE(listFolder(root, "*.xl*", &error),
                 QStringList({".hidden.xlsx", "A.xlsx", "b.xlsx",
                              QString("bad") + QChar(0xDCFF) + ".xlsx", "link.xlsx", "~$b.xlsx"}));
        QVERIFY(error.isEmpty());
        QVERIFY(fileExists(root + "/bad" + QChar(0xDCFF) + ".xlsx"));
        QVERIFY(!fileExists(root + "/bad" + QChar(QChar::ReplacementCharacter) + ".xlsx"));
        // Worked count: the six names above plus c.txt make 7, and a trailing slash on the folder
        // changes nothing.
        QCOMPARE(listFolder(root + '/', "*.*").size(), 7);
        QCOMPARE(listFolder(root, "*.txt"), QStringList({"c.txt"}));

        // A missing folder is not an error: the list comes back empty and the error stays empty.
        QVERIFY(listFolder(root + "/missing", "*.*", &error).isEmpty());
        QVERIFY(error.isEmpty());
    }

    void walkIsBreadthFirstInParentsOrder() {
        QTemporaryDir dir;
        const QString root = dir.path() + '/';
        mkdirs(root, {"b/b2", "b/b1", "A/a1/deep", "c", ".hidden/inside", "what?/inside"});
        touch(root + "file.xlsx");  // files are not folders

        ScriptedDesktop desktop;
        ThrottledYield yield(desktop);
        QStringList collection{root};
        // The walk starts from the root with its trailing slash and appends each folder it finds,
        // with a trailing slash, sorted within its level. It skips the hidden folder, the folder
        // with "?" and the file. Passing true walks every level; false walks one.
        QVERIFY(walkFolders(collection, true, yield).isEmpty());
        QCOMPARE(relative(root, collection),
                 QStringList({"", "A/", "b/", "c/", "A/a1/", "b/b1/", "b/b2/", "A/a1/deep/"}));
        // At least one yield reached the desktop during the walk.
        QVERIFY(desktop.yields >= 1);

        QStringList oneLevel{root};
        walkFolders(oneLevel, false, yield);
        QCOMPARE(relative(root, oneLevel), QStringList({"", "A/", "b/", "c/"}));

        // Two starting folders: each one's level, in their order, before the next level.
        QStringList two{root + "b/", root + "A/"};
        walkFolders(two, true, yield);
        QCOMPARE(relative(root, two),
                 QStringList({"b/", "A/", "b/b1/", "b/b2/", "A/a1/", "A/a1/deep/"}));
    }

    // Links inside the walked folder are followed, each folder entered once, so loops end; a
    // link that leads out of it (to a folder or a file) is not, wherever it stands in the tree.
    void linksStayInsideTheWalkedFolder() {
        QTemporaryDir dir, outside;
        const QString root = dir.path() + '/';
        mkdirs(root, {"sub/deep"});
        mkdirs(outside.path(), {"more"});
        touch(root + "sub/deep/in.xlsx");
        touch(outside.path() + "/out.xlsx");
        touch(outside.path() + "/more/far.xlsx");
        QVERIFY(QFile::link(root, root + "sub/up"));                          // back to the top
        QVERIFY(QFile::link(root + "sub/deep", root + "again"));              // a second way in
        QVERIFY(QFile::link("../sub/deep/in.xlsx", root + "sub/near.xlsx"));  // a file inside
        QVERIFY(QFile::link(outside.path(), root + "elsewhere"));             // a folder elsewhere
        QVERIFY(QFile::link(outside.path() + "/more", root + "sub/deep/far"));
        QVERIFY(QFile::link(outside.path() + "/out.xlsx", root + "sub/out.xlsx"));
        QVERIFY(QFile::link("../", root + "sub/deep/parent"));  // relative, still inside

        ScriptedDesktop desktop;
        ThrottledYield yield(desktop);
        QStringList collection{root};
        QVERIFY(walkFolders(collection, true, yield).isEmpty());
        // "again" leads to sub/deep and is found at the top level before sub/deep itself, so
        // sub/deep is entered once, as "again/". "sub/up" and "sub/deep/parent" lead back to
        // folders already walked, and "elsewhere" and "far" lead outside.
        QCOMPARE(relative(root, collection), QStringList({"", "again/", "sub/"}));
        // Passing the resolved root makes the listing drop links that lead outside it: near.xlsx
        // stays and out.xlsx goes.
        const QByteArray within = realPathOf(root);
        QCOMPARE(listFolder(root + "sub", "*.xlsx", nullptr, nullptr, within),
                 QStringList({"near.xlsx"}));
        // A listing that isn't a walk's (the sample files) follows every link.
        QCOMPARE(listFolder(root + "sub", "*.xlsx"), QStringList({"near.xlsx", "out.xlsx"}));

        // The walk may start at a link: what counts is where it leads.
        QVERIFY(QFile::link(root, outside.path() + "/to-root"));
        QStringList viaLink{outside.path() + "/to-root/"};
        walkFolders(viaLink, true, yield);
        // The start is resolved through the link, so the walk finds the same three folders as
        // above.
        QCOMPARE(viaLink.size(), 3);
    }

    void unreadableFolderIsReportedAndTheWalkGoesOn() {
        if (geteuid() == 0) QSKIP("the superuser reads every folder");
        QTemporaryDir dir;
        const QString root = dir.path() + '/';
        mkdirs(root, {"locked/inner", "open/inner"});
        // The locked folder stays in the collection and is reported, but its inner folder is never
        // reached. Permissions are restored before any check so the temporary folder can be
        // removed.
        QVERIFY(QFile::setPermissions(root + "locked", QFileDevice::WriteOwner));
        ScriptedDesktop desktop;
        ThrottledYield yield(desktop);
        QStringList collection{root};
        const QStringList problems = walkFolders(collection, true, yield);
        QFile::setPermissions(root + "locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        QCOMPARE(relative(root, collection), QStringList({"", "locked/", "open/", "open/inner/"}));
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems[0].endsWith(root + "locked/"));
        QVERIFY(unreadableFoldersText(problems).contains(root + "locked/"));
    }

    void yieldsAreThrottled() {
        ScriptedDesktop desktop;
        ThrottledYield yield(desktop);
        yield();
        for (int i = 0; i < 1000; ++i) yield();
        // Worked count: 1001 calls in a tight loop reach the desktop at least once but fewer than
        // 100 times, so yields are rate-limited rather than made on every call.
        QVERIFY(desktop.yields >= 1 && desktop.yields < 100);
    }
};

QTEST_GUILESS_MAIN(TestFolderWalk)
#include "tst_folder_walk.moc"
