#include "cli/cli.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/extract/extract_text_cells.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/read_ahead.h"
#include "commands/file_exists.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/folder_walk.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/procedure.h"
#include "commands/scripted_desktop.h"
#include "commands/settings_store.h"
#include "commands/window_feedback.h"
#include "host/core/file_name.h"
#include "host/model/host.h"

namespace cellgrain {

namespace {

// The options a command may take, as the usage line shows them.
enum Option {
    kShowFilename = 1,
    kKeepDuplicates = 2,
    kNull = 4,
    kExtension = 8,
    kSave = 16,  // --save-text, --save-csv and --force
    kJsonl = 32,
    kTexts = 64,       // --text TEXT, once or more: the text set
    kWorkbooks = 128,  // --read-ahead N, --no-read-ahead, --progress, --no-progress
};
// What every command that fills the results list takes.
constexpr int kResultOptions =
    kShowFilename | kKeepDuplicates | kNull | kExtension | kSave | kJsonl | kWorkbooks;

// Everything one run of a command works with: the window's world without a window, on a
// terminal's desktop (messages go to standard error, questions are answered No), with settings
// kept in memory.
struct Session {
    Session(QTextStream& out, QTextStream& err) : out(out), err(err) {
        // The captions the window gives its results list, which the text export writes first.
        results.setHeaders(QStringLiteral("Results"), QStringLiteral("Results"));
        desktop.onErrorReport = [this](const ErrorReport& report) { tellFailure(report); };
        desktop.onMessage = [this, &err](const ScriptedDesktop::Shown& shown) {
            // A question (the overwrite question that --force answers) is no failure.
            if (shown.buttons == Desktop::Buttons::Ok) ++failures;
            clearProgress();
            QString text = shown.text;
            text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
            if (!shown.title.isEmpty()) text = shown.title + ": " + text;
            err << text << '\n';
            err.flush();
        };
    }

    int status() const { return failures > 0 ? 1 : 0; }

    // A failing step, told as one line naming the file: what is wrong, without the window's
    // handler and step. A failure that only follows from an earlier one of the same file (no
    // workbook to read after the open failed) and a repeat of the same failure are not told.
    void tellFailure(const ErrorReport& report) {
        ++failures;
        if (report.followOn) return;
        QString what = report.description;
        const QString subject = host::shownText(report.subject);
        const QString prefix = "Can't open \"" + subject + "\": ";
        if (!report.subject.isEmpty() && what.startsWith(prefix)) what = what.mid(prefix.size());
        if (!told.insert(report.subject + '\n' + what).second) return;
        clearProgress();
        what.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\r', ' ');
        err << "cellgrain-cli: " << (subject.isEmpty() ? QString() : subject + ": ") << what
            << '\n';
        err.flush();
    }

    // Tells a file given on the command line that no command may open.
    void refuse(const QString& file, const QString& why) {
        ++failures;
        clearProgress();
        err << "cellgrain-cli: " << host::shownText(file) << ": " << why << '\n';
        err.flush();
    }

    // Hands the results on: into the files asked for, through the window's own exports, or else
    // to standard output, one row (or one JSON object) per record.
    void deliverResults();
    // Writes one result to standard output as one record.
    void writeRow(const QString& text, const ResultOrigin& origin);
    // The same as JSON, or through the stream (a terminal, or a stream on no device).
    void writeRecord(const QString& text, const ResultOrigin& origin);
    // Hands the rows written so far to standard output.
    void flushRows();
    // Where the next `size` bytes of rows go, with room for them.
    char* rowRoom(std::size_t size) {
        if (rowBytes.size() - rowUsed < size) growRows(size);
        return rowBytes.data() + rowUsed;
    }
    void growRows(std::size_t size) {
        rowBytes.resize(std::max({rowUsed + size, 2 * rowBytes.size(), std::size_t{1} << 17}));
    }

