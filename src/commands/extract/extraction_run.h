#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/procedure.h"
#include "host/model/host.h"

namespace cellgrain {

class Desktop;
struct CommandWorld;
struct ResultOrigin;

// The messages that several commands show.
inline const QString kNoFilesAdded = QStringLiteral("No files added.");
inline const QString kHostAlreadyOpen = QStringLiteral(
    "Excel is already open, please close and try again. Use CTRL+ALT+DEL if necessary.");

// The host-already-running check: when a host instance is already running, asks whether to go on
// anyway. True means the command must stop.
bool hostAlreadyRunning(const CommandWorld& world);

// Opens `path` in a new host application object with alerts switched off. A path ending in
// exactly "xlt" opens as an editable template. Failures go to the caller.
std::unique_ptr<host::Application> openWorkbook(host::HostFactory& factory, const QString& path);

// One cell a walk collected: its value (for the walks over displayed texts, the text it shows, as
// a text value) and where it stands.
struct CollectedCell {
    host::Value value;
    QString sheet;
    std::uint32_t row = 0, column = 0;

    ResultOrigin origin(const QString& file) const;
};

// The used-range walk: the values of every non-empty cell of every worksheet, worksheet by
// worksheet, row by row.
std::vector<CollectedCell> usedRangeWalk(const host::Workbook& workbook);

// The find walk: on each worksheet, the values of the cells the host's Find and FindNext return
// for `what`, from the first match until the search comes back to it. Yields to the message loop
// for every found cell and for every worksheet without a match.
std::vector<CollectedCell> findWalk(const host::Workbook& workbook, const QString& what,
                                    Desktop& desktop);

// The without-text walk: the displayed texts of the non-empty cells of every worksheet whose
// upper-case form doesn't hold the upper-case `what`. Doesn't yield.
std::vector<CollectedCell> withoutTextWalk(const host::Workbook& workbook, const QString& what);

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
