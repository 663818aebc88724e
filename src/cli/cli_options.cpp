#include "cli/cli_options.h"

#include "cli/command_table.h"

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
    return std::nullopt;
}

}  // namespace cellgrain
