#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace cellgrain {

class CliSession;

// The groups of options a command may take; each option of the table (option_table.h) belongs to
// one of them.
enum CliOption {
    kShowFilename = 1,
    kKeepDuplicates = 2,
    kNull = 4,
    kExtension = 8,
    kSave = 16,        // saving the results to files instead of printing them
    kJsonl = 32,       // the formats of the rows printed
    kTexts = 64,       // the texts of the set
    kWorkbooks = 128,  // how the workbooks are read: ahead, with progress, passwords, sheets
    kFileList = 256,   // more FILEs from a list
    kMatch = 512,      // how the search texts match, and what is printed of the matches
    kShard = 1024,     // one shard of the run, for merge
};
// What every command takes: how the files are listed and read.
inline constexpr int kListOptions = kExtension | kFileList | kWorkbooks;
// What every command that fills the results list takes.
inline constexpr int kResultOptions =
    kShowFilename | kKeepDuplicates | kNull | kSave | kJsonl | kShard | kListOptions;

// Whether a command's results tell what made each one a result (the "match" of --jsonl and
// --csv): never, always (the text of a set), or with --regex (the part of the cell the pattern
// matched).
enum class MatchReport { Never, Always, WithRegex };

// One command of the companion: its name, the arguments it takes before FILE..., the options it
// takes, and what it does in a session whose files are listed.
struct CliCommand {
    const char* name;
    QStringList positional;  // the names of the arguments before FILE...
    const char* summary;     // what it does, in a few words, for --help
    int options;             // CliOption flags
    void (*run)(CliSession& session);
    bool fillsResults = true;     // its output is the results list
    bool testsDuplicates = true;  // it may ask the exact-text test of the results list
    bool merges = false;          // its FILEs are shard records (merge)
    MatchReport matchReport = MatchReport::Never;

    bool takes(CliOption option) const { return (options & option) != 0; }
};

// Whether the results of `command` tell what made each one a result, under --regex or not.
inline bool reportsMatches(const CliCommand& command, bool regex) {
    return command.matchReport == MatchReport::Always ||
           (command.matchReport == MatchReport::WithRegex && regex);
}

// Every command, in the order the usage lists them.
const std::vector<CliCommand>& cliCommands();
// The command of that name, or none.
const CliCommand* findCliCommand(const QString& name);

// One command's line of the usage, without the leading "usage: ": its name, its arguments,
// "[OPTIONS] FILE...".
QString usageLine(const CliCommand& command);
// The usage line of the companion, "usage: cellgrain-cli COMMAND [OPTIONS] FILE...".
QString usageText();
// What --help shows: the usage, each command on one line, each option once, how rows, failures
// and the exit status are told.
QString helpText();
// What "COMMAND --help" shows: the command's usage line, what it does and the options it takes.
QString commandHelpText(const CliCommand& command);

}  // namespace cellgrain
