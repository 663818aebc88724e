#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "host/model/host.h"

namespace cellgrain {

struct CommandWorld;

// The host-already-running check: when a host instance is already running, asks whether to go on
// anyway. True means the command must stop.
bool hostAlreadyRunning(const CommandWorld& world);

// Opens `path` in a new host application object with alerts switched off. A path ending in
// exactly "xlt" opens as an editable template. Failures go to the caller.
std::unique_ptr<host::Application> openWorkbook(host::HostFactory& factory, const QString& path);

// The values of every non-empty cell of every worksheet, worksheet by worksheet, row by row.
std::vector<host::Value> usedRangeWalk(const host::Workbook& workbook);

// Throws the failure of an operation on a host object that isn't there (a workbook that failed
// to open), so that each later step of the file reports it.
template <typename T>
T& require(T* object, const char* what) {
    if (object == nullptr) {
        throw host::HostError(host::HostError::Kind::NoObject,
                              QString("Object not set: there is no %1").arg(what));
    }
    return *object;
}

}  // namespace cellgrain
