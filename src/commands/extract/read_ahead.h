#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "commands/extract/walks.h"
#include "host/core/workbook_data.h"
#include "host/open/password_list.h"

namespace cellgrain {

struct CommandWorld;

// Reads the workbooks a run is expected to open next on worker threads while the run works on
// the current one, and hands each over when its turn comes. It is only a cache keyed by path:
// the run still opens its files one by one, in its own order, and asks for each by path; a path
// that wasn't read ahead (the list changed while the run yielded), one that isn't a regular file
// (a pipe could block its reader for ever), a file that changed on disk since, or a read that ran
// out of memory is read there and then, as without read-ahead. A file
// that failed ahead of time fails with the same error when it is asked for, so every row, message
// and report stays as it is when each file is read at its turn.
//
// Bounded: at most `depth` workbooks are read or held ahead of the one asked for last, and what
// the reads hold, those done and those under way, together with the workbook the run works on,
// stays within `memoryCap` bytes: no new read starts while they take that much, and a read whose
// workbook's budget grows past it waits until there is room or the run asks for it. The workbook
// the run waits for never waits for memory, so the run never waits for memory it doesn't need;
// it counts against the cap all the same, so reads ahead of it wait while it alone takes more.
class ReadAhead {
public:
    static constexpr std::size_t kDefaultMemoryCap = std::size_t(512) << 20;

    // The reads ahead of a run over the world's file list as the world asks for them: up to its
    // read-ahead count, on as many threads as there are cores, each workbook walked by `walk`
    // when given and read only as far as `wanted` asks (see host::readWorkbook). Null when it asks
    // for none.
    static std::unique_ptr<ReadAhead> forRun(const CommandWorld& world, WalkAhead walk = {},
                                             host::SheetWanted wanted = {});

    // Starts reading `paths`, in order, on up to `threads` threads; an encrypted workbook is
    // opened with the passwords of `passwords` as they stand when its read starts. With `walk`,
    // each workbook read is walked by it there and then, and the walk handed over with it. Only
    // the sheets `wanted` asks for have their cells read.
    ReadAhead(const QStringList& paths, int depth, int threads,
              std::size_t memoryCap = kDefaultMemoryCap,
              std::shared_ptr<host::PasswordList> passwords = {}, WalkAhead walk = {},
              host::SheetWanted wanted = {});
    // Stops: no read starts any more, and the reads under way are told to stop, waited for and
    // dropped.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Called again and again while a caller waits for a workbook, about every 10 ms; answers
    // whether to go on waiting.
    using KeepWaiting = std::function<bool()>;

    // The workbook at `path`: the one read ahead under that path (dropping those planned before
    // it, which the run passed by), or else read now. Throws what reading the file throws.
    // With `keepWaiting`, the caller's thread reads nothing itself: it waits for a worker (or a
    // thread of its own) and calls `keepWaiting` meanwhile; when that answers false, the read is
    // abandoned and RunStopped thrown.
    host::WorkbookData take(const QString& path, const KeepWaiting& keepWaiting = {});

    // The walk of the workbook take() handed over last, when that one was read and walked ahead;
    // once only. Null for a workbook read at its turn, or one whose walk failed.
    std::optional<CollectedTexts> takeWalk();

    // How many of the workbooks handed over were read ahead (for tests and benchmarks).
    int handedOver() const;
    // The most bytes the reads held at once, those done and those under way together (for
    // tests): what their budgets reported while under way, their footprint once read.
    std::uint64_t mostHeld() const;

    // What a workbook held in memory takes, roughly: its cells and its strings.
    static std::size_t footprint(const host::WorkbookData& data);

    // Reads the workbook at `path` on a thread of its own, calling `keepWaiting` while it waits
    // (see take), only the sheets `wanted` asks for with their cells. Throws what reading the file
    // throws, or RunStopped.
    static host::WorkbookData readWhileWaiting(const QString& path, const KeepWaiting& keepWaiting,
                                               std::vector<QString> passwords = {},
                                               host::SheetWanted wanted = {});

private:
    // take() without keeping what the run then holds.
    host::WorkbookData takeOrRead(const QString& path, const KeepWaiting& keepWaiting);

    struct State;
    // Owned here alone; the memory gauges of the reads refer to it weakly, as a budget of a read
    // may report after its read ended (see host::MemoryGauge).
    std::shared_ptr<State> state_;
};

}  // namespace cellgrain