    // The progress line on standard error, "cellgrain-cli: 12 of 50 workbooks", redrawn in place
    // at most ten times a second; (0, 0) clears it.
    void showProgress(int current, int total) {
        if (!progress) return;
        if (total == 0) {
            clearProgress();
            return;
        }
        if (progressWidth > 0 && sinceProgress.isValid() && sinceProgress.elapsed() < 100 &&
            current < total) {
            return;
        }
        const QString line =
            QStringLiteral("cellgrain-cli: %1 of %2 workbooks").arg(current).arg(total);
        // On a terminal that shows the rows too, the rows written so far go out first and the
        // next row clears the line (see writeRow), so that rows and the line never share a line.
        if (rowsOnTerminal) out.flush();
        err << '\r' << line;  // the counts only grow, so the line covers the last one
        err.flush();
        progressWidth = static_cast<int>(line.size());
        sinceProgress.start();
    }
    void clearProgress() {
        if (progressWidth == 0) return;
        err << '\r' << QString(progressWidth, u' ') << '\r';
        err.flush();
        progressWidth = 0;
    }

    QTextStream& out;
    QTextStream& err;
    // Rows written and not yet handed on: to `out`, or when standard output is a device that
    // takes UTF-8 and no terminal, as bytes straight to `rowDevice`.
    QString rows;
    QIODevice* rowDevice = nullptr;
    std::string rowBytes;  // its first `rowUsed` bytes; the rest is room for the next rows
    std::size_t rowUsed = 0;
    // The start of a JSON record for the file and sheet of the last row written.
    QString jsonFile, jsonSheet, jsonPrefix;
    QStringEncoder encoder{QStringEncoder::Utf8};
    int failures = 0;  // messages that say something went wrong or was missing
    std::set<QString> told;
    HeadlessDesktop desktop;
    SettingsStore settings{QString()};
    host::HostFactory host;
    RowList files, results;
    bool showFilename = false, keepDuplicates = false, nul = false, jsonl = false, force = false;
    QString extension = QStringLiteral("xl*");
    QString saveText, saveCsv;
    bool progress = false;        // --progress, or standard error is a terminal
    bool rowsOnTerminal = false;  // standard output is a terminal
    int progressWidth = 0;        // the length of the progress line shown, 0 when none is
    QElapsedTimer sinceProgress;
    QStringList arguments;  // the command's positional arguments, before the files
    QStringList texts;      // --text
    CommandWorld world{desktop,
                       files,
                       results,
                       settings,
                       host,
                       [this] { return keepDuplicates; },
                       [this] { return showFilename; }};
    WindowFeedback window{
        .showProgress = [this](int current, int total) { showProgress(current, total); }};
};

struct Command {
    const char* name;
    QStringList positional;  // the names of the arguments before FILE...
    int options;
    std::function<void(Session&)> run;
    bool fillsResults = true;     // its output is the results list
    bool testsDuplicates = true;  // it may ask the exact-text test of the results list
};

QString jsonString(const QString& s) {
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += u'\\';
            out += c;
        } else if (u == '\n') {
            out += QLatin1String("\\n");
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else if (u == '\t') {
            out += QLatin1String("\\t");
        } else if (u < 0x20) {
            out += QString::asprintf("\\u%04x", u);
        } else {
            out += c;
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

// Whether `u` stands in a record as it is (see appendRecord).
constexpr bool plainInRecord(char16_t u, bool nulEnded) {
    if (nulEnded) return u != 0;
    return u != '\\' && u != 0x7F && (u >= 0x20 || u == '\t');
}

// For each ASCII character, whether it stands in a record as it is.
constexpr std::array<bool, 128> plainAscii(bool nulEnded) {
    std::array<bool, 128> plain{};
    for (char16_t u = 0; u < 128; ++u) plain[u] = plainInRecord(u, nulEnded);
    return plain;
}
constexpr std::array<bool, 128> kPlainInLine = plainAscii(false);
constexpr std::array<bool, 128> kPlainInNulEnded = plainAscii(true);

// Copies the characters from the start of `chars` that stand in a record as they are and are
// ASCII, as bytes, up to the first other one; answers how many it copied.
std::size_t copyPlainAscii(const char16_t* chars, std::size_t length, char* bytes, bool nulEnded) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (length >= 8) {
        // Eight at a time while all eight are printable ASCII (any ASCII but NUL when NUL ends
        // the records): a tab or backslash is left to the loop at the end.
        const __m128i low = _mm_set1_epi16(nulEnded ? 0 : 0x1F);
        const __m128i high = _mm_set1_epi16(nulEnded ? 0x80 : 0x7F);
        const __m128i backslash = _mm_set1_epi16(nulEnded ? 0 : '\\');
        const auto eight = [&](std::size_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
            // Compared as signed: a unit from 0x8000 up is below `low`.
            const __m128i plain =
                _mm_andnot_si128(_mm_cmpeq_epi16(v, backslash),
                                 _mm_and_si128(_mm_cmpgt_epi16(v, low), _mm_cmplt_epi16(v, high)));
            if (_mm_movemask_epi8(plain) != 0xFFFF) return false;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + at), _mm_packus_epi16(v, v));
            return true;
        };
        while (i + 8 <= length && eight(i)) i += 8;
        if (i == length || (i + 8 > length && eight(length - 8))) return length;
    }
#endif
    const std::array<bool, 128>& plain = nulEnded ? kPlainInNulEnded : kPlainInLine;
    for (; i < length; ++i) {
        const char16_t c = chars[i];
        if (c >= 128 || !plain[c]) break;
        bytes[i] = static_cast<char>(c);
    }
    return i;
}

// Appends a row as one record, with its end. With NUL-ended records a row stands as it is, except
// that a NUL in it becomes U+2400 (the symbol for NUL), so no cell can end a record early. With
// line-ended records a backslash becomes "\\", a line feed "\n", a carriage return "\r", and every
// other control character but the tab "\xHH", so every record is one line and reads back
// unambiguously.
void appendRecord(QString& to, const QString& row, bool nulEnded) {
    const auto* begin = reinterpret_cast<const char16_t*>(row.constData());
    const char16_t* const end = begin + row.size();
    const char16_t* first =
        std::find_if_not(begin, end, [nulEnded](char16_t u) { return plainInRecord(u, nulEnded); });
    to.append(reinterpret_cast<const QChar*>(begin), first - begin);
    for (const char16_t* c = first; c != end; ++c) {
        const char16_t u = *c;
        if (plainInRecord(u, nulEnded)) {
            to += QChar(u);
        } else if (nulEnded) {
            to += QChar(0x2400);
        } else if (u == '\\') {
            to += QLatin1String("\\\\");
        } else if (u == '\n') {
            to += QLatin1String("\\n");
        } else if (u == '\r') {
            to += QLatin1String("\\r");
        } else {
            to += QString::asprintf("\\x%02X", unsigned(u));
        }
    }
    to += QChar(nulEnded ? u'\0' : u'\n');
}

// Every stored cell of every worksheet of every listed workbook, one JSON object per line.
void dump(Session& s) {
    const int count = s.files.count();
    std::unique_ptr<ReadAhead> readAhead;
    if (s.world.readAhead > 0 && count > 1) {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        readAhead = std::make_unique<ReadAhead>(s.files.texts(), s.world.readAhead,
                                                std::min(s.world.readAhead, cores));
    }
    for (int f = 0; f < count; ++f) {
        const QString path = s.files.text(f);
        if (count > 1) s.showProgress(f + 1, count);
        Procedure procedure(s.desktop, {"cellgrain-cli", "dump"});
        procedure.setSubject(path);
        std::unique_ptr<host::Application> app;
        host::Application::Reader reader;
        if (readAhead) reader = [&readAhead](const QString& p) { return readAhead->take(p); };
        if (!procedure.step(100, [&] { app = openWorkbook(s.host, path, std::move(reader)); })) {
            continue;
        }
        procedure.step(102, [&] {
            const host::Workbook& book = app->workbook(app->workbookCount());
            for (int k = 1; k <= book.worksheetCount(); ++k) {
                const host::Worksheet sheet = book.worksheet(k);
                const QString prefix =
                    "{\"file\":" + jsonString(path) + ",\"sheet\":" + jsonString(sheet.name());
                for (const host::StoredCell& cell : sheet.storedCells()) {
                    const host::Value value = cell.value();
                    s.out << prefix << ",\"cell\":\"" << host::columnName(cell.column())
                          << cell.row() + 1 << "\",\"type\":\"" << typeLetter(value.type())
                          << "\",\"value\":" << jsonString(value.toText())
                          << ",\"text\":" << jsonString(cell.text()) << "}\n";
                }
            }
        });
    }
    s.clearProgress();
    s.out.flush();
}

void Session::deliverResults() {
    const auto save = [this](const QString& path,
                             void (*exporter)(const CommandWorld&, HandlerName, WindowFeedback&),
                             HandlerName handler) {
        desktop.saveAnswers.enqueue(path);
        desktop.answers.enqueue(Desktop::Answer::Yes);  // overwriting was allowed with --force
        exporter(world, handler, window);
        desktop.answers.clear();
    };
    if (!saveText.isEmpty()) save(saveText, saveResultsAsText, main_window::kSaveResultsAsText);
    if (!saveCsv.isEmpty())
        save(saveCsv, saveResultsAsCommaDelimited, main_window::kSaveResultsAsCommaDelimited);
    if (!saveText.isEmpty() || !saveCsv.isEmpty()) return;
    for (int i = 0; i < results.count(); ++i) writeRow(results.text(i), results.origin(i));
    flushRows();
    out.flush();
}

void Session::writeRow(const QString& text, const ResultOrigin& origin) {
    if (rowsOnTerminal || jsonl || !rowDevice) {
        writeRecord(text, origin);
        return;
    }
    // A row of plain ASCII, as most are, goes straight into the bytes; any other is written as a
    // record first and encoded as the stream would encode it.
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    const auto length = static_cast<std::size_t>(text.size());
    char* const bytes = rowRoom(length + 1);
    if (copyPlainAscii(chars, length, bytes, nul) == length) {
        bytes[length] = nul ? '\0' : '\n';
        rowUsed += length + 1;
    } else {
        rows.resize(0);
        appendRecord(rows, text, nul);
        rowRoom(static_cast<std::size_t>(encoder.requiredSpace(rows.size())));
        const char* encoded = encoder.appendToBuffer(rowBytes.data() + rowUsed, rows);
        rowUsed = static_cast<std::size_t>(encoded - rowBytes.data());
    }
    if (rowUsed >= 65536) flushRows();
}

void Session::writeRecord(const QString& text, const ResultOrigin& origin) {
    if (rowsOnTerminal) clearProgress();
    if (jsonl) {
        // Rows come sheet by sheet: the file and sheet part is made again only when they change.
        if (!sameText(origin.file, jsonFile) || !sameText(origin.sheet, jsonSheet) ||
            jsonPrefix.isEmpty()) {
            jsonFile = origin.file;
            jsonSheet = origin.sheet;
            jsonPrefix = "{\"file\":" + jsonString(origin.file) +
                         ",\"sheet\":" + jsonString(origin.sheet) + ",\"cell\":";
        }
        out << jsonPrefix << jsonString(origin.cell()) << ",\"row\":" << jsonString(text) << '}'
            << (nul ? '\0' : '\n');
        return;
    }
    appendRecord(rows, text, nul);
    // Rows go out in chunks: a terminal sees each at once.
    if (rowsOnTerminal || rows.size() >= 16384) flushRows();
}

void Session::flushRows() {
    if (rowDevice) {
        if (rowUsed == 0) return;
        out.flush();  // what went through the stream before goes first
        const auto size = static_cast<qint64>(rowUsed);
        bool written = rowDevice->write(rowBytes.data(), size) == size;
        if (auto* file = qobject_cast<QFileDevice*>(rowDevice)) written = file->flush() && written;
        if (!written) out.setStatus(QTextStream::WriteFailed);
        rowUsed = 0;  // the room stays for the next rows
        return;
    }
    if (rows.isEmpty()) return;
    out << rows;
    rows.resize(0);  // keeps the room for the next rows
}

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"dump", {}, kExtension | kWorkbooks, dump, false},
        {"all",
         {},
         kResultOptions,
         [](Session& s) { extractAllCellsFromFile(s.world, main_window::kExtractAll, s.window); },
         true,
         false},
        {"containing",
         {"TEXT"},
         kResultOptions,
         [](Session& s) {
             extractCellsContaining(s.world, main_window::kExtractContaining, s.window,
                                    [&s] { return s.arguments[0]; });
         }},
        {"without",
         {"TEXT"},
         kResultOptions,
         [](Session& s) {
             extractCellsWithout(s.world, main_window::kExtractWithout, s.window, s.arguments[0]);
         }},
        {"location",
         {"LOCATIONS"},
         kResultOptions,
         [](Session& s) {
             extractCellsByLocation(s.world, main_window::kExtractByLocation, s.window,
                                    s.arguments[0]);
         }},
        {"block",
         {"UPPER", "BOTTOM", "SHEET"},
         kResultOptions,
         [](Session& s) {
             extractCellBlock(s.world, cell_block_window::kExtract, s.window, s.arguments[0],
                              s.arguments[1], s.arguments[2]);
         }},
        {"between",
         {"START", "END"},
         kResultOptions,
         [](Session& s) {
             extractBetween(s.world, between_window::kExtract, s.window, s.arguments[0],
                            s.arguments[1]);
         }},
        {"sets",
         {},
         kResultOptions | kTexts,
         [](Session& s) {
             extractTextSets(s.world, text_sets_window::kExtract, s.window, s.texts);
         }},
    };
    return table;
}

