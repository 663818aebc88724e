#include "cli/cli.h"

#include <QFileInfo>

#include "commands/command_context.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extraction_run.h"
#include "commands/headless_desktop.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"
#include "host/model/host.h"

namespace cellgrain {

namespace {

// The desktop of a terminal: messages go to standard error, questions are answered No, and
// nothing is asked of anybody.
class ConsoleDesktop : public HeadlessDesktop {
public:
    explicit ConsoleDesktop(QTextStream& err) : err_(err) {}

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override {
        QString shown = text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
        if (!title.isEmpty()) shown = title + ": " + shown;
        err_ << shown << '\n';
        err_.flush();
        return HeadlessDesktop::message(text, title, icon, buttons);
    }

private:
    QTextStream& err_;
};

QString jsonString(const QString& s) {
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        switch (c.unicode()) {
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (c.unicode() < 0x20) {
                    out += QString::asprintf("\\u%04x", c.unicode());
                } else {
                    out += c;
                }
        }
    }
    return out + '"';
}

char typeLetter(host::Value::Type type) {
    switch (type) {
        case host::Value::Type::Text:
            return 's';
        case host::Value::Type::Boolean:
            return 'b';
        case host::Value::Type::Date:
            return 'd';
        case host::Value::Type::Error:
            return 'e';
        default:
            return 'n';
    }
}

}  // namespace

QString Cli::usage() {
    return QStringLiteral(
        "usage: cellgrain-cli dump [--ext EXT] FILE...\n"
        "       cellgrain-cli all [--show-filename] [--keep-duplicates] [-0|--null] [--ext EXT] "
        "FILE...\n"
        "A FILE that is a folder stands for the files in it and in every folder below it whose\n"
        "extension matches EXT (as typed at \"Add Files In Folder\"; default xl*).\n");
}

int Cli::dump(const QStringList& files) {
    ConsoleDesktop desktop(err_);
    host::HostFactory factory;
    for (const QString& path : files) {
        std::unique_ptr<host::Application> app;
        Procedure procedure(desktop, QStringLiteral("cellgrain-cli"), QStringLiteral("dump"));
        procedure.run(100, [&](int step) -> int {
            switch (step) {
                case 100:
                    app = openWorkbook(factory, path);
                    return 102;
                case 102: {
                    const host::Workbook& book =
                        require(app.get(), "open workbook").workbook(app->workbookCount());
                    for (int k = 1; k <= book.worksheetCount(); ++k) {
                        const host::Worksheet sheet = book.worksheet(k);
                        const QString prefix = "{\"file\":" + jsonString(path) +
                                               ",\"sheet\":" + jsonString(sheet.name());
                        const auto& cells = sheet.data().cells;
                        for (std::size_t i = 0; i < cells.size(); ++i) {
                            const host::CellRecord& rec = cells[i];
                            const host::Value value = sheet.storedValue(i);
                            out_ << prefix << ",\"cell\":\"" << host::columnName(rec.col)
                                 << rec.row + 1 << "\",\"type\":\"" << typeLetter(value.type())
                                 << "\",\"value\":" << jsonString(value.toText())
                                 << ",\"text\":" << jsonString(sheet.storedText(i)) << "}\n";
                        }
                    }
                    return Procedure::kEnd;
                }
                default:
                    return Procedure::kEnd;
            }
        });
    }
    out_.flush();
    return desktop.messages() > 0 ? 1 : 0;
}

int Cli::run(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        err_ << usage();
        return 2;
    }
    const QString command = arguments.first();
    bool showFilename = false, keepDuplicates = false, nul = false;
    QString extension = QStringLiteral("xl*");
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--show-filename")) {
            showFilename = true;
        } else if (a == QLatin1String("--keep-duplicates")) {
            keepDuplicates = true;
        } else if (a == QLatin1String("-0") || a == QLatin1String("--null")) {
            nul = true;
        } else if (a == QLatin1String("--ext") || a.startsWith(QLatin1String("--ext="))) {
            if (a.size() > 5) {
                extension = a.mid(6);
            } else if (i + 1 < arguments.size()) {
                extension = arguments[++i];
            } else {
                extension.clear();
            }
            if (extension.isEmpty()) {
                err_ << "cellgrain-cli: --ext needs an extension\n" << usage();
                return 2;
            }
        } else if (a == QLatin1String("--")) {
            files += arguments.mid(i + 1);
            break;
        } else if (a.startsWith('-') && a.size() > 1) {
            err_ << "cellgrain-cli: unknown option " << a << '\n' << usage();
            return 2;
        } else {
            files << a;
        }
    }
    if (files.isEmpty()) {
        err_ << "cellgrain-cli: no files given\n" << usage();
        return 2;
    }
    if (command != QLatin1String("dump") && command != QLatin1String("all")) {
        err_ << "cellgrain-cli: unknown command " << command << '\n' << usage();
        return 2;
    }

    ConsoleDesktop desktop(err_);
    SettingsStore settings;
    host::HostFactory factory;
    RowList fileList, results;
    CommandContext ctx{desktop,
                       fileList,
                       results,
                       settings,
                       factory,
                       [keepDuplicates] { return keepDuplicates; },
                       [showFilename] { return showFilename; }};
    // Folders are walked as "Add Files In Folder" walks them; anything else is listed as given.
    for (const QString& f : std::as_const(files)) {
        if (QFileInfo(f).isDir()) {
            addFilesInFolder(ctx, f, extension);
        } else {
            fileList.append(f);
        }
    }
    if (command == QLatin1String("dump")) {
        const int status = dump(fileList.texts());
        return desktop.messages() > 0 ? 1 : status;
    }
    extractAllCellsFromFile(ctx);
    const char end = nul ? '\0' : '\n';
    for (int i = 0; i < results.count(); ++i) out_ << results.text(i) << end;
    out_.flush();
    return desktop.messages() > 0 ? 1 : 0;
}

}  // namespace cellgrain
