/*
 * Builds the table of command-line options, from which both parsing and --help are made. Each
 * entry pairs names, a value placeholder and help text with a setter that writes into CliOptions.
 * Most setters are template instances over a member pointer, so one function template serves every
 * switch or list option. The few setters that check their value are written out and answer the
 * usage error's text. cliOptionTable hands the table out in the order --help lists it.
 */
#include "cli/option_table.h"

#include "cli/cli_options.h"
#include "cli/command_table.h"
#include "commands/search_scope.h"

namespace cellgrain {

namespace {

using Value = std::optional<QString>;
using Problem = std::optional<QString>;

// The setters the table's options share: a field set to a fixed value (a switch turned on), a
// value kept or added to a list.
template <auto field, auto value>
Problem assign(CliOptions& options, const Value&) {
    // Field and value are both template arguments, so each instance is a separate plain function
    // fitting the table's set pointer. For example, assign<&CliOptions::readAhead, 0> turns
    // read-ahead off for --no-read-ahead.
    options.*field = value;
    return std::nullopt;
}

// A variable template naming assign's instance with true, so a switch's entry needs only its
// field.
template <bool CliOptions::*field>
constexpr auto turnOn = assign<field, true>;

// The match fields sit in options.match, a nested MatchRule, which a CliOptions member pointer
// can't reach directly.
template <bool MatchRule::*field, bool on>
Problem matchRule(CliOptions& options, const Value&) {
    options.match.*field = on;
    return std::nullopt;
}

// A value kept, or added to a list (the parser has refused a missing or empty one, see `needs`).
template <QString CliOptions::*field>
Problem keep(CliOptions& options, const Value& value) {
    // A later occurrence of the option replaces an earlier one.
    options.*field = *value;
    return std::nullopt;
}

template <QStringList CliOptions::*field>
Problem add(CliOptions& options, const Value& value) {
    // Each occurrence appends, so two --files-from options keep both lists, in command-line order.
    options.*field << *value;
    return std::nullopt;
}

// Its entry has no `needs`, so a missing value can come here. value_or turns it into an empty text
// whose toInt fails, giving the usage error. "65" is refused, while "0" is taken and does what
// --no-read-ahead does.
Problem readAhead(CliOptions& options, const Value& value) {
    bool ok = false;
    const int n = value.value_or(QString()).toInt(&ok);
    if (!ok || n < 0 || n > 64) return QStringLiteral("--read-ahead needs a number from 0 to 64");
    options.readAhead = n;
    return std::nullopt;
}

// A missing value becomes an empty text and fails to convert. "0" converts but is refused because
// n < 1.
Problem maxCount(CliOptions& options, const Value& value) {
    bool ok = false;
    const qulonglong n = value.value_or(QString()).toULongLong(&ok);
    if (!ok || n < 1) return QStringLiteral("--max-count needs a number from 1 up");
    options.maxCount = static_cast<std::size_t>(n);
    return std::nullopt;
}

// The pattern is checked while parsing, so a bad glob is a usage error before any workbook is
// read.
Problem sheet(CliOptions& options, const Value& value) {
    if (!sheetPattern(*value).isValid()) return "bad --sheet pattern \"" + *value + '"';
    options.sheets << *value;
    return std::nullopt;
}

// options.shard is set either way. When parseShardSpec refuses the text, it holds nothing and the
// usage error is answered.
Problem shard(CliOptions& options, const Value& value) {
    options.shard = parseShardSpec(value.value_or(QString()));
    if (!options.shard) return QStringLiteral("--shard needs K/N, whole numbers with 1 <= K <= N");
    return std::nullopt;
}

// Its entry has no `needs`, so an empty value reaches here and is kept. Only a command line that
// ended before the value is refused.
Problem password(CliOptions& options, const Value& value) {
    // An empty password is tried too: it is what "no password" may stand for.
    if (!value) return QStringLiteral("--password needs a password");
    options.passwords << *value;
    return std::nullopt;
}

// --jsonl, --csv and --csv-raw share the kJsonl flag, so a command that takes one of these formats
// takes all three.
constexpr CliOptionSpec kOptions[] = {
    {kShowFilename, "--show-filename", nullptr, false, nullptr,
     "put the workbook's path and a blank before each result", turnOn<&CliOptions::showFilename>},
    {kKeepDuplicates, "--keep-duplicates", nullptr, false, nullptr,
     "keep a result whose text is already listed", turnOn<&CliOptions::keepDuplicates>},
    {kNull, "-0, --null", nullptr, false, nullptr, "end each row with NUL instead of a line feed",
     turnOn<&CliOptions::nul>},
    {kJsonl, "--jsonl", nullptr, false, nullptr,
     "print each result as {\"file\",\"sheet\",\"cell\",\"row\"}", turnOn<&CliOptions::jsonl>},
    {kJsonl, "--csv", nullptr, false, nullptr,
     "print a header, then each result as file,sheet,cell,row (RFC 4180); a\n"
     "field a spreadsheet would run as a formula (=, +, -, @, tab or CR first,\n"
     "no number) gets an apostrophe before it",
     turnOn<&CliOptions::csv>},
    {kJsonl, "--csv-raw", nullptr, false, nullptr,
     "the same, every field as it is (for programs that read it)",
     [](CliOptions& options, const Value&) -> Problem {
         // --csv-raw turns on csv as well, so it works without a separate --csv.
         options.csv = options.csvRaw = true;
         return std::nullopt;
     }},
    {kSave, "--save-text", "PATH", false, "a path",
     "save the results as the window's text file instead of printing", keep<&CliOptions::saveText>},
    {kSave, "--save-csv", "PATH", false, "a path",
     "save the results as the window's comma-delimited file (not the PATH\nof --save-text)",
     keep<&CliOptions::saveCsv>},
    {kSave, "--force", nullptr, false, nullptr,
     "let --save-text and --save-csv overwrite an existing PATH", turnOn<&CliOptions::force>},
    {kExtension, "--ext", "EXT", true, "an extension",
     "take the files matching *.EXT from a folder, as typed at \"Add Files In\n"
     "Folder\" (default: xls, xlsx, xlsm, xlsb, xlt, xltx, xltm and ods)",
     keep<&CliOptions::extension>},
    {kFileList, "--files-from", "LIST", true, "a file",
     "read more FILEs from LIST, one a line (\"-\": standard input)", add<&CliOptions::fileLists>},
    {kFileList, "--null-input", nullptr, false, nullptr,
     "the FILEs of LIST end with NUL instead of a line feed", turnOn<&CliOptions::nullInput>},
    {kWorkbooks, "--read-ahead", "N", true, nullptr,
     "read up to N workbooks ahead on other threads (default 3)", readAhead},
    {kWorkbooks, "--no-read-ahead", nullptr, false, nullptr,
     "read each workbook only when its turn comes", assign<&CliOptions::readAhead, 0>},
    {kWorkbooks, "--progress", nullptr, false, nullptr,
     "show \"N of M workbooks\" on standard error (default when it is a\nterminal)",
     assign<&CliOptions::progress, true>},
    {kWorkbooks, "--no-progress", nullptr, false, nullptr, "show no progress line",
     assign<&CliOptions::progress, false>},
    {kWorkbooks, "--password", "TEXT", true, nullptr,
     "try TEXT on encrypted workbooks (give it once for each password;\nnever stored)", password},
    {kWorkbooks, "--passwords-from", "FILE", true, "a file",
     "try each line of FILE as a password, after --password", add<&CliOptions::passwordFiles>},
    {kWorkbooks, "--sheet", "GLOB", true, "a pattern",
     "read only the sheets whose name matches GLOB (\"*\", \"?\", \"[...]\", letter\n"
     "case ignored; give it once for each pattern)",
     sheet},
    // An empty text can't stand in the set: the window's "Add Text" refuses it too.
    {kTexts, "--text", "TEXT", false, "a text",
     "a text of the set (sets; give it once for each text)", add<&CliOptions::texts>},
    {kTexts, "--texts-from", "FILE", true, "a file",
     "read more texts of the set from FILE, one a line", add<&CliOptions::textFiles>},
    {kMatch, "-i, --ignore-case", nullptr, false, nullptr,
     "letter case doesn't matter (the default)", matchRule<&MatchRule::matchCase, false>},
    {kMatch, "--match-case", nullptr, false, nullptr, "letter case matters",
     matchRule<&MatchRule::matchCase, true>},
    {kMatch, "-w, --word", nullptr, false, nullptr,
     "match only where the text stands as a whole word", matchRule<&MatchRule::word, true>},
    {kMatch, "-x, --whole-cell", nullptr, false, nullptr, "match only the whole text a cell shows",
     matchRule<&MatchRule::wholeCell, true>},
    {kMatch, "-E, --regex", nullptr, false, nullptr,
     "take the text as a Perl-style regular expression", matchRule<&MatchRule::regex, true>},
    {kMatch, "--ignore-accents", nullptr, false, nullptr,
     "accents don't matter: letters are compared without their diacritics",
     matchRule<&MatchRule::ignoreAccents, true>},
    {kMatch, "-l, --files-with-matches", nullptr, false, nullptr,
     "print the path of each workbook with a matching cell instead of\nrows, and stop looking in "
     "it at its first",
     assign<&CliOptions::listing, CliOptions::FileListing::WithMatches>},
    {kMatch, "-L, --files-without-match", nullptr, false, nullptr,
     "print the path of each workbook without one",
     assign<&CliOptions::listing, CliOptions::FileListing::WithoutMatch>},
    {kMatch, "-m, --max-count", "N", true, nullptr,
     "stop looking in a workbook after its N-th matching cell", maxCount},
    {kShard, "--shard", "K/N", true, nullptr,
     "read only the K-th of every N workbooks of the list and write their\n"
     "records for merge (JSON Lines)",
     shard},
    {0, "-h, --help", nullptr, false, nullptr,
     "show this help; after a command, that command's help", nullptr},
    {0, "--version", nullptr, false, nullptr, "show the version", nullptr},
};

}  // namespace

// Relies on the names being Latin-1 and separated by exactly a comma and a blank. A single name
// gives a one-item list.
QStringList CliOptionSpec::nameList() const {
    return QString::fromLatin1(names).split(QStringLiteral(", "));
}

// Only the placeholder is added, so an option taking no value shows its names alone, such as "-0,
// --null".
QString CliOptionSpec::shown() const {
    const QString option = QLatin1String(names);
    return value ? option + u' ' + QLatin1String(value) : option;
}

// A view of the static array, valid for the whole run and never copied.
std::span<const CliOptionSpec> cliOptionTable() { return kOptions; }

}  // namespace cellgrain
