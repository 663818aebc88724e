#include "cli/cli_session.h"

#include <new>

#include "cli/command_table.h"
#include "cli/interrupt_stop.h"
#include "cli/shard_merge.h"
#include "commands/file_exists.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/folder_walk.h"
#include "commands/names/main_window_names.h"
#include "host/core/file_name.h"

namespace cellgrain {

CliSession::CliSession(QTextStream& out, QTextStream& err, CliOptions options, Terminals terminals)
    : out_(out),
      err_(err),
      options_(std::move(options)),
      progress_(err, options_.progress.value_or(terminals.err), terminals.out ? &out : nullptr),
      writer_(out,
              {.nul = options_.nul,
               .jsonl = options_.jsonl,
               .csv = options_.csv,
               .csvRaw = options_.csvRaw},
              terminals.out, progress_),
      log_(err, progress_),
      desktop_(log_),
      world_{desktop_,
             files_,
             results_,
             settings_,
             host_,
             [this] { return options_.keepDuplicates; },
             [this] { return options_.showFilename; },
             options_.readAhead},
      window_{.showProgress = [this](int current, int total) { progress_.show(current, total); }} {
    // The captions the window gives its results list, which the text export writes first.
    results_.setHeaders(QStringLiteral("Results"), QStringLiteral("Results"));
    for (const QString& password : std::as_const(options_.passwords)) {
        world_.passwords->add(password);
    }
    if (options_.scoped()) world_.search = std::make_shared<const SearchScope>(searchScope());
    if (options_.shard) {
        shard_.emplace(out_, *options_.shard, [this] { return world_.runs->workbookAt(); });
        log_.divert([this](const QString& file, const QString& what, bool once) {
            shard_->failure(file, what, once);
        });
    }
}

SearchScope CliSession::searchScope() {
    SearchScope scope{.match = options_.match,
                      .sheets = options_.sheets,
                      .maxMatches = options_.maxCount,
                      .workbookSearched = {}};
    if (options_.listing == CliOptions::FileListing::None) return scope;
    // One matching cell tells whether a workbook has one: the search stops there.
    scope.maxMatches = 1;
    const bool withMatches = options_.listing == CliOptions::FileListing::WithMatches;
    scope.workbookSearched = [this, withMatches](const QString& path, std::size_t matches) {
        if ((matches > 0) != withMatches) return;
        if (shard_) {
            shard_->path(path);
        } else {
            writer_.write(path, ResultOrigin{});
        }
    };
    return scope;
}

int CliSession::run(const CliCommand& command) {
    for (const QString& target : {options_.saveText, options_.saveCsv}) {
        if (!target.isEmpty() && !options_.force && fileExists(target)) {
            log_.fileFailure(target, QStringLiteral("the file exists; --force overwrites it"));
            return 1;
        }
    }
    // merge's workbooks are those of the shards it reads.
    if (options_.merge) {
        for (const QString& path : options_.merge->paths()) files_.append(path);
    } else {
        listFiles();
    }
    // A shard reads its part of the list; its first part runs the command on an empty list too,
    // for what the command tells of it.
    const bool runs = !shard_ || options_.shard->share(files_.count()) > 0 ||
                      (files_.isEmpty() && options_.shard->index == 1);
    if (shard_) shard_->begin(command, options_, files_);
    // A target that saving would destroy (one of the files listed, given or found in a folder,
    // or no regular file) is refused before any workbook is read; writeResults refuses it too.
    for (const QString& target : {options_.saveText, options_.saveCsv}) {
        if (target.isEmpty()) continue;
        try {
            refuseUnsafeTarget(target, files_);
        } catch (const ResultsWriteError& error) {
            tellSaveFailure(error);
            return 1;
        }
    }
    // Rows that no export reads back go out as they come, in the list's order, so that a large
    // run holds none of them; for the duplicate test the list keeps only their texts. With -l or
    // -L the rows stay unsaid: the paths go out as each workbook is searched.
    const bool listsFiles = options_.listing != CliOptions::FileListing::None;
    const bool streamed = command.fillsResults && !options_.saves() && !listsFiles;
    writer_.reportMatches(options_.merge ? options_.merge->reportsMatches()
                                         : reportsMatches(command, options_.match.regex));
    if (options_.csv) writer_.writeCsvHeader();
    if (streamed) {
        // A shard's rule asks its test of the merge: each row goes with the text it tested.
        const bool tested = command.testsDuplicates && !options_.keepDuplicates;
        results_.setSink(
            [this, tested](const QString& text, const ResultOrigin& origin) {
                if (!shard_) {
                    writer_.write(text, origin);
                    return;
                }
                shard_->row(text, origin, tested ? &results_.lastTested() : nullptr);
                results_.forgetTested();
            },
            !tested  ? RowList::SinkKeeps::Nothing
            : shard_ ? RowList::SinkKeeps::TestsAsked
                     : RowList::SinkKeeps::TextsForTest);
    }
    // Ctrl+C during the run ends it after its current cell; the rows found until then are
    // handed on as those of a whole run are. Before and after the run it ends the program.
    InterruptStop interrupt(*world_.runs);
    bool cutShort = false;
    try {
        if (runs) command.run(*this);
    } catch (const RunStopped&) {
        cutShort = true;  // asked to stop while it waited for a workbook, and not caught there
    }
    interrupt.release();
    const bool interrupted = interrupt.interrupted() && (cutShort || world_.runs->lastRunStopped());
    if (shard_) shard_->end(interrupted, log_.failures());
    writer_.flush();
    progress_.clear();
    // With -l or -L the paths went out as each workbook was searched, and the rows stay unsaid.
    if (command.fillsResults && !streamed && !listsFiles) deliverResults();
    out_.flush();
    // A shard's failures are in its records: it succeeds once they are written whole.
    int status = log_.failures() > 0 && !shard_ ? 1 : 0;
    if (out_.status() != QTextStream::Ok) {
        err_ << "cellgrain-cli: can't write to standard output; the output is incomplete\n";
        status = 1;
    }
    if (interrupted) {
        // The last line, and the status of a program that SIGINT ended (128 + 2).
        progress_.clear();
        err_ << "cellgrain-cli: stopped after " << world_.runs->workbookAt() << " of "
             << world_.runs->workbookCount() << " workbooks\n";
        status = 130;
    }
    err_.flush();
    return status;
}

void CliSession::listFiles() {
    for (const QString& file : std::as_const(options_.files)) {
        const host::FileKind kind = host::fileKindOf(file);
        if (kind == host::FileKind::Folder) {
            // Without --ext, every workbook type: "Add Files In Folder" offers only "xl*",
            // which would pass over every ods.
            addFilesInFolder(world_, main_window::kAddFilesInFolder, window_, file,
                             options_.extension.isEmpty() ? workbookExtensions()
                                                          : QStringList{options_.extension});
        } else if (kind == host::FileKind::Other) {
            log_.fileFailure(file, QStringLiteral("not a regular file (a pipe, socket or device)"));
        } else {
            files_.append(file);
        }
    }
}

void CliSession::deliverResults() {
    if (!options_.saveText.isEmpty()) save(options_.saveText, ResultsFormat::TableText);
    if (!options_.saveCsv.isEmpty()) save(options_.saveCsv, ResultsFormat::CommaDelimited);
    if (options_.saves()) return;
    for (int i = 0; i < results_.count(); ++i) writer_.write(results_.text(i), results_.origin(i));
    writer_.flush();
    out_.flush();
}

void CliSession::save(const QString& path, ResultsFormat format) {
    // The window asks before it overwrites a file; --force has answered Yes, and nothing is asked.
    try {
        writeResults(results_, format, path, files_, desktop_);
    } catch (const ResultsWriteError& error) {
        tellSaveFailure(error);
    } catch (const std::bad_alloc&) {
        log_.fileFailure(path, QStringLiteral("can't save the results there: Out of memory"));
    }
}

void CliSession::tellSaveFailure(const ResultsWriteError& error) {
    log_.fileFailure(error.path(),
                     QStringLiteral("can't save the results there: ") + error.reason());
}

}  // namespace cellgrain