const Command* findCommand(const QString& name) {
    for (const Command& command : commands()) {
        if (name == QLatin1String(command.name)) return &command;
    }
    return nullptr;
}

// One command's line of the usage, without the leading "usage: ".
QString usageLine(const Command& command) {
    QString text = QStringLiteral("cellgrain-cli ") + QLatin1String(command.name);
    for (const QString& argument : command.positional) text += ' ' + argument;
    if (command.options & kTexts) text += QStringLiteral(" --text TEXT [--text TEXT]...");
    if (command.options & kShowFilename) text += QStringLiteral(" [--show-filename]");
    if (command.options & kKeepDuplicates) text += QStringLiteral(" [--keep-duplicates]");
    if (command.options & kNull) text += QStringLiteral(" [-0|--null]");
    if (command.options & kExtension) text += QStringLiteral(" [--ext EXT]");
    if (command.options & kJsonl) text += QStringLiteral(" [--jsonl]");
    if (command.options & kSave) {
        text += QStringLiteral(" [--save-text PATH] [--save-csv PATH] [--force]");
    }
    if (command.options & kWorkbooks) {
        text += QStringLiteral(" [--read-ahead N|--no-read-ahead] [--progress|--no-progress]");
    }
    return text + QStringLiteral(" FILE...\n");
}

