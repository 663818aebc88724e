/*
 * Merges the record files of the shards of one sharded run into the output a single run would
 * give. ShardMerge::open reads every shard once: it checks each header against the first and each
 * index against the others, checks the workbook markers and the end record, and keeps each
 * workbook's path by its place in the run. stream then reads every shard again, walks the places
 * in order and hands each shard's records to a Sink, so rows, paths and failures come out in
 * workbook order. openMerge turns the run's header fields into options; runMerge connects the Sink
 * to the session's results, writer and log.
 */
#include "cli/shard_merge.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/command_table.h"
#include "cli/record_writer.h"
#include "cli/shard_json.h"
#include "cli/shard_records.h"
#include "commands/lists/row_list.h"
#include "host/core/file_name.h"

namespace cellgrain {

namespace {

// A shard's name as a failure line shows it.
QString named(const QString& path) { return oneLine(host::shownText(path)); }

// Marker and end records are told apart by their first key alone, written first with no space,
// before any parse.
bool isMarker(QByteArrayView line) { return line.startsWith("{\"w\":"); }
bool isEnd(QByteArrayView line) { return line.startsWith("{\"end\":"); }

// The records of one shard, a line at a time, each without its line feed, read in large
// pieces. A last line without one was cut short: it isn't taken.
class RecordReader {
public:
    explicit RecordReader(const QString& path) : file_(path) {}
    bool open() { return file_.open(QIODevice::ReadOnly); }
    QString errorString() const { return file_.errorString(); }
    qint64 lineNumber() const { return line_; }
    // The next line, valid until the next call, or false at the end.
    bool next(QByteArrayView& line) {
        for (;;) {
            // Only the bytes read and not yet taken are searched; the view points into buffer_,
            // which the next call may move.
            const auto* begin = buffer_.constData() + start_;
            if (const void* end =
                    std::memchr(begin, '\n', static_cast<std::size_t>(end_ - start_))) {
                const qsizetype size = static_cast<const char*>(end) - begin;
                line = QByteArrayView(begin, size);
                start_ += size + 1;
                ++line_;
                return true;
            }
            // A line longer than any record a shard writes is damage, not a reason to hold the
            // whole file.
            if (ended_ || end_ - start_ > kLongestLine) return false;
            // The start of the line to the front, room for more behind it.
            buffer_.remove(0, start_);
            end_ -= start_;
            start_ = 0;
            // Room for a whole piece (1 MiB) is kept behind the bytes held, so each read can fill
            // that much.
            if (buffer_.size() - end_ < kPiece) buffer_.resize(end_ + kPiece);
            const qint64 read = file_.read(buffer_.data() + end_, buffer_.size() - end_);
            // A read error is taken as the end, like end of file.
            if (read <= 0) ended_ = true;
            end_ += std::max<qint64>(read, 0);
        }
    }

private:
    static constexpr qsizetype kPiece = qsizetype{1} << 20;
    static constexpr qsizetype kLongestLine = qsizetype{1} << 30;
    QFile file_;
    QByteArray buffer_;
    qsizetype start_ = 0, end_ = 0;  // the bytes read and not yet taken
    bool ended_ = false;
    qint64 line_ = 0;
};

// Any text that isn't a JSON object gives an empty object, which headerOf rejects for its missing
// fields.
QJsonObject objectOf(QByteArrayView line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// What a shard's header says.
struct Header {
    int index = 0, count = 0, workbooks = 0;
    QJsonObject run;  // every field but the shard's index: equal in every shard of a run
};

std::optional<Header> headerOf(QByteArrayView line) {
    QJsonObject object = objectOf(line);
    // Each field must be present with its type; toInt below would turn a missing one into 0.
    for (const char* key : {"shard", "of", "workbooks", "listing"}) {
        if (!object.value(QLatin1String(key)).isDouble()) return std::nullopt;
    }
    for (const char* key : {"command", "run"}) {
        if (!object.value(QLatin1String(key)).isString()) return std::nullopt;
    }
    Header header{.index = object.value("shard").toInt(),
                  .count = object.value("of").toInt(),
                  .workbooks = object.value("workbooks").toInt(),
                  .run = {}};
    if (header.count < 1 || header.count > kMaxShards || header.index < 1 ||
        header.index > header.count || header.workbooks < 0) {
        return std::nullopt;
    }
    // With the index removed, what remains must be equal in every shard, so one comparison covers
    // command, options and list of workbooks.
    object.remove("shard");
    header.run = object;
    return header;
}

}  // namespace

std::shared_ptr<ShardMerge> ShardMerge::open(const QStringList& shards, QString& problem) {
    auto merge = std::make_shared<ShardMerge>();
    std::optional<Header> first;
    QString firstName;
    std::vector<QString> byIndex;
    for (const QString& shard : shards) {
        RecordReader reader(shard);
        QByteArrayView line;
        if (!reader.open()) {
            problem = named(shard) + ": can't read it: " + named(reader.errorString());
            return nullptr;
        }
        const auto header = reader.next(line) ? headerOf(line) : std::nullopt;
        if (!header) {
            problem = named(shard) + ": not the records of a shard (cellgrain-cli ... --shard K/N)";
            return nullptr;
        }
        if (!first) {
            first = header;
            firstName = shard;
            // The first header sizes everything: one slot per shard index and one path per
            // workbook of the run.
            byIndex.resize(static_cast<std::size_t>(header->count));
            merge->files_ = QStringList(header->count, QString());
            merge->paths_.resize(static_cast<std::size_t>(header->workbooks));
        } else if (header->run != first->run || header->count != first->count) {
            problem = named(shard) + ": not a shard of the run of " + named(firstName) +
                      " (another command, options, list of workbooks or count of shards)";
            return nullptr;
        }
        // Slots go by index, so two files with the same index are caught in either order.
        QString& taken = byIndex[static_cast<std::size_t>(header->index - 1)];
        const QString which =
            QStringLiteral("shard %1 of %2").arg(header->index).arg(header->count);
        if (!taken.isEmpty()) {
            problem =
                named(shard) + ": " + which + " is given twice (also as " + named(taken) + ')';
            return nullptr;
        }
        taken = shard;
        merge->files_[header->index - 1] = shard;
        // Its workbooks' markers in place, one line a record, the end record last.
        const ShardSpec spec{.index = header->index, .count = header->count};
        int markers = 0;
        RecordLine record, end;
        while (reader.next(line)) {
            // Any line after the end record, or one not braced, drops the end found, so the check
            // below reports damage.
            if (end.has(RecordLine::kEnd) || !line.startsWith('{') || !line.endsWith('}')) {
                end = {};
                break;
            }
            if (isEnd(line)) {
                if (!end.parse(line)) break;
                continue;
            }
            if (!isMarker(line)) continue;
            // Workbooks are dealt to shards in turn: shard K of N holds places K-1, K-1+N,
            // K-1+2N…; e.g. shard 2 of 3 expects markers with w 1, 4, 7, each below the workbook
            // count.
            const qint64 place = static_cast<qint64>(markers) * spec.count + spec.index - 1;
            if (!record.parse(line) || record.number(RecordLine::kW) != place ||
                place >= header->workbooks) {
                break;
            }
            // Kept for the rows of this workbook that name no file.
            merge->paths_[static_cast<std::size_t>(place)] = record.text(RecordLine::kFile);
            ++markers;
        }
        const QString status = end.text(RecordLine::kEnd);
        if (status == QLatin1String("stopped")) {
            problem = named(shard) + ": " + which + " was stopped before its end; run it again";
            return nullptr;
        }
        // Besides a "done" end, the markers must number the shard's share of the workbooks.
        if (status != QLatin1String("done") || markers != spec.share(header->workbooks)) {
            problem = named(shard) + ": " + which + " is cut short or damaged (line " +
                      QString::number(reader.lineNumber() + 1) + "); run it again";
            return nullptr;
        }
        // A failure counted in any shard marks the merge as failed, which runMerge reports through
        // followOn().
        merge->failed_ = merge->failed_ || end.number(RecordLine::kFailures) > 0;
    }
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
        if (byIndex[i].isEmpty()) {
            problem = QStringLiteral("shard %1 of %2 is missing").arg(i + 1).arg(first->count);
            return nullptr;
        }
    }
    merge->command_ = first->run.value("command").toString();
    merge->keepDuplicates_ = first->run.value("keepDuplicates").toBool();
    merge->given_ = first->run.value("given").toBool();
    merge->listing_ = first->run.value("listing").toInt();
    merge->reportsMatches_ = first->run.value("matches").toBool();
    return merge;
}

std::optional<QString> ShardMerge::stream(const Sink& sink) const {
    std::vector<std::unique_ptr<RecordReader>> readers;
    // The line each shard is at, valid until its reader reads on.
    std::vector<QByteArrayView> pending(static_cast<std::size_t>(files_.size()));
    for (const QString& file : files_) {
        readers.push_back(std::make_unique<RecordReader>(file));
        QByteArrayView& line = pending[readers.size() - 1];
        // Two reads pass the header and leave each shard's first record pending.
        if (!readers.back()->open() || !readers.back()->next(line) || !readers.back()->next(line)) {
            return named(file) + ": can't read it again";
        }
    }
    // One record, of the workbook `path` unless it is told before the first.
    RecordLine record;
    ResultOrigin origin;
    const auto take = [&](std::size_t shard, const QString& path) -> std::optional<QString> {
        using F = RecordLine::Field;
        const bool read = record.parse(pending[shard]);
        if (read && record.isText(F::kRow)) {
            const QString& text = record.text(F::kRow);
            // The origin keeps the texts it had when they don't change: the rows of one sheet
            // share them.
            const QString& file = record.isText(F::kFile) ? record.text(F::kFile) : path;
            if (!sameText(origin.file, file)) origin.file = file;
            if (origin.sheet != record.text(F::kSheet)) origin.sheet = record.text(F::kSheet);
            origin.row = static_cast<std::uint32_t>(record.number(F::kCell));
            origin.column = static_cast<std::uint32_t>(record.cellColumn());
            if (record.isText(F::kMatch)) {
                if (origin.match != record.text(F::kMatch)) origin.match = record.text(F::kMatch);
            } else {
                origin.match.clear();
            }
            // The text tested for duplicates: the record's test text, none when test is null, or
            // the row itself when there is no test field.
            sink.row(text,
                     record.isText(F::kTest)   ? &record.text(F::kTest)
                     : record.isNull(F::kTest) ? nullptr
                                               : &text,
                     origin);
        } else if (read && record.isText(F::kPath)) {
            sink.path(record.text(F::kPath));
        } else if (read && record.isText(F::kFail)) {
            sink.failure(record.text(F::kFile), record.text(F::kFail),
                         record.number(F::kOnce) != 0);
        } else {
            // Any line that isn't a row, path or failure record ends the stream here; what was
            // already handed on stays.
            return named(files_[static_cast<qsizetype>(shard)]) + ": damaged record at line " +
                   QString::number(readers[shard]->lineNumber()) + "; the output is incomplete";
        }
        return std::nullopt;
    };
    // The records of a shard up to its next workbook; those before the first workbook are
    // taken from shard 1 only, as every shard found them.
    const auto upToMarker = [&](std::size_t shard, const QString& path,
                                bool taken) -> std::optional<QString> {
        // Stops at the next marker or end record and leaves it pending; a reader that runs out
        // stops it too.
        for (QByteArrayView& line = pending[shard]; !isMarker(line) && !isEnd(line);) {
            if (taken) {
                if (auto damage = take(shard, path)) return damage;
            }
            if (!readers[shard]->next(line)) break;
        }
        return std::nullopt;
    };
    // Every shard passes its records before its first marker, and only shard 1's are handed on.
    for (std::size_t shard = 0; shard < readers.size(); ++shard) {
        if (auto damage = upToMarker(shard, QString(), shard == 0)) return damage;
    }
    const std::size_t count = readers.size();
    for (std::size_t place = 0; place < paths_.size(); ++place) {
        // files_ is ordered by index, so place % count is the shard open found the marker in; e.g.
        // with 2 shards, places 0, 1, 2 come from shards 1, 2, 1.
        const std::size_t shard = place % count;
        readers[shard]->next(pending[shard]);  // past the marker
        if (auto damage = upToMarker(shard, paths_[place], true)) return damage;
    }
    return std::nullopt;
}

// Returns 2 on a problem, 0 when there is nothing to merge, or no value when runMerge should
// follow with options.merge set.
std::optional<int> openMerge(CliOptions& options, QTextStream& err) {
    QString problem;
    auto merge = ShardMerge::open(options.files, problem);
    const CliCommand* command = merge ? findCliCommand(merge->command()) : nullptr;
    if (merge && (!command || !command->takes(kShard))) {
        problem = named(options.files.first()) + ": not the records of a shard of any command";
    }
    if (!problem.isEmpty()) {
        err << "cellgrain-cli: merge: " << problem << '\n';
        return 2;
    }
    // A command that never tests for duplicates ("all") is merged as if it kept them.
    options.keepDuplicates = merge->keepDuplicates() || !command->testsDuplicates;
    options.listing = static_cast<CliOptions::FileListing>(merge->listing());
    // The shards' listing becomes the merge's, and it rules out the other forms of output.
    if (options.listing != CliOptions::FileListing::None &&
        (options.csv || options.jsonl || options.saves())) {
        err << "cellgrain-cli: merge: the shards list paths (-l or -L): they can't be written "
               "with --csv, --jsonl, --save-text or --save-csv\n";
        return 2;
    }
    if (!merge->given()) return 0;  // the run had no file to read, and wrote nothing
    options.merge = std::move(merge);
    return std::nullopt;
}

void runMerge(CliSession& session) {
    const ShardMerge& merge = *session.options().merge;
    const bool tested = !session.options().keepDuplicates;
    RowList& results = session.results();
    const ShardMerge::Sink sink{
        .row =
            [&](const QString& text, const QString* test, const ResultOrigin& origin) {
                // A row whose test text is already among the results is dropped; a row with no
                // test text is always kept.
                if (tested && test && results.containsExact(*test)) return;
                results.append(text, origin);
            },
        .path = [&](const QString& path) { session.writer().write(path, ResultOrigin{}); },
        .failure = [&](const QString& file, const QString& what,
                       bool once) { session.log().replay(file, what, once); }};
    if (const auto damage = merge.stream(sink)) {
        // Damage is logged as a failure of no file; the records handed on before it stay in the
        // results.
        session.log().fileFailure(QString(), QStringLiteral("merge: ") + *damage);
    }
    // The failures that were counted and not told (those that follow from one told).
    if (merge.failed()) session.log().followOn();
}

}  // namespace cellgrain
