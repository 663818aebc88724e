#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace cellgrain {

struct CliOptions;

// One option of the companion, from which both its parsing and its line in --help are made.
struct CliOptionSpec {
    int flag;           // the CliOption flag of the commands that take it (0: only alone)
    const char* names;  // as --help writes them: "--ext", "-0, --null"
    const char* value;  // the placeholder of its value ("EXT"), or null: it takes none
    // Whether a long name also takes its value as "--name=VALUE" (a short name never does).
    bool joined;
    // What the usage error "--name needs ..." says is missing when the value is missing or empty
    // ("a path"); null when the setter judges the value itself.
    const char* needs;
    // What it does; a line feed in the text goes on below, under the text.
    const char* help;
    // Sets what the option asks for: `value` is the value given, none when the command line
    // ended before it (or the option takes none; never when it `needs` one). Answers the usage
    // error, when there is one. Null for the options taken alone, which the companion reads before
    // any command.
    std::optional<QString> (*set)(CliOptions& options, const std::optional<QString>& value);

    // Its names one by one: "-0" and "--null" for "-0, --null".
    QStringList nameList() const;
    // The option with its value as --help shows it: "--ext EXT".
    QString shown() const;
};

// Every option, in the order --help lists them.
std::span<const CliOptionSpec> cliOptionTable();

}  // namespace cellgrain
