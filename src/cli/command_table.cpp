/*
 * Gives each command of the companion its handler, which calls the window's own extraction handler
 * with the session's arguments, and builds the usage and help texts from this command table and
 * the option table. cliCommands builds its table once, on first call, and findCliCommand searches
 * it by name. The handlers read positional arguments by index, so they rely on parseOptions having
 * refused a missing one before any command runs. helpText and commandHelpText line up command and
 * option lists in fixed columns, taking the options from cliOptionTable filtered by each entry's
 * flag bits.
 */
#include "cli/command_table.h"

#include "cli/cli_session.h"
#include "cli/dump_command.h"
#include "cli/option_table.h"
#include "cli/shard_merge.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/extract/extract_containing.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/extract/extract_without.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"

namespace cellgrain {

namespace {

// Each extraction command runs the window's own handler, named as the window names it, with the
// command's arguments in place of the window's boxes.
void all(CliSession& s) {
    extractAllCellsFromFile(s.world(), main_window::kExtractAll, s.window());
}

void containing(CliSession& s) {
    // The text is handed over as a callable that reads argument 0 when the handler asks for it,
    // not as a value fixed now.
    extractCellsContaining(s.world(), main_window::kExtractContaining, s.window(),
                           [&s] { return s.argument(0); });
}

void without(CliSession& s) {
    extractCellsWithout(s.world(), main_window::kExtractWithout, s.window(), s.argument(0));
}

void location(CliSession& s) {
    extractCellsByLocation(s.world(), main_window::kExtractByLocation, s.window(), s.argument(0));
}

void block(CliSession& s) {
    // The three arguments go in the order of the command's positional list: UPPER, BOTTOM, SHEET.
    extractCellBlock(s.world(), cell_block_window::kExtract, s.window(), s.argument(0),
                     s.argument(1), s.argument(2));
}

void between(CliSession& s) {
    extractBetween(s.world(), between_window::kExtract, s.window(), s.argument(0), s.argument(1));
}

void sets(CliSession& s) {
    // The set comes from the --text options, in the order given, not from positional arguments
    // ("sets" has none).
    extractTextSets(s.world(), text_sets_window::kExtract, s.window(), s.options().texts);
}

// Where the explanations of the option list start.
constexpr qsizetype kOptionColumn = 23;
// Where the summaries of the command list start.
constexpr qsizetype kCommandColumn = 28;

// The option list: every option whose flag is among `flags`, and the ones taken alone when
// `alone`.
QString optionList(int flags, bool alone) {
    QString text;
    for (const CliOptionSpec& entry : cliOptionTable()) {
        // An entry with flag 0 is an option taken alone and shows only when `alone`; any other
        // shows when one of its bits is in `flags`, so ~0 selects every flagged entry.
        if (entry.flag == 0 ? !alone : (flags & entry.flag) == 0) continue;
        QString explanation = QString::fromUtf8(entry.help);
        // Continuation lines of a help text spanning several lines are indented 23 spaces, so they
        // stay under the explanation column.
        explanation.replace(u'\n', u'\n' + QString(kOptionColumn, u' '));
        const QString option = QStringLiteral("  ") + entry.shown();
        // An option too long for its column has its explanation on the next line.
        text += option.size() < kOptionColumn ? option.leftJustified(kOptionColumn - 1) + u' '
                                              : option + u'\n' + QString(kOptionColumn, u' ');
        text += explanation + u'\n';
    }
    return text;
}

// A command with its arguments, as the command list and its usage line show it.
QString commandWithArguments(const CliCommand& command) {
    QString text = QLatin1String(command.name);
    // "block" gives "block UPPER BOTTOM SHEET"; "sets" has no positional arguments and gets the
    // --text suffix below.
    for (const QString& argument : command.positional) text += u' ' + argument;
    if (command.takes(kTexts)) text += QStringLiteral(" --text TEXT [--text TEXT]...");
    return text;
}

// What --help says below the options.
constexpr const char* kHelpDetails =
    "\n"
    "A FILE that is a folder stands for the workbooks in it and in every folder below it\n"
    "(see --ext). The FILEs of --files-from LIST come after those of the command line and\n"
    "are taken as given; a LIST that can't be read ends the run before anything is read,\n"
    "with exit status 2.\n"
    "\n"
    "Rows go to standard output, one per line. So that every line is one row, a backslash\n"
    "in a row is written \\\\, a line feed \\n, a carriage return \\r, any other control\n"
    "character but the tab \\xHH and the line and paragraph separators \\u2028 and \\u2029.\n"
    "With -0 rows are written as they are and end with NUL; a NUL inside a row becomes U+2400\n"
    "(the symbol for NUL). --jsonl writes JSON strings. To a terminal, --csv and --csv-raw\n"
    "escape the fields as rows are, so that no control character reaches it.\n"
    "\n"
    "A file that fails gives one line on standard error, \"cellgrain-cli: FILE: what is\n"
    "wrong\", with names escaped as rows are, and the run goes on; pipes, sockets and devices\n"
    "are refused unopened. A save never replaces a file being read or anything but a regular\n"
    "file, and replaces its PATH only once the whole file is written: after a write error (a\n"
    "full disk) the earlier file stays as it was. Exit status: 0 success, 1 when anything\n"
    "failed (a write error on standard output included), 2 for a usage error, 130 when Ctrl+C\n"
    "(SIGINT) stopped the run: the rows found so far are written, then \"cellgrain-cli:\n"
    "stopped after N of M workbooks\" ends standard error. A second Ctrl+C ends it at once.\n"
    "See cellgrain-cli(1).\n";

}  // namespace

const std::vector<CliCommand>& cliCommands() {
    // Fields after the handler are, in order, fillsResults, testsDuplicates, merges and
    // matchReport; omitted ones keep their defaults, so "dump" writes no results list and "all"
    // never asks the duplicate test.
    static const std::vector<CliCommand> table = {
        {"dump",
         {},
         "every stored cell with its type, value and text, as JSON Lines",
         kListOptions,
         runDump,
         false},
        {"all", {}, "every cell of every worksheet", kResultOptions, all, true, false},
        {"containing",
         {"TEXT"},
         "the cells whose text contains TEXT (taken literally, unless -E)",
         kResultOptions | kMatch,
         containing,
         true,
         true,
         false,
         MatchReport::WithRegex},
        {"without",
         {"TEXT"},
         "the non-empty cells whose text doesn't contain TEXT",
         kResultOptions | kMatch,
         without},
        {"location",
         {"LOCATIONS"},
         "the cells at LOCATIONS (\"C2, C3\") on every worksheet",
         kResultOptions,
         location},
        {"block",
         {"UPPER", "BOTTOM", "SHEET"},
         "the cells from UPPER to BOTTOM on the sheet SHEET",
         kResultOptions,
         block},
        {"between",
         {"START", "END"},
         "every text between START and the next END",
         kResultOptions,
         between},
        {"sets",
         {},
         "the cells containing any of the texts given",
         kResultOptions | kTexts | kMatch,
         sets,
         true,
         true,
         false,
         MatchReport::Always},
        {"merge",
         {},
         "the rows of a run's shard records (--shard), as the run gives them",
         kNull | kJsonl | kSave,
         runMerge,
         true,
         true,
         true},
    };
    return table;
}

const CliCommand* findCliCommand(const QString& name) {
    for (const CliCommand& command : cliCommands()) {
        // The match is exact and case-sensitive; the pointer returned points into the static table
        // and stays valid for the whole program.
        if (name == QLatin1String(command.name)) return &command;
    }
    return nullptr;
}

QString usageLine(const CliCommand& command) {
    return QStringLiteral("cellgrain-cli ") + commandWithArguments(command) +
           QStringLiteral(" [OPTIONS] FILE...\n");
}

QString usageText() { return QStringLiteral("usage: cellgrain-cli COMMAND [OPTIONS] FILE...\n"); }

QString helpText() {
    QString text = usageText() + QStringLiteral("\nCommands:\n");
    for (const CliCommand& command : cliCommands()) {
        // "sets" shows its first --text only: the command's own help has the whole line.
        QString shown = QLatin1String(command.name);
        for (const QString& argument : command.positional) shown += u' ' + argument;
        if (command.takes(kTexts)) shown += QStringLiteral(" --text TEXT...");
        // Padding to 27 characters plus a space starts each summary at column 28: "  block UPPER
        // BOTTOM SHEET" is 26 characters and gets one pad space. leftJustified doesn't truncate,
        // so a longer line only pushes its summary right.
        text += (QStringLiteral("  ") + shown).leftJustified(kCommandColumn - 1) + u' ' +
                QLatin1String(command.summary) + u'\n';
    }
    text += QStringLiteral(
        "\nOptions (dump takes only --ext to --passwords-from, merge only -0 to --force):\n");
    // `alone` is true here, so the options that belong to no group are listed too, each entry
    // once.
    return text + optionList(~0, true) + QLatin1String(kHelpDetails);
}

QString commandHelpText(const CliCommand& command) {
    QString summary = QLatin1String(command.summary);
    // Capitalizes the summary so it reads as a sentence: "the cells at LOCATIONS..." becomes "The
    // cells at LOCATIONS...".
    summary[0] = summary[0].toUpper();
    // With `alone` false, the options taken alone (flag 0) are left out of a single command's
    // help.
    return QStringLiteral("usage: ") + usageLine(command) + summary +
           QStringLiteral(".\n\nOptions:\n") + optionList(command.options, false);
}

}  // namespace cellgrain
