#include "cli/command_table.h"

#include "cli/cli_session.h"
#include "cli/dump_command.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/extract/extract_text_cells.h"
#include "commands/extract/extract_text_sets.h"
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
    extractCellBlock(s.world(), cell_block_window::kExtract, s.window(), s.argument(0),
                     s.argument(1), s.argument(2));
}

void between(CliSession& s) {
    extractBetween(s.world(), between_window::kExtract, s.window(), s.argument(0), s.argument(1));
}

void sets(CliSession& s) {
    extractTextSets(s.world(), text_sets_window::kExtract, s.window(), s.options().texts);
}

// What --help adds below the usage.
constexpr const char* kHelpDetails =
    "\n"
    "Options:\n"
    "  --show-filename      put the workbook's path and a blank before each result\n"
    "  --keep-duplicates    keep a result whose text is already listed\n"
    "  -0, --null           end each row with NUL instead of a line feed\n"
    "  --jsonl              print each result as {\"file\",\"sheet\",\"cell\",\"row\"}\n"
    "  --save-text PATH     save the results as the window's text file instead of printing\n"
    "  --save-csv PATH      save the results as the window's comma-delimited file\n"
    "  --force              let --save-text and --save-csv overwrite an existing PATH\n"
    "  --ext EXT            the extension of the files taken from a folder (default xl*)\n"
    "  --read-ahead N       read up to N workbooks ahead on other threads (default 3)\n"
    "  --no-read-ahead      read each workbook only when its turn comes\n"
    "  --progress           show \"N of M workbooks\" on standard error (default when it is a\n"
    "                       terminal)\n"
    "  --no-progress        show no progress line\n"
    "  --text TEXT          a text of the set (sets; give it once for each text)\n"
    "  -h, --help           show this help; after a command, that command's usage\n"
    "  --version            show the version\n"
    "\n"
    "Rows go to standard output, one per line. So that every line is one row, a backslash\n"
    "in a row is written \\\\, a line feed \\n, a carriage return \\r, any other control\n"
    "character but the tab \\xHH and the line and paragraph separators \\u2028 and \\u2029.\n"
    "With -0 rows are written as they are and end with NUL; a NUL inside a row becomes U+2400\n"
    "(the symbol for NUL). --jsonl writes JSON strings.\n"
    "\n"
    "A file that fails gives one line on standard error, \"cellgrain-cli: FILE: what is\n"
    "wrong\", with names escaped as rows are, and the run goes on; pipes, sockets and devices\n"
    "are refused unopened. A save never replaces a file being read or anything but a regular\n"
    "file. Exit status: 0 success, 1 when anything failed (a write error on standard output\n"
    "included), 2 for a usage error. See cellgrain-cli(1).\n";

}  // namespace

const std::vector<CliCommand>& cliCommands() {
    static const std::vector<CliCommand> table = {
        {"dump", {}, kExtension | kWorkbooks, runDump, false},
        {"all", {}, kResultOptions, all, true, false},
        {"containing", {"TEXT"}, kResultOptions, containing},
        {"without", {"TEXT"}, kResultOptions, without},
        {"location", {"LOCATIONS"}, kResultOptions, location},
        {"block", {"UPPER", "BOTTOM", "SHEET"}, kResultOptions, block},
        {"between", {"START", "END"}, kResultOptions, between},
        {"sets", {}, kResultOptions | kTexts, sets},
    };
    return table;
}

const CliCommand* findCliCommand(const QString& name) {
    for (const CliCommand& command : cliCommands()) {
        if (name == QLatin1String(command.name)) return &command;
    }
    return nullptr;
}

QString usageLine(const CliCommand& command) {
    QString text = QStringLiteral("cellgrain-cli ") + QLatin1String(command.name);
    for (const QString& argument : command.positional) text += ' ' + argument;
    if (command.takes(kTexts)) text += QStringLiteral(" --text TEXT [--text TEXT]...");
    if (command.takes(kShowFilename)) text += QStringLiteral(" [--show-filename]");
    if (command.takes(kKeepDuplicates)) text += QStringLiteral(" [--keep-duplicates]");
    if (command.takes(kNull)) text += QStringLiteral(" [-0|--null]");
    if (command.takes(kExtension)) text += QStringLiteral(" [--ext EXT]");
    if (command.takes(kJsonl)) text += QStringLiteral(" [--jsonl]");
    if (command.takes(kSave)) {
        text += QStringLiteral(" [--save-text PATH] [--save-csv PATH] [--force]");
    }
    if (command.takes(kWorkbooks)) {
        text += QStringLiteral(" [--read-ahead N|--no-read-ahead] [--progress|--no-progress]");
    }
    return text + QStringLiteral(" FILE...\n");
}

QString usageText() {
    QString text;
    for (const CliCommand& command : cliCommands()) {
        text += text.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       ");
        text += usageLine(command);
    }
    return text + QStringLiteral(
                      "A FILE that is a folder stands for the files in it and in every folder "
                      "below it whose\nextension matches EXT (as typed at \"Add Files In "
                      "Folder\"; default xl*).\n");
}

QString helpText() { return usageText() + QLatin1String(kHelpDetails); }

}  // namespace cellgrain
