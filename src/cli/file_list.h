#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>

namespace cellgrain {

// The entries of a file list (--files-from), read in pieces: each ends with a line feed, or a
// NUL when `nul`; the last one may lack its end. Empty entries are skipped. Every entry is kept
// byte for byte, as the command line's arguments are (see host::fileNameFromBytes), so a name
// that isn't valid UTF-8 still opens.
class FileListSplitter {
public:
    // Longer entries are refused: no path is this long, and a list without ends (a device
    // read by mistake) must not be held whole.
    static constexpr qsizetype kLongestEntry = 65536;

    FileListSplitter(bool nul, QStringList& files) : end_(nul ? '\0' : '\n'), files_(files) {}

    // Takes the next piece of the list; answers what is wrong when an entry is too long.
    std::optional<QString> add(QByteArrayView piece);
    // Takes the last entry when it lacks its end.
    void finish();

private:
    char end_;
    QStringList& files_;
    QByteArray pending_;  // the start of an entry whose end hasn't come yet
};

// Appends the entries of the list `path` to `files`; "-" reads `standardInput` (none: there is
// no standard input to read). Answers what is wrong when the list can't be read whole.
std::optional<QString> readFileList(const QString& path, QIODevice* standardInput, bool nul,
                                    QStringList& files);

// Appends the lines of the file at `path` (a line feed, or a carriage return and a line feed,
// ends each; the last line needs neither), UTF-8, to `lines`; blank lines are skipped: the
// passwords of --passwords-from, the texts of --texts-from. Answers what went wrong when the file
// can't be read whole.
std::optional<QString> readLineList(const QString& path, QStringList& lines);

}  // namespace cellgrain
