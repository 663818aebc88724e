#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cellgrain {

class ThrottledYield;

// Whether `name` matches the wildcard `pattern` without regard to case: "*" stands for any run of
// characters, "?" for any one character. As on the classic platform, a pattern ending in ".*"
// also matches names without that dot, so "*.*" matches every name.
bool matchesWildcard(const QString& name, const QString& pattern);

// Hidden entries are the names starting with ".".
inline bool isHiddenName(const QString& name) { return name.startsWith(u'.'); }

// The names skipped wherever names starting with "~" are skipped: those, and the lock files
// ".~lock.<name>#" that office programs leave beside an open workbook.
bool isTemporaryName(const QString& name);

// `folder` + "/" + `name`, with every "//" then replaced by "/" (left to right, non-overlapping),
// as the commands that list folders build their rows.
QString joinCollapsed(const QString& folder, const QString& name);

// Whether `path` is a folder that a listing of its parent would show as one: a directory (links
// followed) whose name isn't hidden.
bool isVisibleFolder(const QString& path);

// The real path of `path`, every link resolved, as bytes: what a walk below it stays inside. The
// empty text when it can't be had.
QByteArray realPathOf(const QString& path);

// The folder listing: the names of the files in `folder` (with or without a trailing "/") that
// match `pattern`, hidden ones included, sorted by name without regard to case. Only regular
// files are listed (links followed): folders, pipes, sockets and devices never are, so no row can
// make a command wait on a pipe. With `within` (a real path, see realPathOf), a link is listed
// only when the file it leads to lies inside that folder, so that a walk never leaves the folder
// it was given. A folder that doesn't exist lists nothing; a folder that can't be read lists
// nothing and sets `error` to a description, when given. Names that can't be told apart from
// another byte sequence once decoded are left out, as no command could open them.
QStringList listFolder(const QString& folder, const QString& pattern, QString* error = nullptr,
                       ThrottledYield* yield = nullptr, const QByteArray& within = {});
// The same listing of the names that match any of `patterns`.
QStringList listFolder(const QString& folder, const QStringList& patterns, QString* error = nullptr,
                       ThrottledYield* yield = nullptr, const QByteArray& within = {});

// The folder walk: appends to `collection` (folders ending in "/") every folder below them,
// breadth-first: all folders one level below the given ones, grouped by parent in the parents'
// order and sorted by name under one parent, then the next level, and so on (only one level when
// `deeper` is false). Hidden folders and names containing "?" are not entered. A link to a folder
// is followed only when it leads inside the given folder it was found below (a link elsewhere
// would take the walk out of what was chosen), and no folder is entered twice, so link loops end.
// Yields at every folder and every entry. Answers the folders that could not be read, each with
// its description; their contents are left out.
QStringList walkFolders(QStringList& collection, bool deeper, ThrottledYield& yield);

// The description of a walk's unreadable folders for the error report.
QString unreadableFoldersText(const QStringList& problems);

}  // namespace cellgrain
