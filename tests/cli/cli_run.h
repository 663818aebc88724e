#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "cli/cli.h"

namespace cellgrain::testing {

// One run of the command-line companion in-process: what it wrote and its exit status.
struct CliRun {
    QString out, err;
    int status = -1;

    explicit CliRun(const QStringList& args) {
        QTextStream o(&out), e(&err);
        status = Cli(o, e).run(args);
    }
};

}  // namespace cellgrain::testing
