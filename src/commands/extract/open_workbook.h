#pragma once

#include <QString>
#include <memory>

#include "commands/procedure.h"
#include "host/model/host.h"

namespace cellgrain {

class RowList;

// Opens `path` in a new host application object. Failures go to the caller. `reader`, when given,
// reads the file in place of the host's own reading (a workbook read ahead of time).
std::unique_ptr<host::Application> openWorkbook(host::HostFactory& factory, const QString& path,
                                                host::Application::Reader reader = {});

// Tells, after a listed workbook failed to open because its file couldn't be read, whether one
// cause fails it and every entry after it alike: its folder is gone (a disk or share gone, a
// folder removed), there are entries after it, and each of their files is gone too. Each entry is
// looked at once at most over a run, however many workbooks fail.
class RestOfListGone {
public:
    // `entry` is the failed workbook's place in the list (1-based) and `path` its file.
    bool operator()(const RowList& files, int entry, const QString& path);

private:
    int presentAfter_ = 0;  // a listed workbook found there, after those that failed
};

// Throws the failure of an operation on a host object that isn't there (a workbook that failed
// to open), so that each later step of the file reports it.
template <typename T>
T& require(T* object, const char* what) {
    if (object == nullptr) {
        throw Procedure::FollowOn(
            QString("Object not set: there is no %1").arg(what).toStdString());
    }
    return *object;
}

}  // namespace cellgrain
