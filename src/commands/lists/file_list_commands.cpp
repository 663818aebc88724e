#include "commands/lists/file_list_commands.h"

#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/lists/folder_walk.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"

namespace cellgrain {

namespace {

const QString kWindow = QStringLiteral("Form1");

// Ends a walk's step with one report for all the folders that could not be read.
void throwIfUnreadable(QStringList problems) {
    problems.removeDuplicates();
    if (!problems.isEmpty())
        throw std::runtime_error(unreadableFoldersText(problems).toStdString());
}

QString withoutTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder.chopped(1) : folder;
}

// "Add Files In Folder" from `firstStep` on: 100 when the person is asked, 110 when the
// extension and the folder are given.
int runAddFilesInFolder(CommandContext& ctx, int firstStep, QString answer, QString folder) {
    ThrottledYield yield(ctx.desktop);
    QStringList collection, problems;
    qsizetype i = 0;

    Procedure procedure(ctx.desktop, kWindow, QStringLiteral("PushButton5_Click"));
    procedure.run(firstStep, [&](int step) -> int {
        switch (step) {
            case 100:
                answer = ctx.desktop.inputBox(
                    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all "
                                   "txt files, doc for all doc files, etc.)"),
                    QStringLiteral("xl*"));
                return 102;
            case 102:
                return answer.isEmpty() ? Procedure::kEnd : 104;
            case 104:
                // Remembered even when no folder is chosen next.
                ctx.settings.setValue(QStringLiteral("Extension"), answer);
                return 106;
            case 106:
                folder = ctx.desktop.browseFolder(QStringLiteral("Please select folder:"));
                return 108;
            case 108:
                return folder.isEmpty() ? Procedure::kEnd : 110;
            case 110:
                ctx.setPointer(kPointerHourglass);
                return 112;
            case 112:
                collection = {folder + u'/'};
                problems = walkFolders(collection, true, yield);
                return 114;
            case 114:
                i = 0;
                return i < collection.size() ? 116 : 120;
            case 116: {
                const QString current = withoutTrailingSlash(collection[i]);
                QString error;
                // The answer exactly as typed: "xl*" lists "*.xl*", "*" lists "*.*".
                const QStringList names =
                    listFolder(current, QStringLiteral("*.") + answer, &error, &yield);
                if (!error.isEmpty()) problems << error;
                for (const QString& name : names) {
                    if (!isTemporaryName(name)) ctx.files.append(joinCollapsed(current, name));
                }
                return 118;
            }
            case 118:
                ++i;
                return i < collection.size() ? 116 : 120;
            case 120:
                throwIfUnreadable(problems);
                return 122;
            case 122:
                ctx.setPointer(kPointerArrow);
                return Procedure::kEnd;
            default:
                return Procedure::kEnd;
        }
    });
    return procedure.failures();
}

}  // namespace

void listTextFilter(RowList& list, const QString& text, FilterMode mode) {
    const QString needle = text.toLower();
    const bool removeMatches = mode == FilterMode::Containing;
    list.retain(
        [&](const QString& row) { return row.toLower().contains(needle) != removeMatches; });
}

void removeSelectedRow(RowList& list, int row) {
    if (row >= 0 && row < list.count()) list.removeAt(row);
}

void addFiles(CommandContext& ctx) {
    QStringList chosen;
    Procedure procedure(ctx.desktop, kWindow, QStringLiteral("PushButton1_Click"));
    procedure.run(100, [&](int step) -> int {
        switch (step) {
            case 100:
                chosen = ctx.desktop.openFiles(
                    QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                    QStringLiteral("Excel Files (*.xl*)"));
                return 102;
            case 102:
                return chosen.isEmpty() ? Procedure::kEnd : 104;
            case 104:
                if (chosen.size() == 1) {
                    // One file: its path exactly as the dialog gives it.
                    ctx.files.append(chosen.first());
                    return Procedure::kEnd;
                }
                // Several files: each is folder + "/" + name, with doubled "/" collapsed (a
                // file of the root folder would otherwise start with "//").
                for (const QString& path : std::as_const(chosen)) {
                    const qsizetype slash = path.lastIndexOf(u'/');
                    ctx.files.append(joinCollapsed(path.left(slash), path.mid(slash + 1)));
                }
                return Procedure::kEnd;
            default:
                return Procedure::kEnd;
        }
    });
}

