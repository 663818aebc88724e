#include "cli/dump_command.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "cli/cli_session.h"
#include "cli/progress_line.h"
#include "cli/record_writer.h"
#include "cli/shard_json.h"
#include "commands/extract/command_run.h"
#include "commands/extract/open_workbook.h"
#include "commands/extract/read_ahead.h"
#include "commands/extract/run_reader.h"
#include "commands/procedure.h"
#include "host/model/host.h"

namespace cellgrain {

namespace {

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

// The lines of the cells dumped, gathered and written in blocks: a write a cell costs the
// stream's conversion and buffering each time, more than the line itself.
class DumpLines {
public:
    explicit DumpLines(QTextStream& out) : out_(out) { lines_.reserve(kBlock + 1024); }
    ~DumpLines() { flush(); }
    DumpLines(const DumpLines&) = delete;
    DumpLines& operator=(const DumpLines&) = delete;

    QString& line() { return lines_; }
    // Called after each line: writes the block once it is full.
    void lineDone() {
        if (lines_.size() >= kBlock) flush();
    }
    void flush() {
        if (lines_.isEmpty()) return;
        out_ << lines_;
        lines_.resize(0);
    }

private:
    static constexpr qsizetype kBlock = 32 * 1024;
    QTextStream& out_;
    QString lines_;
};

}  // namespace

void runDump(CliSession& s) {
    // The program's run, which a stop request (SIGINT) ends after the cell it is at.
    CommandRun run(s.world());
    if (!run.begun()) return;
    const RowList& files = s.files();
    const int count = files.count();
    const int readAheadCount = s.world().readAhead;
    // The sheets --sheet leaves out are listed but not read.
    const host::SheetWanted wanted = sheetsNamed(s.options().sheets);
    std::unique_ptr<ReadAhead> readAhead;
    if (readAheadCount > 0 && count > 1) {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        readAhead = std::make_unique<ReadAhead>(
            files.texts(), readAheadCount, std::min(readAheadCount, cores),
            ReadAhead::kDefaultMemoryCap, s.world().passwords, WalkAhead(), wanted);
    }
    QTextStream& out = s.out();
    bool stopped = false;
    for (int f = 0; f < count; ++f) {
        if (!run.atWorkbook(f + 1, count)) {
            stopped = true;
            break;
        }
        const QString path = files.text(f);
        if (count > 1) s.progress().show(f + 1, count);
        Procedure procedure(s.desktop(), {"cellgrain-cli", "dump"});
        procedure.setSubject(path);
        std::unique_ptr<host::Application> app;
        host::Application::Reader reader;
        if (readAhead) {
            reader = [&readAhead](const QString& p) { return readAhead->take(p); };
        } else {
            reader = readerWithPasswords(s.world(), wanted);
        }
        reader = keepingSheets(s.options().sheets, std::move(reader));
        if (!procedure.step(100, [&] { app = openWorkbook(s.host(), path, std::move(reader)); })) {
            continue;
        }
        procedure.step(102, [&] {
            const host::Workbook& book = app->workbook(app->workbookCount());
            // Every line a cell read before a failure or a stop is written, as the cell was read.
            DumpLines lines(out);
            QString value, shown;  // each cell's value and shown text in turn, in one room each
            for (int k = 1; k <= book.worksheetCount(); ++k) {
                const host::Worksheet sheet = book.worksheet(k);
                QString prefix = QStringLiteral("{\"file\":");
                appendJsonString(prefix, path);
                prefix += QLatin1String(",\"sheet\":");
                appendJsonString(prefix, sheet.name());
                prefix += QLatin1String(",\"cell\":\"");
                for (const host::StoredCell& cell : sheet.storedCells()) {
                    if (!run.pace()) {
                        stopped = true;
                        return;
                    }
                    const host::Value cellValue = cell.value();
                    cellValue.toText(value);
                    const QStringView text = cell.text(shown);
                    QString& line = lines.line();
                    line += prefix;
                    host::appendColumnName(line, cell.column());
                    appendNumber(line, qint64(cell.row()) + 1);
                    line += QLatin1String("\",\"type\":\"");
                    line += QLatin1Char(typeLetter(cellValue.type()));
                    line += QLatin1String("\",\"value\":");
                    appendJsonString(line, value);
                    line += QLatin1String(",\"text\":");
                    appendJsonString(line, text);
                    line += QLatin1String("}\n");
                    lines.lineDone();
                }
            }
        });
        if (stopped) break;
    }
    if (stopped) run.markStopped();
    s.progress().clear();
    out.flush();
}

}  // namespace cellgrain
