#pragma once

#include <QBuffer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "cli/cli.h"

namespace cellgrain::testing {

// One run of the command-line companion in-process: what it wrote and its exit status. `input`,
// when given, is its standard input.
struct CliRun {
    QString out, err;
    int status = -1;

    explicit CliRun(const QStringList& args) {
        QTextStream o(&out), e(&err);
        status = Cli(o, e).run(args);
    }
    CliRun(const QStringList& args, QByteArray input) {
        QTextStream o(&out), e(&err);
        QBuffer in(&input);
        in.open(QIODevice::ReadOnly);
        status = Cli(o, e, &in).run(args);
    }
};

// The bytes of a file, or "<missing>" when it can't be read.
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace cellgrain::testing
