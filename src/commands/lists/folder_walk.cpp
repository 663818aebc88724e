/*
 * Reads folders for the listing commands: listFolder turns one directory's entries into sorted
 * file names that match wildcard patterns, and walkFolders extends a list of folders breadth-first
 * with the folders below them. Both take an entry's type from d_type when it settles the question
 * and call fstatat only when it doesn't. Both keep links only when they resolve inside a real
 * path, which realPathOf supplies. Both call the caller's ThrottledYield as they go.
 */
#include "commands/lists/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "commands/desktop.h"
#include "commands/throttled_yield.h"
#include "host/core/file_name.h"

namespace cellgrain {

namespace {

// Deleter for DirHandle, so the directory stream is closed on every return and continue path of
// the functions that open one.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Gives the system's text for `error`, then the path as host::shownText renders it; for example,
// EACCES on "/data/locked/" gives "Permission denied: /data/locked/".
QString describeErrno(int error, const QString& path) {
    return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") +
           host::shownText(path);
}

// Case-insensitive order first, then exact order, so the listing is the same on every run.
void sortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Ties under the loose comparison fall back to exact code-unit order: "Book.xlsx" and
        // "book.xlsx" compare equal loosely, and "B" (U+0042) sorts before "b" (U+0062).
        return c != 0 ? c < 0 : a < b;
    });
}

// Follows links: the status of what the entry names, or false when it can't be had (a dangling
// link, a vanished entry).
bool statusAt(DIR* dir, const char* name, struct stat& status) {
    return fstatat(dirfd(dir), name, &status, 0) == 0;
}

// d_type settles the type only when it is neither a link nor DT_UNKNOWN (file systems may leave it
// unset). In those two cases the entry might still be of the wanted type, so it is kept for a stat
// that follows links.
bool mayBe(unsigned char type, unsigned char wanted) {
    return type == wanted || type == DT_LNK || type == DT_UNKNOWN;
}

bool isLink(DIR* dir, const dirent* entry) {
    // Any other known d_type is not a link, which saves a system call; AT_SYMLINK_NOFOLLOW reports
    // the link itself rather than its target.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat status {};
    return fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

// Whether the link `name` of the folder `folder` (ending in "/") leads inside `root`, a real
// path; never when the place it leads to can't be had.
bool leadsInside(const QString& folder, const char* name, const QByteArray& root) {
    // An empty root, a real path that could not be had, lets no link through.
    if (root.isEmpty()) return false;
    const QByteArray path = host::fileNameToBytes(folder) + name;
    // realpath with a null buffer allocates its result with malloc, hence std::free as the
    // deleter.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.constData(), nullptr),
                                                           &std::free);
    if (!real) return false;
    const QByteArrayView target(real.get());
    // The prefix must end at a path boundary: with root "/data/a", "/data/a/x" is inside but
    // "/data/ab" is not, since its byte after the prefix is 'b'. A root ending in "/" supplies the
    // boundary itself. Here target is longer than root, so target[root.size()] is in range.
    return target == root ||
           (target.startsWith(root) && (root.endsWith('/') || target[root.size()] == '/'));
}

// Matches with one backtrack point: starP is the last "*" seen and starN the name position it was
// tried at. On a mismatch the star swallows one more character and matching resumes after it. For
// "*.txt" against "a.txt", the star first takes nothing; "." fails against "a", so the star takes
// "a" and the rest matches. Case counts here; the caller lower-cases both sides.
bool globMatch(const QString& name, const QString& pattern) {
    qsizetype n = 0, p = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

}  // namespace

bool matchesWildcard(const QString& name, const QString& pattern) {
    const QString n = name.toLower();
    const QString p = pattern.toLower();
    if (globMatch(n, p)) return true;
    // Second try with ".*" cut off: "*.*" fails on "readme", which has no dot, but "*" matches it;
    // likewise "report.*" matches "report".
    return p.endsWith(QLatin1String(".*")) && globMatch(n, p.chopped(2));
}

bool isTemporaryName(const QString& name) {
    return name.startsWith(u'~') ||
           (name.startsWith(QLatin1String(".~lock.")) && name.endsWith(u'#'));
}

