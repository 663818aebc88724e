#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace cellgrain {

// The command-line companion: the window's commands on the same engine, for scripts, benchmarks
// and acceptance checks. Each command is one entry of the command table (name, positional
// arguments, options, run; see command_table.h), run in a session of its own (see CliSession).
// Rows go to `out` as the results list would hold them; every failure and every message the
// window would show goes to `err`. run() answers the exit status: 0 success, 1 when anything
// failed, 2 for a usage error. The companion never reads or writes the window's settings file.
class Cli {
public:
    // `in` is standard input, read by "--files-from -"; without it, that is a failure.
    Cli(QTextStream& out, QTextStream& err, QIODevice* in = nullptr)
        : out_(out), err_(err), in_(in) {}

    int run(const QStringList& arguments);

    // The usage line: "usage: cellgrain-cli COMMAND [OPTIONS] FILE...".
    static QString usage();

private:
    // Whether `stream` writes to a terminal (standard error: where a progress line is shown
    // unless told otherwise).
    static bool isTerminal(const QTextStream& stream);

    QTextStream& out_;
    QTextStream& err_;
    QIODevice* in_;
};

}  // namespace cellgrain