// What --help adds below the usage.
constexpr const char* kHelpDetails =
    "\n"
    "Options:\n"
    "  --show-filename      put the workbook's path and a blank before each result\n"
    "  --keep-duplicates    keep a result whose text is already listed\n"
    "  -0, --null           end each row with NUL instead of a line feed\n"
    "  --jsonl              print each result as {\"file\",\"sheet\",\"cell\",\"row\"}\n"
    "  --save-text PATH     save the results as the window's text file instead of printing\n"
    "  --save-csv PATH      save the results as the window's comma-delimited file\n"
    "  --force              let --save-text and --save-csv overwrite an existing PATH\n"
    "  --ext EXT            the extension of the files taken from a folder (default xl*)\n"
    "  --read-ahead N       read up to N workbooks ahead on other threads (default 3)\n"
    "  --no-read-ahead      read each workbook only when its turn comes\n"
    "  --progress           show \"N of M workbooks\" on standard error (default when it is a\n"
    "                       terminal)\n"
    "  --no-progress        show no progress line\n"
    "  --text TEXT          a text of the set (sets; give it once for each text)\n"
    "  -h, --help           show this help; after a command, that command's usage\n"
    "  --version            show the version\n"
    "\n"
    "Rows go to standard output, one per line. So that every line is one row, a backslash\n"
    "in a row is written \\\\, a line feed \\n, a carriage return \\r and any other control\n"
    "character but the tab \\xHH. With -0 rows are written as they are and end with NUL; a\n"
    "NUL inside a row becomes U+2400 (the symbol for NUL). --jsonl writes JSON strings.\n"
    "\n"
    "A file that fails gives one line on standard error, \"cellgrain-cli: FILE: what is\n"
    "wrong\", and the run goes on; pipes, sockets and devices are refused unopened. Exit\n"
    "status: 0 success, 1 when anything failed (a write error on standard output included),\n"
    "2 for a usage error. See cellgrain-cli(1).\n";

}  // namespace

