/*
 * Checks the companion's help surfaces against each other and against its tables: it runs the
 * program through testing::CliRun and inspects status, standard output and standard error. It
 * reads the manual page at CELLGRAIN_MAN_PAGE and sources the bash completion script at
 * CELLGRAIN_BASH_COMPLETION. Command and option names come either from parsing --help with
 * commandNames and optionNames, or from cliCommands and cliOptionTable. The help, the manual page
 * and the completion are each held to the same lists. initTestCase sets the application version
 * before any test, and the --version check depends on it.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/cli.h"
#include "cli/cli_run.h"
#include "cli/command_table.h"
#include "cli/option_table.h"

using namespace cellgrain;

namespace {

using Run = testing::CliRun;

// The commands the companion knows, from the command list of --help: the first word of each
// line of its "Commands:" part.
QStringList commandNames() {
    const QString help = Run({"--help"}).out;
    // Everything after the "Commands:" heading, cut at the first blank line, so the option list
    // that follows is left out.
    const QString commands = help.section("\nCommands:\n", 1).section("\n\n", 0, 0);
    QStringList names;
    // Command lines are indented by two spaces, so splitting on ' ' gives "", "" and then the
    // name: "  dump  Show…" yields field 2 = "dump".
    for (const QString& line : commands.split('\n')) names << line.section(' ', 2, 2);
    return names;
}

// The options of the option list of --help, each as written at the start of its line ("-0" and
// "--null" for "-0, --null").
QStringList optionNames(const QString& help) {
    QStringList names;
    // Matches only lines with a dash at exactly column 2, so wrapped description lines indented
    // further are skipped; "  -0, --null  …" captures "-0" and "--null", while "  --force  …"
    // captures "--force" alone.
    const QRegularExpression line("^  (-[-\\w]+)(?:, (--[-\\w]+))?",
                                  QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : line.globalMatch(help)) {
        names << m.captured(1);
        if (!m.captured(2).isEmpty()) names << m.captured(2);
    }
    return names;
}

}  // namespace

// The companion as a Unix tool: --help, --version, each command's usage, the manual page.
class TestCliHelp : public QObject {
    Q_OBJECT

private slots:
    // The --version check below expects exactly this number in its output.
    void initTestCase() { QCoreApplication::setApplicationVersion("7.8.9"); }

    void helpAndVersionGoToStandardOutput() {
        for (const char* flag : {"--help", "-h"}) {
            const Run help({flag});
            QCOMPARE(help.status, 0);
            QVERIFY(help.err.isEmpty());
            // Help opens with the same Cli::usage() text that the usage errors print, so both stay
            // in step.
            QVERIFY(help.out.startsWith(Cli::usage()));
            // simplified() collapses line breaks and runs of spaces, so this sentence matches
            // however the help wraps it.
            QVERIFY(help.out.simplified().contains(
                "status: 0 success, 1 when anything failed (a write error on standard output "
                "included), 2 for a usage error, 130 when Ctrl+C (SIGINT) stopped the run"));
        }
        const Run version({"--version"});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QString("cellgrain-cli 7.8.9\n"));
    }

    // One usage line, each command once on a line of its own, each option once; the lines fit a
    // terminal.
    void theHelpListsEachCommandAndOptionOnce() {
        const QString help = Run({"--help"}).out;
        QCOMPARE(help.count("usage:"), 1);
        QVERIFY(help.startsWith("usage: cellgrain-cli COMMAND [OPTIONS] FILE...\n"));
        // QStringList comparison is ordered, so this also fixes the order in which the commands
        // are listed.
        QCOMPARE(commandNames(), QStringList({"dump", "all", "containing", "without", "location",
                                              "block", "between", "sets", "merge"}));
        for (const QString& line : help.split('\n')) {
            // Any line longer than 100 characters fails and is printed as the failure message.
            QVERIFY2(line.size() <= 100, qPrintable(line));
        }
        // Before, every usage line repeated the options: "[--show-filename]" stood seven times.
        QVERIFY(!help.contains("[--show-filename]"));
        const QStringList options = optionNames(help);
        for (const char* option : {"--show-filename",
                                   "--keep-duplicates",
                                   "-0",
                                   "--null",
                                   "--jsonl",
                                   "--csv",
                                   "--csv-raw",
                                   "--save-text",
                                   "--save-csv",
                                   "--force",
                                   "--ext",
                                   "--files-from",
                                   "--null-input",
                                   "--read-ahead",
                                   "--no-read-ahead",
                                   "--progress",
                                   "--no-progress",
                                   "--text",
                                   "--help",
                                   "--version"}) {
            QVERIFY2(options.count(option) == 1, option);
        }
        // removeDuplicates returns how many entries it dropped, so 0 means no option name appears
        // twice, including names not listed above.
        QCOMPARE(QStringList(options).removeDuplicates(), 0);
    }

    // COMMAND --help: the command's usage line, what it does and only the options it takes.
    void aCommandsHelpIsItsUsageAndOptions() {
        // --help placed after a command and another option still prints that command's help and
        // exits with 0.
        const Run help({"containing", "--show-filename", "--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.err.isEmpty());
        QVERIFY(help.out.startsWith(
            "usage: cellgrain-cli containing TEXT [OPTIONS] FILE...\n"
            "The cells whose text contains TEXT (taken literally, unless -E).\n"));
        QCOMPARE(help.out.count("usage:"), 1);
        QVERIFY(help.out.contains("\n  --show-filename "));
        QVERIFY(help.out.contains("\n  --files-from LIST "));
        // containing doesn't take --text, so the command help must not mention it.
        QVERIFY(!help.out.contains("--text"));

        const QString sets = Run({"sets", "-h"}).out;
        QVERIFY(sets.startsWith(
            "usage: cellgrain-cli sets --text TEXT [--text TEXT]... [OPTIONS] FILE...\n"));
        QVERIFY(sets.contains("\n  --text TEXT "));
        const QStringList dump = optionNames(Run({"dump", "--help"}).out);
        // Ordered comparison, so dump's help has to list exactly these options in this order.
        QCOMPARE(dump, QStringList({"--ext", "--files-from", "--null-input", "--read-ahead",
                                    "--no-read-ahead", "--progress", "--no-progress", "--password",
                                    "--passwords-from", "--sheet"}));

        // After "--" it is a file name like any other.
        const Run file({"all", "--", "--help"});
        // "--" ends option parsing, so "--help" is treated as a file that can't be read: status 1
        // and nothing on standard output.
        QCOMPARE(file.status, 1);
        QVERIFY(file.out.isEmpty());
    }

    void usageErrorsShowTheCommandsOwnLine() {
        // A command missing its argument fails with 2: a message, that command's own usage line,
        // then the pointer to --help.
        const Run missing({"location"});
        QCOMPARE(missing.status, 2);
        QVERIFY(missing.out.isEmpty());
        QCOMPARE(missing.err,
                 "cellgrain-cli: missing LOCATIONS\n"
                 "usage: cellgrain-cli location LOCATIONS [OPTIONS] FILE...\n"
                 "Try 'cellgrain-cli --help' for more information.\n");
        // --jsonl exists for other commands, but dump doesn't take it, so it is reported as
        // unknown.
        const Run option({"dump", "--jsonl", "a.xlsx"});
        QCOMPARE(option.status, 2);
        QVERIFY(
            option.err.startsWith("cellgrain-cli: unknown option --jsonl\n"
                                  "usage: cellgrain-cli dump [OPTIONS] FILE...\n"));
        // An unknown command has no usage line of its own, so the general usage is printed.
        const Run unknown({"frobnicate"});
        QCOMPARE(unknown.status, 2);
        QCOMPARE(unknown.err, "cellgrain-cli: unknown command frobnicate\n" + Cli::usage() +
                                  "Try 'cellgrain-cli --help' for more information.\n");
        // With no arguments there is no message line, only the usage and the pointer.
        const Run none({});
        QCOMPARE(none.status, 2);
        QCOMPARE(none.err, Cli::usage() + "Try 'cellgrain-cli --help' for more information.\n");
        QCOMPARE(Run({"all", "--null-input", "a.xlsx"}).err.section('\n', 0, 0),
                 QString("cellgrain-cli: --null-input needs --files-from"));
        QCOMPARE(Run({"all", "--files-from"}).err.section('\n', 0, 0),
                 QString("cellgrain-cli: --files-from needs a file"));
    }

    // The manual page's OPTIONS part heads one entry with each option of the table, its names
    // and its value's placeholder, and no entry with an option the companion doesn't have.
    void theManualPageListsExactlyTheTablesOptions() {
        QFile file(CELLGRAIN_MAN_PAGE);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString page = QString::fromUtf8(file.readAll());
        // Keeps only the OPTIONS section, from its .SH heading up to the next .SH.
        page = page.section("\n.SH OPTIONS\n", 1).section("\n.SH ", 0, 0);
        QStringList headings;
        const QStringList lines = page.split('\n');
        // The bound i + 1 < size keeps lines[i + 1] in range; a .TP on the last line has no
        // heading and is skipped.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] == ".TP") {
                // Turns roff's "\-" back into "-" and drops the \fB, \fI, \fR and \fP font
                // switches, so ".B \-\-force" becomes ".B --force".
                headings << QString(lines[i + 1])
                                .replace("\\-", "-")
                                .remove(QRegularExpression("\\\\f[BIRP]"));
            }
        }
        // The lookbehind stops a match from starting inside a word or a name, such as "-ahead" in
        // "--no-read-ahead". A letter or digit must follow the dashes, so a bare "-" or "--" isn't
        // taken.
        const QRegularExpression optionName("(?<![\\w-])--?[A-Za-z0-9][-\\w]*");
        QStringList listed;
        for (const QString& heading : headings) {
            for (const auto& m : optionName.globalMatch(heading)) listed << m.captured();
        }
        QStringList expected;
        for (const CliOptionSpec& option : cliOptionTable()) {
            expected << option.nameList();
            // Looks for a heading that starts with .B, .BI, .BR or .BIR and then the option's
            // first name, not followed by further name characters. If none is found, indexOf gives
            // -1 and value(-1) an empty string, which fails the check below.
            const QString heading = headings.value(headings.indexOf(QRegularExpression(
                "^\\.BI?R? " + QRegularExpression::escape(option.nameList().first()) +
                "(?![-\\w]).*")));
            QVERIFY2(!heading.isEmpty(), option.names);
            // An option that takes a value must show its placeholder as a whole word in its
            // heading.
            if (option.value) {
                QVERIFY2(
                    heading.contains(QRegularExpression(QString("\\b%1\\b").arg(option.value))),
                    qPrintable(heading));
            }
        }
        // Sorting makes the comparison ignore order, but an option headed twice still makes listed
        // longer than expected.
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);
    }

    // The bash completion offers after each command exactly the options the command takes
    // (with --help; "-h" is left to be typed), before a command only --help and --version, and
    // no option where an option's value is due.
    void theCompletionOffersExactlyTheTablesOptions() {
        // The directory is empty, so file name completion can't add entries that start with "-".
        QTemporaryDir empty;  // where a file name can't start with "-"
        const auto complete = [&](const QStringList& words) {
            QProcess bash;
            bash.setWorkingDirectory(empty.path());
            // Sources the script, sets COMP_WORDS with each word single-quoted and COMP_CWORD to
            // the last index, calls _cellgrain_cli and prints COMPREPLY one entry per line. For
            // {"cellgrain-cli", "dump", "-"}, COMP_CWORD is 2.
            QString script = QString("source '%1'; COMP_WORDS=(").arg(CELLGRAIN_BASH_COMPLETION);
            for (const QString& word : words) script += " '" + word + "'";
            script +=
                QString("); COMP_CWORD=%1; _cellgrain_cli; printf '%s\\n' \"${COMPREPLY[@]}\"")
                    .arg(words.size() - 1);
            bash.start("bash", {"-c", script});
            bash.waitForFinished();
            QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split('\n');
            // Drops the empty entries left by the trailing newline, and by printf when COMPREPLY
            // is empty.
            offered.removeAll(QString());
            offered.sort();
            return offered;
        };
        QCOMPARE(complete({"cellgrain-cli", "--"}), QStringList({"--help", "--version"}));
        for (const CliCommand& command : cliCommands()) {
            QStringList expected{"--help"};
            for (const CliOptionSpec& option : cliOptionTable()) {
                // Table entries with flag 0 are not tied to commands through takes, so they are
                // left out; only --help is expected explicitly.
                if (option.flag != 0 && command.takes(CliOption(option.flag))) {
                    expected << option.nameList();
                }
            }
            expected.sort();
            QCOMPARE(complete({"cellgrain-cli", command.name, "-"}), expected);
            for (const CliOptionSpec& option : cliOptionTable()) {
                if (option.flag == 0 || !command.takes(CliOption(option.flag))) continue;
                for (const QString& name : option.nameList()) {
                    const QStringList after = complete({"cellgrain-cli", command.name, name, "-"});
                    // After an option that takes a value, nothing may be offered; after a plain
                    // option, the same set as right after the command.
                    QVERIFY2(option.value ? after.isEmpty() : after == expected,
                             qPrintable(QString(command.name) + ' ' + name));
                }
            }
        }
    }

    void theManualPageCoversEveryCommand() {
        QFile file(CELLGRAIN_MAN_PAGE);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll());
        const QStringList names = commandNames();
        // Makes sure the help was parsed at all, so the loop can't pass on an empty list.
        QVERIFY(names.contains("dump") && names.contains("location"));
        for (const QString& name : names) {
            // Each command needs a synopsis line ".B cellgrain-cli NAME" and a .TP entry headed
            // with .B or .BI and its name.
            QVERIFY2(page.contains(".B cellgrain-cli " + name + '\n'), qPrintable(name));
            QVERIFY2(page.contains(QRegularExpression("\\.TP\n\\.BI? " + name + "[ \n]")),
                     qPrintable(name));
        }
        // Every option of the help, with the dashes and minus signs of roff.
        for (QString option : optionNames(Run({"--help"}).out)) {
            // roff writes every dash as "\-", so "--null" is looked for as "\-\-null".
            option.replace("-", "\\-");
            QVERIFY2(page.contains(option), qPrintable(option));
        }
        // The search text is literal: the page once called "*", "?" and "~" wildcards.
        QVERIFY(!page.contains("wildcard"));
        QVERIFY(page.contains("taken literally"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCliHelp)
#include "tst_cli_help.moc"
