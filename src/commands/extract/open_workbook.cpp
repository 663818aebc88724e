#include "commands/extract/open_workbook.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <cerrno>

#include "commands/lists/row_list.h"
#include "host/core/file_name.h"

namespace cellgrain {

std::unique_ptr<host::Application> openWorkbook(host::HostFactory& factory, const QString& path,
                                                host::Application::Reader reader) {
    std::unique_ptr<host::Application> app = factory.createApplication();
    if (!app) {
        throw host::HostError(host::HostError::Kind::NoObject,
                              QStringLiteral("the spreadsheet host could not be created"));
    }
    if (reader) app->setReader(std::move(reader));
    // A template opens like any workbook, and no alert needs switching off: the built-in host
    // never writes and never asks.
    app->open(path);
    return app;
}

bool RestOfListGone::operator()(const RowList& files, int entry, const QString& path) {
    const auto gone = [](const QString& file) {
        struct stat st {};
        return ::stat(host::fileNameToBytes(file).constData(), &st) != 0 && errno != EACCES;
    };
    // Its folder gone as well (a disk, a share or a folder removed), and a workbook after it.
    const int count = files.count();
    if (entry >= count || presentAfter_ > entry || !gone(path) ||
        !gone(QFileInfo(path).absolutePath())) {
        return false;
    }
    for (int after = entry + 1; after <= count; ++after) {
        if (!gone(files.text(after - 1))) {
            presentAfter_ = after;
            return false;
        }
    }
    return true;
}

}  // namespace cellgrain
