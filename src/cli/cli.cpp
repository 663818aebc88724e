#include "cli/cli.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/command_table.h"
#include "cli/file_list.h"
#include "cli/record_writer.h"
#include "cli/shard_merge.h"
#include "host/core/file_name.h"

namespace cellgrain {

QString Cli::usage() { return usageText(); }

bool Cli::isTerminal(const QTextStream& stream) {
    const auto* file = qobject_cast<const QFile*>(stream.device());
    return file != nullptr && file->handle() >= 0 && ::isatty(file->handle()) == 1;
}

int Cli::run(const QStringList& arguments) {
    // --help and --version alone, and a command's own usage with --help anywhere before "--".
    if (arguments.size() == 1 &&
        (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        out_ << helpText();
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == QLatin1String("--version")) {
        out_ << "cellgrain-cli " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (arguments.isEmpty()) {
        err_ << usage() << "Try 'cellgrain-cli --help' for more information.\n";
        return 2;
    }
    const CliCommand* command = findCliCommand(arguments.first());
    if (!command) {
        err_ << "cellgrain-cli: unknown command " << oneLine(host::shownText(arguments.first()))
             << '\n'
             << usage() << "Try 'cellgrain-cli --help' for more information.\n";
        return 2;
    }
    const QStringList options = arguments.mid(1, arguments.indexOf(QLatin1String("--")) - 1);
    if (options.contains(QLatin1String("--help")) || options.contains(QLatin1String("-h"))) {
        out_ << commandHelpText(*command);
        return 0;
    }

    CliOptions parsed;
    if (const auto problem = parseOptions(*command, arguments.mid(1), parsed)) {
        // A usage error after the command's name shows the command's own usage line.
        err_ << "cellgrain-cli: " << oneLine(host::shownText(*problem))
             << "\nusage: " << usageLine(*command)
             << "Try 'cellgrain-cli --help' for more information.\n";
        return 2;
    }
    // merge reads and checks every shard before anything is written.
    if (command->merges) {
        if (const auto status = openMerge(parsed, err_)) return *status;
    }
    // The lists' files come after the command line's. A list that can't be read whole ends the
    // run before any workbook is read: what the command would run on is unknown.
    for (const QString& list : std::as_const(parsed.fileLists)) {
        if (const auto problem = readFileList(list, in_, parsed.nullInput, parsed.files)) {
            err_ << "cellgrain-cli: "
                 << oneLine(host::shownText(
                        list == QLatin1String("-") ? QStringLiteral("standard input") : list))
                 << ": can't read the file list: " << oneLine(host::shownText(*problem)) << '\n';
            return 2;
        }
    }
    // Passwords, one a line; a list that can't be read ends the run as a file list does.
    for (const QString& list : std::as_const(parsed.passwordFiles)) {
        if (const auto problem = readLineList(list, parsed.passwords)) {
            err_ << "cellgrain-cli: " << oneLine(host::shownText(list))
                 << ": can't read the password list: " << oneLine(host::shownText(*problem))
                 << '\n';
            return 2;
        }
    }
    // The set's texts, one a line, after those of --text.
    for (const QString& list : std::as_const(parsed.textFiles)) {
        if (const auto problem = readLineList(list, parsed.texts)) {
            err_ << "cellgrain-cli: " << oneLine(host::shownText(list))
                 << ": can't read the text list: " << oneLine(host::shownText(*problem)) << '\n';
            return 2;
        }
    }
    if (const auto problem = checkPatterns(*command, parsed)) {
        err_ << "cellgrain-cli: " << oneLine(host::shownText(*problem))
             << "\nusage: " << usageLine(*command)
             << "Try 'cellgrain-cli --help' for more information.\n";
        return 2;
    }
    // Lists that named no file: nothing to do, and nothing wrong (find found nothing).
    // A shard writes its records all the same, so that the merge knows the run.
    if (parsed.files.isEmpty() && !parsed.shard) return 0;
    CliSession session(out_, err_, std::move(parsed),
                       {.out = isTerminal(out_), .err = isTerminal(err_)});
    return session.run(*command);
}

}  // namespace cellgrain
