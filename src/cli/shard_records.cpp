/*
 * Parses the shard option, fingerprints a run and writes one shard's records as JSON Lines. The
 * fingerprint is a SHA-256 over length-prefixed items, so that every shard of one run computes the
 * same value. ShardRecorder needs begin first: failures told earlier are held (by shard 1 only)
 * and written after the header. Each row, path or failure first writes the markers of the
 * workbooks the run has reached, so a record always follows its workbook's marker. The end call
 * writes the markers still due, unless the run stopped, and then the closing record. One reused
 * line buffer holds each record while it is built.
 */
#include "cli/shard_records.h"

#include <QCryptographicHash>
#include <algorithm>

#include "cli/cli_options.h"
#include "cli/command_table.h"
#include "cli/record_writer.h"
#include "cli/shard_json.h"
#include "commands/lists/row_list.h"

namespace cellgrain {

namespace {

// Each item with its length first, so that no two lists of items make the same bytes.
void addItem(QCryptographicHash& hash, const QString& item) {
    // The length counted is of the UTF-8 bytes: "ab","c" adds "2:ab1:c" while "a","bc" adds
    // "1:a2:bc".
    const QByteArray bytes = item.toUtf8();
    hash.addData(QByteArray::number(bytes.size()) + ':');
    hash.addData(bytes);
}

void addItems(QCryptographicHash& hash, const QStringList& items) {
    // The count goes first so that list boundaries stay apart: ["a"] followed by [] differs from
    // [] followed by ["a"].
    addItem(hash, QString::number(items.size()));
    for (const QString& item : items) addItem(hash, item);
}

QString jsonBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

std::optional<ShardSpec> parseShardSpec(const QString& text) {
    // Only the first slash splits the text: "1/2/3" leaves "2/3" as the count, which toInt
    // refuses.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0) return std::nullopt;
    bool kOk = false, nOk = false;
    const int k = text.left(slash).toInt(&kOk);
    const int n = text.mid(slash + 1).toInt(&nOk);
    // toInt takes a sign and blanks: only digits are a place.
    const auto digits = [](QStringView part) {
        return !part.isEmpty() &&
               std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
    };
    // "0/4" fails on k < 1 and "3/2" on k > n, so a valid place always lies in 1..n.
    if (!kOk || !nOk || !digits(QStringView(text).left(slash)) ||
        !digits(QStringView(text).mid(slash + 1)) || k < 1 || k > n || n > kMaxShards) {
        return std::nullopt;
    }
    return ShardSpec{.index = k, .count = n};
}

QString runCheck(const CliCommand& command, const CliOptions& options, const RowList& files) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addItem(hash, QLatin1String(command.name));
    addItems(hash, options.arguments);
    addItems(hash, options.texts);
    addItems(hash, options.sheets);
    addItem(hash, options.extension);
    const MatchRule& match = options.match;
    // The seven flags are joined into one item in a fixed order.
    addItem(hash, QStringLiteral("%1%2%3%4%5%6%7")
                      .arg(match.matchCase)
                      .arg(match.word)
                      .arg(match.wholeCell)
                      .arg(match.regex)
                      .arg(match.ignoreAccents)
                      .arg(options.showFilename)
                      .arg(options.keepDuplicates));
    addItem(hash, QString::number(options.maxCount));
    addItem(hash, QString::number(static_cast<int>(options.listing)));
    addItems(hash, options.files);  // as given: two lists may walk to the same workbooks
    // The walked list is hashed with its own count as well as the list as given, so the same
    // options over different workbooks still give different checks.
    addItem(hash, QString::number(files.count()));
    for (int i = 0; i < files.count(); ++i) addItem(hash, files.text(i));
    // The 32-byte digest becomes 64 hex characters.
    return QString::fromLatin1(hash.result().toHex());
}

void ShardRecorder::begin(const CliCommand& command, const CliOptions& options, RowList& files) {
    out_ << "{\"shard\":" << spec_.index << ",\"of\":" << spec_.count
         << ",\"command\":" << jsonString(QLatin1String(command.name))
         << ",\"workbooks\":" << files.count()
         << ",\"given\":" << jsonBool(!options.files.isEmpty())
         << ",\"keepDuplicates\":" << jsonBool(options.keepDuplicates)
         << ",\"listing\":" << static_cast<int>(options.listing)
         << ",\"matches\":" << jsonBool(reportsMatches(command, options.match.regex))
         << ",\"run\":" << jsonString(runCheck(command, options, files)) << "}\n";
    // This is set before the replay so that failure() writes these records instead of holding them
    // again.
    begun_ = true;
    for (const Failure& failure : early_) this->failure(failure.file, failure.what, failure.once);
    early_.clear();
    // With 3 shards, shard 2 keeps places 1, 4, 7 and so on; `files` is then refilled with those
    // paths alone.
    for (int place = 0; place < files.count(); ++place) {
        if (spec_.takes(place)) paths_.push_back(files.text(place));
    }
    files.clear();
    for (const QString& path : paths_) files.append(path);
}

void ShardRecorder::reach(int at) {
    // The clamp means a position past the shard's list writes no marker beyond its last workbook.
    at = std::min(at, static_cast<int>(paths_.size()));
    for (; reached_ < at; ++reached_) {
        line_.resize(0);
        line_ += QLatin1String("{\"w\":");
        // The marker names the place in the whole list: shard 2 of 3 at its third workbook
        // (reached_ 2) writes 2*3+2-1 = 7. The 64-bit product keeps large lists from overflowing.
        appendNumber(line_, static_cast<qint64>(reached_) * spec_.count + spec_.index - 1);
        line_ += QLatin1String(",\"file\":");
        appendJsonString(line_, paths_[static_cast<std::size_t>(reached_)]);
        line_ += QLatin1String("}\n");
        out_ << line_;
    }
}

void ShardRecorder::row(const QString& text, const ResultOrigin& origin,
                        const std::optional<QString>* test) {
    reach(workbookAt_());
    line_.resize(0);
    line_ += QLatin1String("{\"row\":");
    appendJsonString(line_, text);
    // A null `test` (duplicates kept) writes nothing; an empty optional writes null; a text equal
    // to the row is left out.
    if (test && !*test) {
        line_ += QLatin1String(",\"test\":null");
    } else if (test && **test != text) {
        line_ += QLatin1String(",\"test\":");
        appendJsonString(line_, **test);
    }
    // Before any marker, or when the row's file isn't the workbook's path, the file is written
    // out.
    if (reached_ == 0 || origin.file != paths_[static_cast<std::size_t>(reached_ - 1)]) {
        line_ += QLatin1String(",\"file\":");
        appendJsonString(line_, origin.file);
    }
    line_ += QLatin1String(",\"sheet\":");
    appendJsonString(line_, origin.sheet);
    line_ += QLatin1String(",\"cell\":[");
    appendNumber(line_, origin.row);
    line_ += u',';
    appendNumber(line_, origin.column);
    line_ += u']';
    if (!origin.match.isEmpty()) {
        line_ += QLatin1String(",\"match\":");
        appendJsonString(line_, origin.match);
    }
    line_ += QLatin1String("}\n");
    out_ << line_;
}

void ShardRecorder::path(const QString& path) {
    reach(workbookAt_());
    line_.resize(0);
    line_ += QLatin1String("{\"path\":");
    appendJsonString(line_, path);
    line_ += QLatin1String("}\n");
    out_ << line_;
}

void ShardRecorder::failure(const QString& file, const QString& what, bool once) {
    if (!begun_) {
        // Shards other than 1 drop these, since shard 1 writes them for every shard.
        if (spec_.index == 1) early_.push_back({file, what, once});
        return;
    }
    // Told before the first workbook: the same in every shard.
    if (workbookAt_() == 0 && spec_.index != 1) return;
    reach(workbookAt_());
    line_.resize(0);
    line_ += QLatin1String("{\"fail\":");
    appendJsonString(line_, what);
    line_ += QLatin1String(",\"file\":");
    appendJsonString(line_, file);
    line_ += once ? QLatin1String(",\"once\":true}\n") : QLatin1String(",\"once\":false}\n");
    out_ << line_;
}

void ShardRecorder::end(bool stopped, int failures) {
    // A stopped run leaves the workbooks it didn't reach without markers.
    if (!stopped) reach(static_cast<int>(paths_.size()));
    out_ << "{\"end\":" << (stopped ? "\"stopped\"" : "\"done\"") << ",\"failures\":" << failures
         << "}\n";
}

}  // namespace cellgrain
