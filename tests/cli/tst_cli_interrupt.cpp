#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/cli_run.h"
#include "support/fixtures.h"

extern char** environ;

using namespace cellgrain;

namespace {

// The companion as a program of its own, as a shell runs it, its two outputs read through pipes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {outFd_, errFd_}) {
            if (fd >= 0) ::close(fd);
        }
    }

    // Starts the companion with SIGINT at its default action, whatever this process does with
    // it.
    bool start(const QStringList& args) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return false;
        QList<QByteArray> bytes{QFile::encodeName(CELLGRAIN_CLI)};
        for (const QString& arg : args) bytes << QFile::encodeName(arg);
        std::vector<char*> argv;
        for (QByteArray& arg : bytes) argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t interrupt, none;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &interrupt);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        const int failed = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(out[1]);
        ::close(err[1]);
        outFd_ = out[0];
        errFd_ = err[0];
        if (failed != 0) pid_ = -1;
        return failed == 0;
    }

    // Reads what comes next on standard output, and on standard error unless `outOnly`, waiting
    // for it; false once there is nothing more to read.
    bool read(bool outOnly = false) {
        pollfd fds[2] = {{outFd_, POLLIN, 0}, {outOnly ? -1 : errFd_, POLLIN, 0}};
        if (outFd_ < 0 && (outOnly || errFd_ < 0)) return false;
        if (::poll(fds, 2, 50) <= 0) return true;
        readFrom(fds[0], outFd_, out);
        readFrom(fds[1], errFd_, err);
        return true;
    }

    // Reads until `condition` holds; false when the outputs end first, or after 30 s.
    template <typename Condition>
    bool readUntil(Condition condition, bool outOnly = false) {
        QElapsedTimer cap;
        cap.start();
        while (!condition()) {
            if (!read(outOnly) || cap.elapsed() > 30000) return false;
        }
        return true;
    }

    void interrupt() { ::kill(pid_, SIGINT); }

    // What /proc tells of the companion: a signal mask of its status ("SigCgt": the signals it
    // handles itself; "ShdPnd": those sent to it and not yet taken), and where its main thread
    // waits ("wchan").
    quint64 signalMask(const char* line) const {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid_));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        const QByteArray name = QByteArray(line) + ':';
        for (const QByteArray& entry : status.readAll().split('\n')) {
            if (entry.startsWith(name)) {
                return entry.mid(name.size()).trimmed().toULongLong(nullptr, 16);
            }
        }
        return 0;
    }
    bool catchesInterrupt() const { return signalMask("SigCgt") & (1u << (SIGINT - 1)); }
    bool interruptPending() const { return signalMask("ShdPnd") & (1u << (SIGINT - 1)); }
    QByteArray waitsIn() const {
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid_));
        return wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
    }

    // Reads both outputs to their ends and waits for the companion to end: its wait status.
    int finish() {
        while (read()) {
        }
        int status = -1;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    QByteArray out, err;

private:
    static void readFrom(const pollfd& polled, int& fd, QByteArray& into) {
        if (fd < 0 || polled.fd < 0 || polled.revents == 0) return;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }

    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
};

// Waits until `condition` holds, looking again every few milliseconds; false after 30 s.
template <typename Condition>
bool waitFor(Condition condition) {
    QElapsedTimer cap;
    cap.start();
    while (!condition()) {
        if (cap.elapsed() > 30000) return false;
        QThread::msleep(2);
    }
    return true;
}

// The workbook the progress line names last ("cellgrain-cli: 12 of 50 workbooks"), or 0.
int progressAt(const QByteArray& err) {
    static const QRegularExpression progress("\rcellgrain-cli: (\\d+) of \\d+ workbooks");
    int at = 0;
    for (const auto& match : progress.globalMatch(QString::fromUtf8(err))) {
        at = match.captured(1).toInt();
    }
    return at;
}

}  // namespace

