#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cellgrain {

class CliSession;
struct CliOptions;
struct ResultOrigin;

// The shard records of one run (see ShardRecorder), each read through once and checked before
// anything is written: every shard of the run there once, each whole (its workbooks' markers in
// place, its end record last), all of one command, options, list and count of shards. Streaming
// them then hands on the workbooks' records in the order of the whole list, holding one line of
// each shard.
class ShardMerge {
public:
    // Reads and checks `shards`; answers the merge or the reason it is refused, naming the
    // shard at fault.
    static std::shared_ptr<ShardMerge> open(const QStringList& shards, QString& problem);

    const QString& command() const { return command_; }
    bool keepDuplicates() const { return keepDuplicates_; }
    int listing() const { return listing_; }
    // Whether the run's results tell what made each one a result ("match").
    bool reportsMatches() const { return reportsMatches_; }
    // Whether the run was given any file (a list may name none: then nothing is written).
    bool given() const { return given_; }
    // The run's workbooks, in the order of its list.
    const std::vector<QString>& paths() const { return paths_; }
    // Whether any shard counted a failure.
    bool failed() const { return failed_; }

    struct Sink {
        // `test`: the text the duplicate rule asks for (`text` itself, mostly); null when the
        // rule asked none.
        std::function<void(const QString& text, const QString* test, const ResultOrigin& origin)>
            row;
        std::function<void(const QString& path)> path;
        std::function<void(const QString& file, const QString& what, bool once)> failure;
    };
    // Hands on every record in list order; answers the damage found, if any (a record that
    // can't be read, the shard's name and line).
    std::optional<QString> stream(const Sink& sink) const;

private:
    struct Shard;
    QStringList files_;  // the shard files, by shard index (0-based)
    QString command_;
    bool keepDuplicates_ = false, given_ = false, failed_ = false, reportsMatches_ = false;
    int listing_ = 0;
    std::vector<QString> paths_;
};

// Reads the shards the operands of "merge" name into `options` (the run's own options for the
// rows); answers the exit status when it ends there: 2 after a line on `err` when the shards are
// refused, 0 when the run was given no file.
std::optional<int> openMerge(CliOptions& options, QTextStream& err);

// Runs "merge": the records in list order into the session's results, under the duplicate rule
// unless the run kept duplicates, and the failure lines in the same order.
void runMerge(CliSession& session);

}  // namespace cellgrain
