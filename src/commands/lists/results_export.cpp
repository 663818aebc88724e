#include "commands/lists/results_export.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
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

namespace {

// The folder part of a file's path ("." for a bare name) and its last name.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// `path` with "." and ".." and the links of its folder resolved, as far as the folder exists.
QByteArray placeOf(const QByteArray& path) {
    char resolved[PATH_MAX];
    if (realpath(folderOf(path).constData(), resolved) == nullptr) return path;
    QByteArray place(resolved);
    if (!place.endsWith('/')) place += '/';
    return place + nameOf(path);
}

bool isNumberDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether `text` is a plain number: a sign, digits with at most one decimal point among or
// before them, and an exponent.
bool isPlainNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < n && isNumberDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isNumberDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
        qsizetype exponent = 0;
        while (i < n && isNumberDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == n;
}

}  // namespace

QByteArray replacedFile(const QString& path) {
    QByteArray file = host::fileNameToBytes(path);
    // As many links as the system itself follows in one path.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status {};
        if (lstat(file.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size = readlink(file.constData(), target.data(), target.size());
        if (size <= 0 || size >= target.size()) break;
        target.truncate(size);
        file = target.startsWith('/') ? target : folderOf(file) + '/' + target;
    }
    return file;
}

bool sameSaveTarget(const QString& a, const QString& b) {
    const QByteArray left = replacedFile(a), right = replacedFile(b);
    struct stat leftStatus {
    }, rightStatus{};
    if (stat(left.constData(), &leftStatus) == 0 && stat(right.constData(), &rightStatus) == 0) {
        return leftStatus.st_dev == rightStatus.st_dev && leftStatus.st_ino == rightStatus.st_ino;
    }
    return placeOf(left) == placeOf(right);
}

bool runsAsFormula(QStringView field) {
    if (field.isEmpty()) return false;
    const QChar first = field.front();
    if (first == u'=' || first == u'@' || first == u'\t' || first == u'\r') return true;
    return (first == u'+' || first == u'-') && !isPlainNumber(field);
}

QString defusedField(const QString& field) { return runsAsFormula(field) ? u'\'' + field : field; }

ResultsFile::~ResultsFile() { discard(); }

void ResultsFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
    temporary_.clear();
}

void ResultsFile::fail(const char* verb, int error) {
    discard();
    throw ResultsWriteError(verb, path_, qt_error_string(error));
}

void ResultsFile::create() {
    try {
        refuseUnsafeTarget(path_, inputs_);
    } catch (const ResultsWriteError& error) {
        createFailure_ = error.reason();
        throw;
    }
    discard();
    target_ = replacedFile(path_);
    // The file that takes the text stands beside the target, so that renaming it over the target
    // replaces the target in one step, and has the target's permissions (a new file: those the
    // umask leaves of 0666).
    struct stat existing {};
    const bool exists = stat(target_.constData(), &existing) == 0;
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        QByteArray name = target_ + '.';
        for (int i = 0; i < 6; ++i) {
            name += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                [QRandomGenerator::global()->bounded(62)];
        }
        fd_ =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd_ >= 0) {
            temporary_ = name;
        } else {
            error = errno;
            if (error != EEXIST) break;
        }
    }
    if (fd_ < 0) {
        createFailure_ = qt_error_string(error);
        throw ResultsWriteError("create", path_, createFailure_);
    }
    if (exists && fchmod(fd_, existing.st_mode & 07777) != 0) fail("create", errno);
}

void ResultsFile::replaceWith(const QString& text) {
    if (fd_ < 0) throw ResultsWriteError("write", path_, createFailure_);
    const QByteArray bytes = host::shownText(text).toUtf8();
    // Every byte written, or the system's reason why not: a write may take only part of what it
    // is given (a disk that fills up, a file size limit), and only the next one tells why.
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, next, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail("write", errno);
        if (written == 0) fail("write", ENOSPC);
        next += written;
        left -= written;
    }
    // Flushed to the disk before it replaces the target: a file system that can't keep the bytes
    // says so here. One that can't flush at all (EINVAL) has nothing to flush.
    if (::fsync(fd_) != 0 && errno != EINVAL) fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail("write", errno);
    if (::rename(temporary_.constData(), target_.constData()) != 0) fail("write", errno);
    temporary_.clear();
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