// Ctrl+C in the middle of a run of the companion: the run ends after its current cell, its rows
// so far are written whole, and a last line on standard error says how far it got.
class TestCliInterrupt : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString list_;       // the file list, `paths_` one a line
    QStringList paths_;  // one workbook under many names, so that rows tell whose they are
    QString book_;       // that workbook
    static constexpr int kBooks = 3000;  // far more than a run goes through before it is stopped
    static constexpr int kCells = 2000;

    // The rows a run of `args` writes for `book_`, and row `i` of a whole run's output over the
    // list: `kCells` rows a workbook, those of `book_` with its name changed.
    QStringList bookRows(const QStringList& args) {
        const testing::CliRun run(args + QStringList{book_});
        QStringList rows = run.out.split('\n');
        rows.removeLast();
        return rows;
    }
    QString rowOf(const QStringList& bookRows, qsizetype i) const {
        return QString(bookRows[i % kCells]).replace(book_, paths_[i / kCells]);
    }

    // That `rows` are the first rows of the run, those of the first `at` - 1 workbooks whole and
    // perhaps some of workbook `at`.
    void checkFirstRows(const QStringList& rows, const QStringList& bookRows, int at) {
        QCOMPARE(bookRows.size(), kCells);
        QVERIFY2(rows.size() >= qsizetype(at - 1) * kCells && rows.size() <= qsizetype(at) * kCells,
                 qPrintable(QString("%1 rows, stopped at %2").arg(rows.size()).arg(at)));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] != rowOf(bookRows, i)) {
                QFAIL(qPrintable(QString("row %1: %2").arg(i).arg(rows[i])));
            }
        }
    }

    // Checks that standard error ends with the stopped line, the only line, after the progress
    // line was cleared; answers the workbook it names.
    int checkStoppedLine(const QByteArray& err) {
        static const QRegularExpression stopped(
            "cellgrain-cli: stopped after (\\d+) of (\\d+) workbooks\\n$");
        const QString text = QString::fromUtf8(err);
        const auto match = stopped.match(text);
        if (!match.hasMatch() || text.count('\n') != 1) {
            qWarning().noquote() << "standard error:" << text;
            return -1;
        }
        // Whatever the line follows was drawn over with blanks, so a terminal shows only it.
        const QString before = text.left(match.capturedStart());
        if (!before.isEmpty()) {
            if (!before.endsWith('\r')) return -1;
            const QString blanks = before.chopped(1).section('\r', -1);
            if (blanks.isEmpty() || !blanks.trimmed().isEmpty()) return -1;
        }
        return match.captured(2).toInt() == kBooks ? match.captured(1).toInt() : -1;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        book_ = dir_.filePath("book.xlsx");
        testing::XlsxFixture fixture(book_);
        fixture.sheet("Cells");
        for (int i = 0; i < kCells; ++i) {
            fixture.text(i / 4, i % 4, QString("r%1c%2 some words").arg(i / 4).arg(i % 4));
        }
        QVERIFY(fixture.close());
        QFile list(dir_.filePath("list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        for (int i = 1; i <= kBooks; ++i) {
            const QString path = dir_.filePath(QString("b%1.xlsx").arg(i, 4, 10, QChar('0')));
            QVERIFY(::link(QFile::encodeName(book_), QFile::encodeName(path)) == 0 ||
                    QFile::copy(book_, path));
            paths_ << path;
            list.write(QFile::encodeName(path) + '\n');
        }
        list_ = list.fileName();
    }

    void rowsSoFarGoToStandardOutput_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("rows") << QStringList{"all", "--show-filename"};
        QTest::newRow("JSON Lines") << QStringList{"all", "--jsonl"};
        // Rows tested for duplicates (each path makes them differ) go out as they come too.
        QTest::newRow("duplicate test") << QStringList{"without", "zzz", "--show-filename"};
        QTest::newRow("dump") << QStringList{"dump"};
    }

    // SIGINT once the progress line passed the second workbook: status 130, the rows of the
    // workbooks before the one it stopped at and of the cells of that one before it stopped, in
    // order and each whole, then the stopped line.
    void rowsSoFarGoToStandardOutput() {
        QFETCH(QStringList, command);
        Child child;
        QVERIFY(child.start(command + QStringList{"--progress", "--files-from", list_}));
        QVERIFY(child.readUntil([&] { return progressAt(child.err) >= 3; }));
        child.interrupt();
        const int status = child.finish();
        QVERIFY2(WIFEXITED(status), "ended by the signal");
        QCOMPARE(WEXITSTATUS(status), 130);
        const int at = checkStoppedLine(child.err);
        // The progress line names a workbook before the run has begun to read it.
        QVERIFY2(at >= 2 && at < kBooks, child.err.right(200).constData());

        QVERIFY(child.out.endsWith('\n'));
        QStringList rows = QString::fromUtf8(child.out).split('\n');
        rows.removeLast();
        checkFirstRows(rows, bookRows(command), at);
    }

    // A shard stopped by SIGINT says so in its last record, so that no merge takes it for whole.
    void aStoppedShardSaysSoInItsRecords() {
        Child child;
        QVERIFY(child.start({"all", "--shard", "1/2", "--progress", "--files-from", list_}));
        QVERIFY(child.readUntil([&] { return progressAt(child.err) >= 3; }));
        child.interrupt();
        const int status = child.finish();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 130);
        QVERIFY2(child.out.endsWith("\n{\"end\":\"stopped\",\"failures\":0}\n"),
                 child.out.right(200).constData());
        QVERIFY(child.err.endsWith(" workbooks\n"));
    }

    // With --save-text the file holds the rows found so far, written whole, and nothing goes to
    // standard output.
    void rowsSoFarAreSaved() {
        const QString saved = dir_.filePath("saved.txt");
        Child child;
        QVERIFY(child.start(
            {"all", "--show-filename", "--save-text", saved, "--progress", "--files-from", list_}));
        QVERIFY(child.readUntil([&] { return progressAt(child.err) >= 3; }));
        child.interrupt();
        const int status = child.finish();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 130);
        const int at = checkStoppedLine(child.err);
        // The progress line names a workbook before the run has begun to read it.
        QVERIFY2(at >= 2 && at < kBooks, child.err.right(200).constData());
        QVERIFY(child.out.isEmpty());

        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The table ends with an empty line; every row is padded to the width of the longest.
        QVERIFY(text.endsWith("\t\r\n\r\n"));
        QStringList lines = text.split("\r\n");
        lines.resize(lines.size() - 2);
        QVERIFY(lines.takeFirst().startsWith("Results"));
        QStringList rows;
        for (const QString& line : std::as_const(lines)) {
            QCOMPARE(line.size(), lines.first().size());
            rows << line.section('\t', 0, 0).trimmed();
        }
        checkFirstRows(rows, bookRows({"all", "--show-filename"}), at);
    }

    // The first SIGINT gives the signal its default action back at once: a second one ends the
    // companion there and then, even in the middle of the run. Standard output is left unread,
    // so that the companion waits, in the middle of its run, to write rows while it is signalled.
    void aSecondInterruptEndsItAtOnce() {
        if (!QFile::exists("/proc/self/wchan")) {
            QSKIP("needs /proc/PID/wchan to see where it waits");
        }
        Child child;
        QVERIFY(child.start({"all", "--show-filename", "--files-from", list_}));
        // The run is under way once the rows of the third workbook come.
        const QByteArray third = QFile::encodeName(paths_[2]) + ' ';
        QVERIFY(child.readUntil([&] { return child.out.contains(third); }, true));
        QVERIFY(child.catchesInterrupt());
        QVERIFY(waitFor([&] { return child.waitsIn().contains("pipe_write"); }));
        child.interrupt();
        QVERIFY(waitFor([&] { return !child.interruptPending(); }));
        QVERIFY(!child.catchesInterrupt());
        child.interrupt();
        const int status = child.finish();
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT,
                 qPrintable(QString("wait status %1").arg(status)));
    }
};

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "tst_cli_interrupt.moc"
