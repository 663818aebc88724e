#include "commands/lists/file_list_commands.h"

#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/lists/folder_walk.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/names/window_settings.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"
#include "commands/throttled_yield.h"
#include "commands/window_feedback.h"

namespace cellgrain {

namespace {

// Ends a walk's step with one report for all the folders that could not be read.
void throwIfUnreadable(QStringList problems) {
    problems.removeDuplicates();
    if (!problems.isEmpty())
        throw std::runtime_error(unreadableFoldersText(problems).toStdString());
}

QString withoutTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder.chopped(1) : folder;
}

// Appends the files of every folder of `collection` whose names match any of `patterns`, skipping
// the temporary ones and links that lead out of `root`, the folder walked; `collapse` joins folder
// and name as the dialogs do, else with a plain "/". Folders that can't be read are added to
// `problems`.
void appendListedFiles(RowList& files, const QStringList& collection, const QString& root,
                       const QStringList& patterns, bool collapse, QStringList& problems,
                       ThrottledYield& yield) {
    const QByteArray within = realPathOf(root);
    for (const QString& folder : collection) {
        const QString current = withoutTrailingSlash(folder);
        QString error;
        const QStringList names = listFolder(current, patterns, &error, &yield, within);
        if (!error.isEmpty()) problems << error;
        for (const QString& name : names) {
            if (isTemporaryName(name)) continue;
            files.append(collapse ? joinCollapsed(current, name) : current + u'/' + name);
        }
    }
}

// "Add Files In Folder" once the extensions and the folder are known: the window's prompt gives
// one, the companion may give several.
int addFilesBelow(const CommandWorld& world, WindowFeedback& window, Procedure& procedure,
                  const QStringList& extensions, const QString& folder) {
    ThrottledYield yield(world.desktop);
    QStringList collection{folder + u'/'}, problems;
    procedure.step(110, [&] { window.setPointer(Pointer::Busy); });
    procedure.step(112, [&] { problems = walkFolders(collection, true, yield); });
    // The answer exactly as typed: "xl*" lists "*.xl*", "*" lists "*.*".
    QStringList patterns;
    for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
    procedure.step(116, [&] {
        appendListedFiles(world.files, collection, folder, patterns, true, problems, yield);
    });
    procedure.step(120, [&] { throwIfUnreadable(problems); });
    procedure.step(122, [&] { window.setPointer(Pointer::Arrow); });
    return procedure.failures();
}

}  // namespace

void addFiles(const CommandWorld& world, HandlerName handler) {
    Procedure procedure(world.desktop, handler);
    QStringList chosen;
    procedure.step(100, [&] {
        chosen = world.desktop.openFiles(
            QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"), kAddFilesFilter);
    });
    if (chosen.isEmpty()) return;
    procedure.step(104, [&] {
        if (chosen.size() == 1) {
            // One file: its path exactly as the dialog gives it.
            world.files.append(chosen.first());
            return;
        }
        // Several files: each is folder + "/" + name, with doubled "/" collapsed (a file of the
        // root folder would otherwise start with "//").
        for (const QString& path : std::as_const(chosen)) {
            const qsizetype slash = path.lastIndexOf(u'/');
            world.files.append(joinCollapsed(path.left(slash), path.mid(slash + 1)));
        }
    });
}

void addFilesInFolder(const CommandWorld& world, HandlerName handler, WindowFeedback& window) {
    Procedure procedure(world.desktop, handler);
    QString answer, folder;
    procedure.step(100, [&] {
        answer = world.desktop.inputBox(
            QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                           "files, doc for all doc files, etc.)"),
            QStringLiteral("xl*"));
    });
    if (answer.isEmpty()) return;
    // Remembered even when no folder is chosen next.
    procedure.step(104, [&] { world.settings.setText(window_settings::kFolderExtension, answer); });
    procedure.step(
        106, [&] { folder = world.desktop.browseFolder(QStringLiteral("Please select folder:")); });
    if (folder.isEmpty()) return;
    addFilesBelow(world, window, procedure, {answer}, folder);
}

int addFilesInFolder(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     const QString& folder, const QString& extension) {
    return addFilesInFolder(world, handler, window, folder, QStringList{extension});
}

int addFilesInFolder(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                     const QString& folder, const QStringList& extensions) {
    Procedure procedure(world.desktop, handler);
    return addFilesBelow(world, window, procedure, extensions, folder);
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

void dropOnFileList(const CommandWorld& world, HandlerName handler, const QStringList& paths) {
    ThrottledYield yield(world.desktop);
    Procedure procedure(world.desktop, handler);
    for (const QString& item : paths) {
        // A hidden folder doesn't count as a folder: its path is added as one row.
        bool folder = false;
        procedure.step(102, [&] { folder = isVisibleFolder(item); });
        if (!folder) {
            procedure.step(110, [&] { world.files.append(item); });
            continue;
        }
        QStringList collection{item + u'/'}, problems;
        procedure.step(104, [&] { problems = walkFolders(collection, true, yield); });
        procedure.step(106, [&] {
            appendListedFiles(world.files, collection, item, {QStringLiteral("*.*")}, false,
                              problems, yield);
        });
        procedure.step(108, [&] { throwIfUnreadable(problems); });
    }
}

void loadSampleFiles(const CommandWorld& world, HandlerName handler, const QString& programFolder) {
    const QString samples = programFolder + QStringLiteral("/Samples");
    Procedure procedure(world.desktop, handler);
    QStringList names;
    procedure.step(100, [&] {
        // A missing folder lists nothing and says nothing; one that can't be read says so.
        QString error;
        names = listFolder(samples, QStringLiteral("*.*"), &error);
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    });
    procedure.step(102, [&] {
        for (const QString& name : std::as_const(names)) world.files.append(samples + u'/' + name);
    });
    bool open = false;
    procedure.step(104, [&] {
        open = world.desktop.message(
                   QStringLiteral("Would you like this software to open the folder where these "
                                  "sample files are stored (so that you can view them before "
                                  "working with them)?"),
                   {}, Desktop::Icon::None, Desktop::Buttons::YesNo) == Desktop::Answer::Yes;
    });
    if (open) procedure.step(106, [&] { world.desktop.openUrl(samples + u'/'); });
}

}  // namespace cellgrain
