#include "cli/cli_options.h"

#include "cli/command_table.h"
#include "cli/option_table.h"
#include "commands/lists/results_export.h"

namespace cellgrain {

namespace {

// The option of the table that `a` names, among those `command` takes, and where in `a` its value
// starts when it is given as "--name=VALUE" (-1: it isn't).
std::pair<const CliOptionSpec*, qsizetype> findOption(const CliCommand& command, const QString& a) {
    for (const CliOptionSpec& option : cliOptionTable()) {
        if (!option.set || !command.takes(CliOption(option.flag))) continue;
        for (const QString& name : option.nameList()) {
            if (a == name) return {&option, -1};
            if (option.joined && name.startsWith(QLatin1String("--")) && a.startsWith(name) &&
                a.size() > name.size() && a[name.size()] == u'=') {
                return {&option, name.size() + 1};
            }
        }
    }
    return {nullptr, -1};
}

}  // namespace

const QStringList& workbookExtensions() {
    static const QStringList extensions = {QStringLiteral("xls"),  QStringLiteral("xlsx"),
                                           QStringLiteral("xlsm"), QStringLiteral("xlsb"),
                                           QStringLiteral("xlt"),  QStringLiteral("xltx"),
                                           QStringLiteral("xltm"), QStringLiteral("ods")};
    return extensions;
}

std::optional<QString> parseOptions(const CliCommand& command, const QStringList& arguments,
                                    CliOptions& options) {
    QStringList operands;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.startsWith(u'-')) {
            if (const auto [option, valueAt] = findOption(command, a); option) {
                std::optional<QString> value;
                if (valueAt >= 0) {
                    value = a.mid(valueAt);
                } else if (option->value && i + 1 < arguments.size()) {
                    value = arguments[++i];
                }
                if (option->needs && (!value || value->isEmpty())) {
                    return option->nameList().last() + QStringLiteral(" needs ") +
                           QLatin1String(option->needs);
                }
                if (auto problem = option->set(options, value)) return problem;
                continue;
            }
        }
        if (a == QLatin1String("--")) {
            operands += arguments.mid(i + 1);
            break;
        }
        if (a.startsWith('-') && a.size() > 1) return "unknown option " + a;
        operands << a;
    }
    const qsizetype needed = command.positional.size();
    if (operands.size() < needed) {
        return "missing " + command.positional.mid(operands.size()).join(' ');
    }
    options.arguments = operands.mid(0, needed);
    // The windows refuse an empty box ("Fill out text."); here it is a mistake in the command
    // line.
    for (qsizetype i = 0; i < needed; ++i) {
        if (options.arguments[i].isEmpty()) return command.positional[i] + " is empty";
    }
    options.files = operands.mid(needed);
    // A list may hold no files: a search that found none gives no rows, not a usage error.
    if (options.files.isEmpty() && options.fileLists.isEmpty()) {
        return QStringLiteral("no files given");
    }
    if (options.nullInput && options.fileLists.isEmpty()) {
        return QStringLiteral("--null-input needs --files-from");
    }
    if (options.csv && (options.jsonl || options.nul)) {
        return options.csvRaw ? QStringLiteral("--csv-raw can't be used with --jsonl or -0")
                              : QStringLiteral("--csv can't be used with --jsonl or -0");
    }
    if (options.shard && (options.nul || options.jsonl || options.csv || options.saves())) {
        return QStringLiteral(
            "--shard writes shard records: give -0, --jsonl, --csv, --csv-raw, --save-text and "
            "--save-csv to merge");
    }
    // One file can't hold both exports: the second save would silently replace the first.
    if (!options.saveText.isEmpty() && !options.saveCsv.isEmpty() &&
        sameSaveTarget(options.saveText, options.saveCsv)) {
        return QStringLiteral("--save-text and --save-csv name the same file");
    }
    if (options.listing != CliOptions::FileListing::None &&
        (options.csv || options.jsonl || options.saves())) {
        return QStringLiteral(
            "-l and -L print paths: they can't be used with --csv, --jsonl, "
            "--save-text or --save-csv");
    }
    return std::nullopt;
}

std::optional<QString> checkPatterns(const CliCommand& command, const CliOptions& options) {
    if (!options.match.regex) return std::nullopt;
    const QStringList patterns =
        command.takes(kTexts) ? options.texts : options.arguments.mid(0, 1);
    for (const QString& pattern : patterns) {
        if (auto problem = TextMatch::problem(pattern, options.match)) return problem;
    }
    return std::nullopt;
}

}  // namespace cellgrain