QString joinCollapsed(const QString& folder, const QString& name) {
    QString path = folder + u'/' + name;
    path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

bool isVisibleFolder(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
    const QString name = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    if (isHiddenName(name)) return false;
    struct stat status {};
    return stat(host::fileNameToBytes(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QByteArray realPathOf(const QString& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(
        realpath(host::fileNameToBytes(path).constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

QStringList listFolder(const QString& folder, const QString& pattern, QString* error,
                       ThrottledYield* yield, const QByteArray& within) {
    return listFolder(folder, QStringList{pattern}, error, yield, within);
}

QStringList listFolder(const QString& folder, const QStringList& patterns, QString* error,
                       ThrottledYield* yield, const QByteArray& within) {
    QStringList names;
    // The trailing "/" lets leadsInside build an entry's path by plain appending.
    const QString dirPath = folder.endsWith(u'/') ? folder : folder + u'/';
    DirHandle dir(opendir(host::fileNameToBytes(dirPath).constData()));
    if (!dir) {
        // errno is saved at once. A missing folder, or a path that isn't a folder, lists nothing
        // and reports nothing.
        const int code = errno;
        if (code != ENOENT && code != ENOTDIR && error != nullptr) {
            *error = describeErrno(code, dirPath);
        }
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (yield != nullptr) (*yield)();
        if (!mayBe(entry->d_type, DT_REG)) continue;
        const QString name = host::fileNameFromBytes(entry->d_name);
        // Needed when d_type is DT_UNKNOWN, as the dot entries then pass the type test.
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        // Patterns are tested before stat, so entries that don't match cost no system call.
        if (std::none_of(patterns.begin(), patterns.end(),
                         [&name](const QString& p) { return matchesWildcard(name, p); })) {
            continue;
        }
        struct stat status {};
        // A DT_REG entry needs no stat. A link or unknown type is followed and kept only if its
        // target is a regular file, so dangling links and links to folders or pipes drop out.
        if (entry->d_type != DT_REG &&
            (!statusAt(dir.get(), entry->d_name, status) || !S_ISREG(status.st_mode))) {
            continue;
        }
        if (!within.isEmpty() && isLink(dir.get(), entry) &&
            !leadsInside(dirPath, entry->d_name, within)) {
            continue;
        }
        names << name;
    }
    sortNames(names);
    return names;
}

QStringList walkFolders(QStringList& collection, bool deeper, ThrottledYield& yield) {
    QStringList problems;
    // Folders already entered, by device and inode, so that a link back up the tree (or two links
    // to one folder) can't make the walk go round.
    std::set<std::pair<dev_t, ino_t>> entered;
    // Seeding with the given folders stops a link back up to one of them from entering it again.
    for (const QString& folder : std::as_const(collection)) {
        struct stat status {};
        if (stat(host::fileNameToBytes(folder).constData(), &status) == 0) {
            entered.insert({status.st_dev, status.st_ino});
        }
    }

    // Each folder of a level with the real path of the given folder it lies below.
    std::vector<std::pair<QString, QByteArray>> level;
    for (const QString& folder : std::as_const(collection)) {
        // Each given folder's root is handed unchanged to every folder found below it, so links
        // are judged against the folder the walk started from.
        level.emplace_back(folder, realPathOf(folder));
    }
    while (!level.empty()) {
        std::vector<std::pair<QString, QByteArray>> below;
        for (const auto& [parent, root] : level) {
            DirHandle dir(opendir(host::fileNameToBytes(parent).constData()));
            yield();
            if (!dir) {
                // An unreadable folder adds one problem and the walk goes on with its siblings;
                // nothing below it is reached.
                problems << describeErrno(errno, parent);
                continue;
            }
            QStringList names;
            while (const dirent* entry = readdir(dir.get())) {
                yield();
                if (!mayBe(entry->d_type, DT_DIR)) continue;
                const QString name = host::fileNameFromBytes(entry->d_name);
                // Hidden names (which include "." and "..") and names with "?" are not entered.
                if (isHiddenName(name) || name.contains(u'?')) continue;
                struct stat status {};
                if (!statusAt(dir.get(), entry->d_name, status) || !S_ISDIR(status.st_mode)) {
                    continue;
                }
                // A start folder whose real path could not be had follows no links at all.
                if (isLink(dir.get(), entry) && !leadsInside(parent, entry->d_name, root)) continue;
                // insert answers false for a device and inode already seen, so a second route to a
                // folder is dropped.
                if (!entered.insert({status.st_dev, status.st_ino}).second) continue;
                names << name;
            }
            sortNames(names);
            for (const QString& name : std::as_const(names)) {
                // parent ends in "/", so each child does too: "/a/" and "b" give "/a/b/".
                below.emplace_back(parent + name + u'/', root);
            }
        }
        // A level is appended only after it has been read in full. Starting from "/a/", with
        // children "b" and "c" and "b" holding "d", the collection becomes "/a/", "/a/b/",
        // "/a/c/", "/a/b/d/".
        for (const auto& folder : below) {
            yield();
            collection << folder.first;
        }
        if (!deeper) break;
        level = std::move(below);
    }
    return problems;
}

QString unreadableFoldersText(const QStringList& problems) {
    // With 13 problems, ten lines are listed, then "(and 3 more)".
    constexpr qsizetype kShown = 10;
    QString text = problems.size() == 1
                       ? QStringLiteral("A folder could not be read; its files are not listed:")
                       : QStringLiteral("%1 folders could not be read; their files are not listed:")
                             .arg(problems.size());
    // Each description goes on its own line after a carriage return.
    for (qsizetype i = 0; i < problems.size() && i < kShown; ++i) text += u'\r' + problems[i];
    if (problems.size() > kShown) {
        text += QStringLiteral("\r(and %1 more)").arg(problems.size() - kShown);
    }
    return text;
}

}  // namespace cellgrain
