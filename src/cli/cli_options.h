#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "cli/shard_records.h"
#include "commands/command_world.h"
#include "commands/extract/text_match.h"

namespace cellgrain {

struct CliCommand;
class ShardMerge;

// What the command line asks of one command.
struct CliOptions {
    bool showFilename = false;          // --show-filename
    bool keepDuplicates = false;        // --keep-duplicates
    bool nul = false;                   // -0, --null
    bool jsonl = false;                 // --jsonl
    bool force = false;                 // --force
    QString extension;                  // --ext; none: every workbook type
    QString saveText, saveCsv;          // --save-text, --save-csv
    int readAhead = kDefaultReadAhead;  // --read-ahead, --no-read-ahead
    // --progress or --no-progress, the last one given; unset, the line is shown when standard
    // error is a terminal.
    std::optional<bool> progress;
    QStringList texts;          // --text, in the order given
    QStringList arguments;      // the command's positional arguments
    QStringList files;          // every operand after them, then the entries of the lists
    QStringList fileLists;      // --files-from, in the order given ("-": standard input)
    bool nullInput = false;     // --null-input: the lists' entries end with NUL
    QStringList passwords;      // --password, in the order given
    QStringList passwordFiles;  // --passwords-from, in the order given
    QStringList textFiles;      // --texts-from, in the order given
    bool csv = false;           // --csv or --csv-raw
    bool csvRaw = false;        // --csv-raw: no field defused
    // How the search texts match: --match-case (-i, --ignore-case undoes it), -w, -x, -E.
    MatchRule match;
    QStringList sheets;        // --sheet, in the order given
    std::size_t maxCount = 0;  // -m, --max-count; 0: no limit
    // -l or -L: the workbooks with a matching cell, or those without one, instead of rows.
    enum class FileListing { None, WithMatches, WithoutMatch } listing = FileListing::None;
    std::optional<ShardSpec> shard;           // --shard K/N
    std::shared_ptr<const ShardMerge> merge;  // merge: the shards its FILEs name, read

    // Whether the results go into files instead of to standard output.
    bool saves() const { return !saveText.isEmpty() || !saveCsv.isEmpty(); }
    // Whether any option asks for a search scope (see SearchScope).
    bool scoped() const {
        return !match.isPlain() || !sheets.isEmpty() || maxCount != 0 ||
               listing != FileListing::None;
    }
};

// The extensions a folder's files are taken by when --ext isn't given: every workbook type the
// reader opens.
const QStringList& workbookExtensions();

// Reads the arguments that follow the command's name into `options`. Answers the usage error,
// when there is one: an option the command doesn't take or without its value, a missing or
// empty positional argument, no files (and no --files-from), --save-text and --save-csv naming
// one file (see sameSaveTarget). "--" ends the options.
std::optional<QString> parseOptions(const CliCommand& command, const QStringList& arguments,
                                    CliOptions& options);

// The usage error of a search text that isn't a regular expression when -E asks for one: the
// command's TEXT, or each text of the set. Called once the set is read whole.
std::optional<QString> checkPatterns(const CliCommand& command, const CliOptions& options);

}  // namespace cellgrain
