#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <optional>
#include <vector>

namespace cellgrain {

struct CliCommand;
struct CliOptions;
struct ResultOrigin;
class RowList;

// Which part of a run one process takes: shard `index` (1-based) of `count`.
struct ShardSpec {
    int index = 1;
    int count = 1;

    // Whether the workbook at `place` (0-based) of the whole list falls to this shard. Places go
    // round the shards in turn (interleaved), so that the large workbooks a folder lists together
    // are spread over every shard instead of falling to one.
    bool takes(int place) const { return place % count == index - 1; }
    // How many of `workbooks` fall to it.
    int share(int workbooks) const {
        return workbooks >= index ? (workbooks - index) / count + 1 : 0;
    }
};

// Reads "K/N" (1 <= K <= N <= kMaxShards); none when it isn't.
std::optional<ShardSpec> parseShardSpec(const QString& text);
inline constexpr int kMaxShards = 1000000;

// What identifies a run, whichever shard of it is made: the command, its arguments and every
// option that changes its rows or failures, and the whole list of workbooks. Two shards are of
// one run when their checks are equal. Passwords stay out of it: the records never hold them.
QString runCheck(const CliCommand& command, const CliOptions& options, const RowList& files);

// Writes one shard's records, JSON Lines on standard output, in the order found:
//   {"shard":K,"of":N,"command":...,"workbooks":M,"run":CHECK,...}    the header
//   {"fail":WHAT,"file":FILE,"once":true}                              a failure line
//   {"w":PLACE,"file":PATH}                                            a workbook of the shard
//   {"row":TEXT,"test":TEST,"sheet":SHEET,"cell":[ROW,COLUMN]}         a row of that workbook
//   {"path":PATH}                                                      a path of -l or -L
//   {"end":"done"|"stopped","failures":COUNT}                          the last record
// A row's "file" is written only when it isn't the workbook's path; its "test" is the text the
// duplicate rule asks for (the bare text of a row shown with its path or place), written when
// it isn't the row's text, null when the rule asked none. Failures before the first
// workbook are every shard's; only shard 1 writes them. The duplicate rule isn't applied across
// the workbooks of other shards (it can't be): the merge applies it in list order.
class ShardRecorder {
public:
    // `workbookAt` answers the workbook of the shard's list the run is at (1-based; 0 before the
    // first).
    ShardRecorder(QTextStream& out, ShardSpec spec, std::function<int()> workbookAt)
        : out_(out), spec_(spec), workbookAt_(std::move(workbookAt)) {}

    // Writes the header and the failures told before it, and keeps in `files` only the shard's
    // workbooks.
    void begin(const CliCommand& command, const CliOptions& options, RowList& files);
    // `test`: the text the duplicate rule asked for, none when it asked none; null when the run
    // keeps duplicates.
    void row(const QString& text, const ResultOrigin& origin, const std::optional<QString>* test);
    void path(const QString& path);
    // `once`: the failure log tells it only once in a run (see FailureLog::report).
    void failure(const QString& file, const QString& what, bool once);
    // Writes the markers of the workbooks not reached, then the last record.
    void end(bool stopped, int failures);

private:
    // Writes the markers of the shard's workbooks up to its `at`-th (1-based).
    void reach(int at);

    QTextStream& out_;
    ShardSpec spec_;
    std::function<int()> workbookAt_;
    bool begun_ = false;
    struct Failure {
        QString file, what;
        bool once;
    };
    std::vector<Failure> early_;  // failures told before the header
    std::vector<QString> paths_;  // the shard's workbooks, in the order of the list
    int reached_ = 0;             // markers written
    QString line_;                // the record being written
};

}  // namespace cellgrain
