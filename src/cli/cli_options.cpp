#include "cli/cli_options.h"

#include "cli/command_table.h"
#include "commands/lists/results_export.h"
#include "commands/search_scope.h"

namespace cellgrain {

namespace {

// The value of an option given as "--name=VALUE" or as "--name VALUE": `name` is the option with
// its two dashes. Moves `i` past a separate value; the empty text when there is none.
QString optionValue(const QStringList& arguments, qsizetype& i, QLatin1String name) {
    const QString& a = arguments[i];
    if (a.size() > name.size()) return a.mid(name.size() + 1);
    if (i + 1 < arguments.size()) return arguments[++i];
    return {};
}

bool isOption(const QString& a, QLatin1String name) {
    return a == name || (a.startsWith(name) && a.size() > name.size() && a[name.size()] == '=');
}

// What -m is set to when its value isn't a count, for the caller to refuse.
constexpr std::size_t kBadCount = ~std::size_t{0};

// Reads the option at `i` when it is one of the search options of the commands that match texts;
// answers whether it was. A bad count of -m sets kBadCount.
bool parseMatchOption(const QStringList& arguments, qsizetype& i, CliOptions& options) {
    const QString& a = arguments[i];
    MatchRule& match = options.match;
    if (a == QLatin1String("-i") || a == QLatin1String("--ignore-case")) {
        match.matchCase = false;
    } else if (a == QLatin1String("--match-case")) {
        match.matchCase = true;
    } else if (a == QLatin1String("-w") || a == QLatin1String("--word")) {
        match.word = true;
    } else if (a == QLatin1String("-x") || a == QLatin1String("--whole-cell")) {
        match.wholeCell = true;
    } else if (a == QLatin1String("-E") || a == QLatin1String("--regex")) {
        match.regex = true;
    } else if (a == QLatin1String("-l") || a == QLatin1String("--files-with-matches")) {
        options.listing = CliOptions::FileListing::WithMatches;
    } else if (a == QLatin1String("-L") || a == QLatin1String("--files-without-match")) {
        options.listing = CliOptions::FileListing::WithoutMatch;
    } else if (a == QLatin1String("-m") || isOption(a, QLatin1String("--max-count"))) {
        QString value;
        if (a == QLatin1String("-m")) {
            if (i + 1 < arguments.size()) value = arguments[++i];
        } else {
            value = optionValue(arguments, i, QLatin1String("--max-count"));
        }
        bool ok = false;
        const qulonglong n = value.toULongLong(&ok);
        options.maxCount = ok && n >= 1 ? static_cast<std::size_t>(n) : kBadCount;
    } else {
        return false;
    }
    return true;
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
        if (a == QLatin1String("--show-filename") && command.takes(kShowFilename)) {
            options.showFilename = true;
        } else if (a == QLatin1String("--keep-duplicates") && command.takes(kKeepDuplicates)) {
            options.keepDuplicates = true;
        } else if ((a == QLatin1String("-0") || a == QLatin1String("--null")) &&
                   command.takes(kNull)) {
            options.nul = true;
        } else if (isOption(a, QLatin1String("--ext")) && command.takes(kExtension)) {
            options.extension = optionValue(arguments, i, QLatin1String("--ext"));
            if (options.extension.isEmpty()) return QStringLiteral("--ext needs an extension");
        } else if (isOption(a, QLatin1String("--files-from")) && command.takes(kFileList)) {
            const QString list = optionValue(arguments, i, QLatin1String("--files-from"));
            if (list.isEmpty()) return QStringLiteral("--files-from needs a file");
            options.fileLists << list;
        } else if (a == QLatin1String("--null-input") && command.takes(kFileList)) {
            options.nullInput = true;
        } else if (a == QLatin1String("--text") && command.takes(kTexts)) {
            // An empty text can't stand in the set: the window's "Add Text" refuses it too.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                return QStringLiteral("--text needs a text");
            }
            options.texts << arguments[++i];
        } else if (isOption(a, QLatin1String("--read-ahead")) && command.takes(kWorkbooks)) {
            bool ok = false;
            const int n = optionValue(arguments, i, QLatin1String("--read-ahead")).toInt(&ok);
            if (!ok || n < 0 || n > 64) {
                return QStringLiteral("--read-ahead needs a number from 0 to 64");
            }
            options.readAhead = n;
        } else if (isOption(a, QLatin1String("--password")) && command.takes(kWorkbooks)) {
            // An empty password is tried too: it is what "no password" may stand for.
            if (a == QLatin1String("--password") && i + 1 >= arguments.size()) {
                return QStringLiteral("--password needs a password");
            }
            options.passwords << optionValue(arguments, i, QLatin1String("--password"));
        } else if (isOption(a, QLatin1String("--passwords-from")) && command.takes(kWorkbooks)) {
            const QString file = optionValue(arguments, i, QLatin1String("--passwords-from"));
            if (file.isEmpty()) return QStringLiteral("--passwords-from needs a file");
            options.passwordFiles << file;
        } else if (a == QLatin1String("--no-read-ahead") && command.takes(kWorkbooks)) {
            options.readAhead = 0;
        } else if (a == QLatin1String("--progress") && command.takes(kWorkbooks)) {
            options.progress = true;
        } else if (a == QLatin1String("--no-progress") && command.takes(kWorkbooks)) {
            options.progress = false;
        } else if (a == QLatin1String("--jsonl") && command.takes(kJsonl)) {
            options.jsonl = true;
        } else if (a == QLatin1String("--force") && command.takes(kSave)) {
            options.force = true;
        } else if ((a == QLatin1String("--save-text") || a == QLatin1String("--save-csv")) &&
                   command.takes(kSave)) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                return a + QStringLiteral(" needs a path");
            }
            (a == QLatin1String("--save-text") ? options.saveText : options.saveCsv) =
                arguments[++i];
        } else if (isOption(a, QLatin1String("--texts-from")) && command.takes(kTexts)) {
            const QString file = optionValue(arguments, i, QLatin1String("--texts-from"));
            if (file.isEmpty()) return QStringLiteral("--texts-from needs a file");
            options.textFiles << file;
        } else if (a == QLatin1String("--csv") && command.takes(kJsonl)) {
            options.csv = true;
        } else if (a == QLatin1String("--csv-raw") && command.takes(kJsonl)) {
            options.csv = options.csvRaw = true;
        } else if (isOption(a, QLatin1String("--sheet")) && command.takes(kWorkbooks)) {
            if (a == QLatin1String("--sheet") && i + 1 >= arguments.size()) {
                return QStringLiteral("--sheet needs a pattern");
            }
            const QString glob = optionValue(arguments, i, QLatin1String("--sheet"));
            if (glob.isEmpty()) return QStringLiteral("--sheet needs a pattern");
            if (!sheetPattern(glob).isValid()) return "bad --sheet pattern \"" + glob + '"';
            options.sheets << glob;
        } else if (command.takes(kMatch) && parseMatchOption(arguments, i, options)) {
            if (options.maxCount == kBadCount) {
                return QStringLiteral("--max-count needs a number from 1 up");
            }
        } else if (a == QLatin1String("--")) {
            operands += arguments.mid(i + 1);
            break;
        } else if (a.startsWith('-') && a.size() > 1) {
            return "unknown option " + a;
        } else {
            operands << a;
        }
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
