#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "cli/cli.h"
#include "host/core/file_name.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(CELLGRAIN_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    // Standard input, read only by "--files-from -", unbuffered so that nothing is read ahead of
    // what the list needs.
    QFile in;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)) in.close();
    cellgrain::Cli cli(out, err, in.isOpen() ? &in : nullptr);
    // File names are bytes: each argument is kept byte for byte, so that every name the file
    // system holds can be given.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << cellgrain::host::fileNameFromBytes(argv[i]);
    return cli.run(arguments);
}
