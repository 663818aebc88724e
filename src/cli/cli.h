#pragma once

#include <QStringList>
#include <QTextStream>

namespace cellgrain {

// The command-line companion: the window's commands on the same engine, for scripts, benchmarks
// and acceptance checks. Each command is one entry of a table (name, positional arguments,
// options, run). Rows go to `out` as the results list would hold them; every message the window
// would show (error reports among them) goes to `err`. run() answers the exit status: 0 success,
// 1 when anything failed, 2 for a usage error. The companion never reads or writes the window's
// settings file.
class Cli {
public:
    Cli(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}

    int run(const QStringList& arguments);

    static QString usage();

private:
    int usageError(const QString& problem);
    // Whether `stream` writes to a terminal (standard error: where a progress line is shown
    // unless told otherwise).
    static bool isTerminal(const QTextStream& stream);

    QTextStream& out_;
    QTextStream& err_;
};

}  // namespace cellgrain
