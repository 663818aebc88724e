#include "commands/lists/results_export.h"

#include <sys/stat.h>

#include <vector>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/file_exists.h"
#include "commands/lists/folder_walk.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/throttled_yield.h"
#include "commands/window_feedback.h"
#include "host/core/file_name.h"

namespace cellgrain {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Characters as a person counts them: code points, so a surrogate pair counts once.
qsizetype characters(QStringView text) {
    qsizetype count = text.size();
    for (const QChar c : text) {
        if (c.isLowSurrogate()) --count;
    }
    return count;
}

void appendPadded(QString& out, QStringView cell, qsizetype width) {
    out += cell;
    out += QString(width - characters(cell), u' ');
    out += u'\t';
}

// Chooses the target file: the save dialog, then the overwrite question for a file that exists.
// The empty text means the export is off.
QString chooseTarget(const CommandWorld& world, Procedure& procedure) {
    QString path;
    procedure.step(100, [&] {
        path = world.desktop.saveFile(QStringLiteral("Save"),
                                      QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    });
    if (path.isEmpty()) return {};
    bool go = true;
    procedure.step(104, [&] {
        if (!fileExists(path)) return;
        go = world.desktop.message(overwriteQuestion(path), {}, Desktop::Icon::None,
                                   Desktop::Buttons::YesNo) == Desktop::Answer::Yes;
    });
    return go ? path : QString();
}

}  // namespace

QString overwriteQuestion(const QString& path) {
    return QStringLiteral("Are you sure you wish to overwrite ") + path + QStringLiteral(" ?");
}

QString tableText(const RowList& list, bool header, Desktop& desktop) {
    // The rows as they stand now, so that the export can yield without the list changing under
    // it; taking them copies no text.
    const RowList::Texts rows = list.snapshot();
    ThrottledYield yield(desktop);
    // Widths count in a wide integer: a cell may hold more than 32,767 characters, and the path
    // in front of a row makes it longer still.
    const QString headers[2] = {list.header(0), list.header(1)};
    qsizetype widths[2] = {header ? characters(headers[0]) : 0,
                           header ? characters(headers[1]) : 0};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        yield();
        widths[0] = std::max(widths[0], characters(rows[i]));
    }
    QString out;
    if (header) {
        appendPadded(out, headers[0], widths[0]);
        appendPadded(out, headers[1], widths[1]);
        out += kLineEnd;
    }
    const QString second(widths[1], u' ');  // every results row's second cell is empty
    for (qsizetype i = 0; i < rows.size(); ++i) {
        yield();
        appendPadded(out, rows[i], widths[0]);
        out += second;
        out += u'\t';
        out += kLineEnd;
    }
    return out;
}

QString commaDelimitedText(const RowList& list, Desktop& desktop) {
    const RowList::Texts rows = list.snapshot();  // as for the table text
    ThrottledYield yield(desktop);
    QString out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        yield();
        out += rows[i];
        out += u',';
    }
    return out + kLineEnd;
}

QString resultsText(const RowList& results, ResultsFormat format, Desktop& desktop) {
    switch (format) {
        case ResultsFormat::TableText:
            return tableText(results, true, desktop) + kLineEnd;
        case ResultsFormat::CommaDelimited:
            return commaDelimitedText(results, desktop);
    }
    return {};
}

ResultsWriteError::ResultsWriteError(const char* verb, const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Can't %1 \"%2\": %3")
                             .arg(QLatin1String(verb), path, reason)
                             .toStdString()),
      path_(path),
      reason_(reason) {}

void refuseUnsafeTarget(const QString& path, const RowList& inputs) {
    struct stat target {};
    if (stat(host::fileNameToBytes(path).constData(), &target) != 0) return;  // a new file
    if (S_ISDIR(target.st_mode)) {
        throw ResultsWriteError("create", path, QStringLiteral("it is a folder"));
    }
    if (!S_ISREG(target.st_mode)) {
        throw ResultsWriteError(
            "create", path, QStringLiteral("it is not a regular file (a pipe, socket or device)"));
    }
    // The same device and inode: the same file, whatever name or link it was reached by.
    for (int i = 0; i < inputs.count(); ++i) {
        struct stat input {};
        if (stat(host::fileNameToBytes(inputs.text(i)).constData(), &input) == 0 &&
            input.st_dev == target.st_dev && input.st_ino == target.st_ino) {
            throw ResultsWriteError("create", path,
                                    QStringLiteral("it is one of the files being read"));
        }
    }
}

void ResultsFile::fail(const char* what) const {
    throw ResultsWriteError(what, file_.fileName(), file_.errorString());
}

void ResultsFile::create() {
    refuseUnsafeTarget(file_.fileName(), inputs_);
    if (!file_.open(QIODevice::WriteOnly)) fail("create");
}

void ResultsFile::replaceWith(const QString& text) {
    if (!file_.isOpen()) fail("write");
    const QByteArray bytes = host::shownText(text).toUtf8();
    if (file_.write(bytes) != bytes.size()) fail("write");
    if (!file_.commit()) fail("write");
}

void writeResults(const RowList& results, ResultsFormat format, const QString& path,
                  const RowList& inputs, Desktop& desktop) {
    ResultsFile file(path, inputs);
    file.create();
    file.replaceWith(resultsText(results, format, desktop));
}

void saveResultsAsText(const CommandWorld& world, HandlerName handler, WindowFeedback& window) {
    Procedure procedure(world.desktop, handler);
    const QString path = chooseTarget(world, procedure);
    if (path.isEmpty()) return;
    procedure.step(106, [&] { window.setPointer(Pointer::Busy); });
    procedure.step(108, [&] {
        writeResults(world.results, ResultsFormat::TableText, path, world.files, world.desktop);
    });
    procedure.step(110, [&] { window.setPointer(Pointer::Arrow); });
}

// Its steps create the file, make the text and write it one after the other, each reported under
// its own number: a file that can't be created is reported at 106 and again at 110.
void saveResultsAsCommaDelimited(const CommandWorld& world, HandlerName handler,
                                 WindowFeedback& window) {
    Procedure procedure(world.desktop, handler);
    const QString path = chooseTarget(world, procedure);
    if (path.isEmpty()) return;
    ResultsFile file(path, world.files);
    procedure.step(106, [&] {
        window.setPointer(Pointer::Busy);
        file.create();
    });
    QString text;
    procedure.step(108, [&] {
        text = resultsText(world.results, ResultsFormat::CommaDelimited, world.desktop);
    });
    procedure.step(110, [&] { file.replaceWith(text); });
    procedure.step(112, [&] { window.setPointer(Pointer::Arrow); });
}

void copyResultsToClipboard(const CommandWorld& world, HandlerName handler) {
    Procedure procedure(world.desktop, handler);
    procedure.step(100, [&] {
        if (world.results.isEmpty()) return;
        world.desktop.setClipboardText(tableText(world.results, false, world.desktop));
    });
    procedure.step(102, [&] {
        world.desktop.message(
            QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area where "
                           "you normally type and press Ctrl+V to paste the clipboard."));
    });
}

}  // namespace cellgrain