void addFilesInFolder(CommandContext& ctx) { runAddFilesInFolder(ctx, 100, {}, {}); }

int addFilesInFolder(CommandContext& ctx, const QString& folder, const QString& extension) {
    return runAddFilesInFolder(ctx, 110, extension, folder);
}

bool dragCarriesFiles(const QMimeData& data) {
    if (!data.hasUrls()) return false;
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

QStringList droppedPaths(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        QString path = url.toLocalFile();
        // File managers may send a folder as ".../name/"; the row texts join "/" themselves.
        while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

void dropOnFileList(CommandContext& ctx, const QStringList& paths) {
    ThrottledYield yield(ctx.desktop);
    QStringList collection, problems;
    QString item;
    qsizetype i = 0;

    Procedure procedure(ctx.desktop, kWindow, QStringLiteral("ListView1_OLEDragDrop"));
    procedure.resumeAfter(108, 112);
    procedure.run(100, [&](int step) -> int {
        switch (step) {
            case 100:
                i = 0;
                return i < paths.size() ? 102 : Procedure::kEnd;
            case 102:
                item = paths[i];
                // A hidden folder doesn't count as a folder: its path is added as one row.
                return isVisibleFolder(item) ? 104 : 110;
            case 104:
                collection = {item + u'/'};
                problems = walkFolders(collection, true, yield);
                return 106;
            case 106:
                for (const QString& folder : std::as_const(collection)) {
                    const QString current = withoutTrailingSlash(folder);
                    QString error;
                    const QStringList names =
                        listFolder(current, QStringLiteral("*.*"), &error, &yield);
                    if (!error.isEmpty()) problems << error;
                    for (const QString& name : names) {
                        if (!isTemporaryName(name)) ctx.files.append(current + u'/' + name);
                    }
                }
                return 108;
            case 108:
                throwIfUnreadable(problems);
                return 112;
            case 110:
                ctx.files.append(item);
                return 112;
            case 112:
                ++i;
                return i < paths.size() ? 102 : Procedure::kEnd;
            default:
                return Procedure::kEnd;
        }
    });
}

void loadSampleFiles(CommandContext& ctx, const QString& programFolder) {
    const QString samples = programFolder + QStringLiteral("/Samples");
    QStringList names;
    QString error;

    Procedure procedure(ctx.desktop, kWindow, QStringLiteral("PushButton21_Click"));
    procedure.run(100, [&](int step) -> int {
        switch (step) {
            case 100:
                // A missing folder lists nothing and says nothing; one that can't be read says so.
                names = listFolder(samples, QStringLiteral("*.*"), &error);
                if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
                return 102;
            case 102:
                for (const QString& name : std::as_const(names)) {
                    ctx.files.append(samples + u'/' + name);
                }
                return 104;
            case 104:
                return ctx.desktop.message(
                           QStringLiteral("Would you like this software to open the folder where "
                                          "these sample files are stored (so that you can view "
                                          "them before working with them)?"),
                           {}, Desktop::Icon::None, Desktop::Buttons::YesNo) == Desktop::Answer::Yes
                           ? 106
                           : Procedure::kEnd;
            case 106:
                ctx.desktop.openUrl(samples + u'/');
                return Procedure::kEnd;
            default:
                return Procedure::kEnd;
        }
    });
}

void removeFilenames(CommandContext& ctx, FilterMode mode) {
    const bool containing = mode == FilterMode::Containing;
    QString answer;
    Procedure procedure(
        ctx.desktop, kWindow,
        containing ? QStringLiteral("PushButton14_Click") : QStringLiteral("PushButton15_Click"));
    procedure.run(100, [&](int step) -> int {
        switch (step) {
            case 100:
                answer = ctx.desktop.inputBox(
                    containing ? QStringLiteral("Remove entries containing: ")
                               : QStringLiteral("Remove entries not containing: "));
                return 102;
            case 102:
                return answer.isEmpty() ? Procedure::kEnd : 104;
            case 104:
                ctx.setPointer(kPointerHourglass);
                return 106;
            case 106:
                listTextFilter(ctx.files, answer, mode);
                return 108;
            case 108:
                ctx.setPointer(kPointerArrow);
                return Procedure::kEnd;
            default:
                return Procedure::kEnd;
        }
    });
}

}  // namespace cellgrain
