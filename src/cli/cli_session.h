#pragma once

#include <QTextStream>

#include "cli/cli_options.h"
#include "cli/console_desktop.h"
#include "cli/failure_log.h"
#include "cli/progress_line.h"
#include "cli/record_writer.h"
#include "cli/shard_records.h"
#include "commands/command_world.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"
#include "commands/settings_store.h"
#include "commands/window_feedback.h"
#include "host/model/host.h"

namespace cellgrain {

struct CliCommand;

// One run of one command: the window's world without a window, on the companion's console
// desktop, with settings kept in memory (the window's settings file is never read or written).
// It lists the files, runs the command, and hands the results on: to standard output as they
// come (the duplicate test keeps only their texts), or at the end into the files asked for.
class CliSession {
public:
    // Which of the two streams write to a terminal.
    struct Terminals {
        bool out = false;
        bool err = false;
    };

    CliSession(QTextStream& out, QTextStream& err, CliOptions options, Terminals terminals);
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Runs `command` over the files of the options; answers the exit status: 0 success, 1 when
    // anything failed, 130 when SIGINT stopped the run (the rows found so far are handed on, then
    // "cellgrain-cli: stopped after N of M workbooks" ends standard error).
    int run(const CliCommand& command);

    // What a command works with.
    CommandWorld& world() { return world_; }
    WindowFeedback& window() { return window_; }
    const CliOptions& options() const { return options_; }
    const QString& argument(int i) const { return options_.arguments[i]; }
    const RowList& files() const { return files_; }
    Desktop& desktop() { return desktop_; }
    host::HostFactory& host() { return host_; }
    ProgressLine& progress() { return progress_; }
    QTextStream& out() { return out_; }
    RowList& results() { return results_; }
    RecordWriter& writer() { return writer_; }
    FailureLog& log() { return log_; }

private:
    // Lists every file given: a folder's files as "Add Files In Folder" walks it, anything else
    // as given, except pipes, sockets and devices, which are refused before anything opens them
    // (reading one could wait for ever).
    void listFiles();
    // What the options ask of the commands beyond the window's: see SearchScope.
    SearchScope searchScope();
    void deliverResults();
    void save(const QString& path, ResultsFormat format);
    // One failure line naming the target: "FILE: can't save the results there: why".
    void tellSaveFailure(const ResultsWriteError& error);

    QTextStream& out_;
    QTextStream& err_;
    CliOptions options_;
    ProgressLine progress_;
    RecordWriter writer_;
    FailureLog log_;
    ConsoleDesktop desktop_;
    SettingsStore settings_{QString()};
    host::HostFactory host_;
    RowList files_, results_;
    CommandWorld world_;
    WindowFeedback window_;
    // With --shard: the records written instead of rows and failure lines.
    std::optional<ShardRecorder> shard_;
};

}  // namespace cellgrain
