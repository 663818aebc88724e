#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "commands/command_world.h"

namespace cellgrain {

struct CliCommand;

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

    // Whether the results go into files instead of to standard output.
    bool saves() const { return !saveText.isEmpty() || !saveCsv.isEmpty(); }
};

// The extensions a folder's files are taken by when --ext isn't given: every workbook type the
// reader opens.
const QStringList& workbookExtensions();

// Reads the arguments that follow the command's name into `options`. Answers the usage error,
// when there is one: an option the command doesn't take or without its value, a missing or
// empty positional argument, no files (and no --files-from). "--" ends the options.
std::optional<QString> parseOptions(const CliCommand& command, const QStringList& arguments,
                                    CliOptions& options);

}  // namespace cellgrain
