#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "cli/cli.h"
#include "cli/cli_run.h"

using namespace cellgrain;

namespace {

using Run = testing::CliRun;

// The commands the companion knows, from the first word after "cellgrain-cli" on each usage line.
QStringList commandNames() {
    QStringList names;
    const QRegularExpression line("^(?:usage: |       )cellgrain-cli (\\S+)",
                                  QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : line.globalMatch(Cli::usage())) names << m.captured(1);
    return names;
}

}  // namespace

// The companion as a Unix tool: --help, --version, each command's usage, the manual page.
class TestCliHelp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationVersion("7.8.9"); }

    void helpAndVersionGoToStandardOutput() {
        for (const char* flag : {"--help", "-h"}) {
            const Run help({flag});
            QCOMPARE(help.status, 0);
            QVERIFY(help.err.isEmpty());
            QVERIFY(help.out.startsWith(Cli::usage()));
            QVERIFY(help.out.simplified().contains(
                "status: 0 success, 1 when anything failed (a write error on standard output "
                "included), 2 for a usage error."));
        }
        const Run version({"--version"});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QString("cellgrain-cli 7.8.9\n"));
    }

    void everyOptionOfTheUsageIsExplained() {
        const QString help = Run({"--help"}).out;
        const QRegularExpression option("\\[(-[-\\w]+)");
        for (const QRegularExpressionMatch& m : option.globalMatch(Cli::usage())) {
            QVERIFY2(help.contains("  " + m.captured(1)) || help.contains(", " + m.captured(1)),
                     qPrintable(m.captured(1)));
        }
    }

    void aCommandsHelpIsItsOwnUsageLine() {
        const Run help({"containing", "--show-filename", "--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("usage: cellgrain-cli containing TEXT [--show-filename]"));
        QCOMPARE(help.out.count('\n'), 1);
        // After "--" it is a file name like any other.
        const Run file({"all", "--", "--help"});
        QCOMPARE(file.status, 1);
        QVERIFY(file.out.isEmpty());
    }

    void usageErrorsShowTheCommandsOwnLine() {
        const Run missing({"location"});
        QCOMPARE(missing.status, 2);
        QVERIFY(missing.out.isEmpty());
        QVERIFY(
            missing.err.startsWith("cellgrain-cli: missing LOCATIONS\n"
                                   "usage: cellgrain-cli location LOCATIONS "));
        QVERIFY(!missing.err.contains("cellgrain-cli dump"));
        QVERIFY(missing.err.endsWith("Try 'cellgrain-cli --help' for more information.\n"));
        const Run option({"dump", "--jsonl", "a.xlsx"});
        QCOMPARE(option.status, 2);
        QVERIFY(
            option.err.contains("unknown option --jsonl\nusage: cellgrain-cli dump [--ext EXT] "
                                "[--read-ahead N|--no-read-ahead] [--progress|--no-progress] "
                                "FILE...\n"));
        // An unknown command shows them all.
        const Run unknown({"frobnicate"});
        QCOMPARE(unknown.status, 2);
        QVERIFY(unknown.err.contains(Cli::usage()));
    }

    void theManualPageCoversEveryCommand() {
        QFile file(CELLGRAIN_MAN_PAGE);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll());
        const QStringList names = commandNames();
        QVERIFY(names.contains("dump") && names.contains("location"));
        for (const QString& name : names) {
            QVERIFY2(page.contains(".B cellgrain-cli " + name + '\n'), qPrintable(name));
            QVERIFY2(page.contains(QRegularExpression("\\.TP\n\\.BI? " + name + "[ \n]")),
                     qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliHelp)
#include "tst_cli_help.moc"