QString Cli::usage() {
    QString text;
    for (const Command& command : commands()) {
        text += text.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       ");
        text += usageLine(command);
    }
    return text + QStringLiteral(
                      "A FILE that is a folder stands for the files in it and in every folder "
                      "below it whose\nextension matches EXT (as typed at \"Add Files In "
                      "Folder\"; default xl*).\n");
}

bool Cli::isTerminal(const QTextStream& stream) {
    const auto* file = qobject_cast<const QFile*>(stream.device());
    return file != nullptr && file->handle() >= 0 && ::isatty(file->handle()) == 1;
}

int Cli::usageError(const QString& problem) {
    err_ << "cellgrain-cli: " << problem << '\n' << usage();
    return 2;
}

int Cli::run(const QStringList& arguments) {
    // --help and --version alone, and a command's own usage with --help anywhere before "--".
    if (arguments.size() == 1 &&
        (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        out_ << usage() << kHelpDetails;
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == QLatin1String("--version")) {
        out_ << "cellgrain-cli " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (const Command* asked = arguments.isEmpty() ? nullptr : findCommand(arguments[0])) {
        const QStringList options = arguments.mid(1, arguments.indexOf(QLatin1String("--")) - 1);
        if (options.contains(QLatin1String("--help")) || options.contains(QLatin1String("-h"))) {
            out_ << "usage: " << usageLine(*asked);
            return 0;
        }
    }
    if (arguments.isEmpty()) {
        err_ << usage();
        return 2;
    }
    const Command* command = findCommand(arguments.first());
    if (!command) return usageError("unknown command " + arguments.first());
    // From here on a usage error shows the command's own usage line, not every command's.
    const auto usageError = [this, command](const QString& problem) {
        err_ << "cellgrain-cli: " << problem << "\nusage: " << usageLine(*command)
             << "Try 'cellgrain-cli --help' for more information.\n";
        return 2;
    };

    Session s(out_, err_);
    s.progress = isTerminal(err_);
    s.rowsOnTerminal = isTerminal(out_);
    if (!s.rowsOnTerminal && out_.device() && out_.encoding() == QStringConverter::Utf8 &&
        !out_.generateByteOrderMark()) {
        s.rowDevice = out_.device();
    }
    QStringList operands;
    const auto takes = [command](Option option) { return (command->options & option) != 0; };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--show-filename") && takes(kShowFilename)) {
            s.showFilename = true;
        } else if (a == QLatin1String("--keep-duplicates") && takes(kKeepDuplicates)) {
            s.keepDuplicates = true;
        } else if ((a == QLatin1String("-0") || a == QLatin1String("--null")) && takes(kNull)) {
            s.nul = true;
        } else if ((a == QLatin1String("--ext") || a.startsWith(QLatin1String("--ext="))) &&
                   takes(kExtension)) {
            if (a.size() > 5) {
                s.extension = a.mid(6);
            } else if (i + 1 < arguments.size()) {
                s.extension = arguments[++i];
            } else {
                s.extension.clear();
            }
            if (s.extension.isEmpty())
                return usageError(QStringLiteral("--ext needs an extension"));
        } else if (a == QLatin1String("--text") && takes(kTexts)) {
            // An empty text can't stand in the set: the window's "Add Text" refuses it too.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                return usageError(QStringLiteral("--text needs a text"));
            }
            s.texts << arguments[++i];
        } else if ((a == QLatin1String("--read-ahead") ||
                    a.startsWith(QLatin1String("--read-ahead="))) &&
                   takes(kWorkbooks)) {
            QString count;
            if (a.size() > 12) {
                count = a.mid(13);
            } else if (i + 1 < arguments.size()) {
                count = arguments[++i];
            }
            bool ok = false;
            const int n = count.toInt(&ok);
            if (!ok || n < 0 || n > 64) {
                return usageError(QStringLiteral("--read-ahead needs a number from 0 to 64"));
            }
            s.world.readAhead = n;
        } else if (a == QLatin1String("--no-read-ahead") && takes(kWorkbooks)) {
            s.world.readAhead = 0;
        } else if (a == QLatin1String("--progress") && takes(kWorkbooks)) {
            s.progress = true;
        } else if (a == QLatin1String("--no-progress") && takes(kWorkbooks)) {
            s.progress = false;
        } else if (a == QLatin1String("--jsonl") && takes(kJsonl)) {
            s.jsonl = true;
        } else if (a == QLatin1String("--force") && takes(kSave)) {
            s.force = true;
        } else if ((a == QLatin1String("--save-text") || a == QLatin1String("--save-csv")) &&
                   takes(kSave)) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                return usageError(a + QStringLiteral(" needs a path"));
            }
            (a == QLatin1String("--save-text") ? s.saveText : s.saveCsv) = arguments[++i];
        } else if (a == QLatin1String("--")) {
            operands += arguments.mid(i + 1);
            break;
        } else if (a.startsWith('-') && a.size() > 1) {
            return usageError("unknown option " + a);
        } else {
            operands << a;
        }
    }
    const qsizetype needed = command->positional.size();
    if (operands.size() < needed) {
        return usageError("missing " + command->positional.mid(operands.size()).join(' '));
    }
    s.arguments = operands.mid(0, needed);
    const QStringList files = operands.mid(needed);
    if (files.isEmpty()) return usageError(QStringLiteral("no files given"));
    for (const QString& target : {s.saveText, s.saveCsv}) {
        if (!target.isEmpty() && !s.force && fileExists(target)) {
            err_ << "cellgrain-cli: " << host::shownText(target)
                 << " exists; --force overwrites it\n";
            return 1;
        }
    }

    // Folders are walked as "Add Files In Folder" walks them; anything else is listed as given.
    // Pipes, sockets and devices are refused before anything opens them: reading one could wait
    // for ever.
    for (const QString& f : files) {
        const host::FileKind kind = host::fileKindOf(f);
        if (kind == host::FileKind::Folder) {
            addFilesInFolder(s.world, main_window::kAddFilesInFolder, s.window, f, s.extension);
        } else if (kind == host::FileKind::Other) {
            s.refuse(f, QStringLiteral("not a regular file (a pipe, socket or device)"));
        } else {
            s.files.append(f);
        }
    }
    // Rows that nothing reads back (no duplicate test, no export) go out as they come, so that a
    // large run holds none of them.
    const bool streamed = command->fillsResults && s.saveText.isEmpty() && s.saveCsv.isEmpty() &&
                          (!command->testsDuplicates || s.keepDuplicates);
    if (streamed) {
        s.results.setSink(
            [&s](const QString& text, const ResultOrigin& origin) { s.writeRow(text, origin); });
    }
    command->run(s);
    s.flushRows();
    s.clearProgress();
    if (command->fillsResults && !streamed) s.deliverResults();
    out_.flush();
    if (out_.status() != QTextStream::Ok) {
        err_ << "cellgrain-cli: can't write to standard output; the output is incomplete\n";
        return 1;
    }
    return s.status();
}

}  // namespace cellgrain
