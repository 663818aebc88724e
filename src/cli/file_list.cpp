/*
 * Reads file-list entries either from standard input or from a path opened by its bytes, in 64 KiB
 * pieces, feeding each piece to FileListSplitter. The splitter cuts entries at the chosen end byte
 * and carries an unfinished entry in pending_ from one piece to the next. Because of that, finish
 * must come after the last piece, or a final entry without its end is lost. readLineList instead
 * reads a short UTF-8 list whole, capped at 16 MiB.
 */
#include "cli/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "host/core/file_name.h"

namespace cellgrain {

namespace {

// Each read fills at most this many bytes of one buffer, which is reused for every piece.
constexpr qsizetype kPiece = 65536;

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

// The length check covers pending_ plus this part before either is kept, so an endless entry is
// refused as it grows, not at its end. Example: 65000 pending bytes and a 600-byte part make 65600
// > 65536, so it is refused.
std::optional<QString> FileListSplitter::add(QByteArrayView piece) {
    while (!piece.isEmpty()) {
        const qsizetype end = piece.indexOf(end_);
        const QByteArrayView part = end < 0 ? piece : piece.first(end);
        if (pending_.size() + part.size() > kLongestEntry) {
            return QStringLiteral("an entry of the list is longer than %1 bytes")
                .arg(kLongestEntry);
        }
        // No end in the rest of the piece: the part waits in pending_ for the next piece to
        // continue it.
        if (end < 0) {
            pending_ += part;
            break;
        }
        // An entry wholly inside this piece goes straight from the view. An empty one, from two
        // ends in a row, is dropped.
        if (pending_.isEmpty()) {
            if (!part.isEmpty()) files_ << host::fileNameFromBytes(part);
        } else {
            pending_ += part;
            files_ << host::fileNameFromBytes(pending_);
            pending_.clear();
        }
        // Moves past the end byte. For "a\nb", after "a" is taken the piece becomes "b", which
        // waits in pending_.
        piece = piece.sliced(end + 1);
    }
    return std::nullopt;
}

void FileListSplitter::finish() {
    if (!pending_.isEmpty()) files_ << host::fileNameFromBytes(pending_);
    pending_.clear();
}

std::optional<QString> readFileList(const QString& path, QIODevice* standardInput, bool nul,
                                    QStringList& files) {
    FileListSplitter splitter(nul, files);
    QByteArray buffer(kPiece, Qt::Uninitialized);
    if (path == QLatin1String("-")) {
        if (standardInput == nullptr || !standardInput->isReadable()) {
            return QStringLiteral("standard input can't be read");
        }
        for (;;) {
            const qint64 n = standardInput->read(buffer.data(), buffer.size());
            if (n < 0) return standardInput->errorString();
            // Standard input blocks until there is more: nothing read is its end.
            if (n == 0) break;
            if (auto problem = splitter.add(QByteArrayView(buffer.constData(), n))) return problem;
        }
        splitter.finish();
        return std::nullopt;
    }
    // By its bytes, as a FILE of the command line: the list's own name may not be valid UTF-8.
    // A pipe is fine here ("<(find ...)"): the list is read, never seeked.
    if (host::fileKindOf(path) == host::FileKind::Folder) return QStringLiteral("is a folder");
    // O_CLOEXEC keeps the descriptor from being inherited by any child process started later.
    const int fd = ::open(host::fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errnoText(errno);
    std::optional<QString> problem;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal before any byte came is retried, not told as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = errnoText(errno);
            break;
        }
        if (n == 0) break;
        if ((problem = splitter.add(QByteArrayView(buffer.constData(), n)))) break;
    }
    ::close(fd);
    // After a failure the pending tail is not kept as an entry; entries appended before it stay in
    // `files`.
    if (!problem) splitter.finish();
    return problem;
}

std::optional<QString> readLineList(const QString& path, QStringList& lines) {
    // A list of passwords or search texts is short; anything much larger is not one.
    constexpr qint64 kMaxList = qint64(16) << 20;
    if (host::fileKindOf(path) == host::FileKind::Folder) return QStringLiteral("is a folder");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    // One byte past the cap is asked for, so a file just over 16 MiB is told apart from one
    // exactly at it.
    const QByteArray bytes = file.read(kMaxList + 1);
    if (file.error() != QFileDevice::NoError) return file.errorString();
    if (bytes.size() > kMaxList) return QStringLiteral("it is larger than 16 MB");
    // Each line is a copy so its carriage return can be chopped. For "a\r\n\r\nb" the lines are
    // "a", "" and "b", and "a" and "b" are kept.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) lines << QString::fromUtf8(line);
    }
    return std::nullopt;
}

}  // namespace cellgrain
