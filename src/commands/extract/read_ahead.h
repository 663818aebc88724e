#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace cellgrain {

namespace host {
struct WorkbookData;
}

// Reads the workbooks a run is expected to open next on worker threads while the run works on
// the current one, and hands each over when its turn comes. It is only a cache keyed by path:
// the run still opens its files one by one, in its own order, and asks for each by path; a path
// that wasn't read ahead (the list changed while the run yielded), one that isn't a regular file
// (a pipe could block its reader for ever), a file that changed on disk since, or a read that ran
// out of memory is read there and then, as without read-ahead. A file
// that failed ahead of time fails with the same error when it is asked for, so every row, message
// and report stays as it is when each file is read at its turn.
//
// Bounded: at most `depth` workbooks are read or held ahead of the one asked for last, and no new
// read starts while those held take more than `memoryCap` bytes (the next one in order excepted,
// so the run never waits for memory it doesn't need).
class ReadAhead {
public:
    static constexpr std::size_t kDefaultMemoryCap = std::size_t(512) << 20;

    // Starts reading `paths`, in order, on up to `threads` threads.
    ReadAhead(const QStringList& paths, int depth, int threads,
              std::size_t memoryCap = kDefaultMemoryCap);
    // Stops: no read starts any more, and the reads under way are waited for and dropped.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The workbook at `path`: the one read ahead under that path (dropping those planned before
    // it, which the run passed by), or else read now. Throws what reading the file throws.
    host::WorkbookData take(const QString& path);

    // How many of the workbooks handed over were read ahead (for tests and benchmarks).
    int handedOver() const;

    // What a workbook held in memory takes, roughly: its cells and its strings.
    static std::size_t footprint(const host::WorkbookData& data);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace cellgrain
