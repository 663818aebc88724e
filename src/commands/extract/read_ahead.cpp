#include "commands/extract/read_ahead.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "commands/command_world.h"
#include "commands/lists/row_list.h"
#include "commands/run_control.h"
#include "host/core/caps.h"
#include "host/core/file_name.h"
#include "host/core/read_stop.h"
#include "host/core/workbook_data.h"
#include "host/model/host.h"
#include "host/open/workbook_file.h"

namespace cellgrain {

namespace {

// How long a waiting caller sleeps between its calls of keepWaiting.
constexpr std::chrono::milliseconds kWaitSlice{10};

// What the file system says of a file, to tell whether it changed between its read ahead of time
// and its turn.
struct FileStamp {
    bool known = false;
    bool regular = false;  // a regular file, which reading never waits on for ever
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    static FileStamp of(const QString& path) {
        FileStamp stamp;
        struct stat st {};
        if (::stat(host::fileNameToBytes(path).constData(), &st) != 0) return stamp;
        stamp.known = true;
        stamp.regular = S_ISREG(st.st_mode);
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.modified = st.st_mtim;
        stamp.changed = st.st_ctim;
        return stamp;
    }

    bool sameFileAs(const FileStamp& other) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return known && other.known && device == other.device && inode == other.inode &&
               size == other.size && same(modified, other.modified) && same(changed, other.changed);
    }
};

// Makes the calling thread yield the processor to the program's others: a window's thread waiting
// for a workbook then gets its turns on time even when the readers keep every core busy. (On
// Linux the nice value is the thread's own.) Failing changes nothing but that.
void lowerThisThreadsPriority() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) (void)::setpriority(PRIO_PROCESS, thread, std::min(now + 10, 19));
}

// Hands the memory a large read freed back to the system. The allocator keeps what a thread frees
// in that thread's own arena for its next allocations; a worker that just read a large workbook
// would otherwise keep the pages of its parts and transient buffers, which nothing counts, while
// the next read ahead takes fresh ones. Small reads are left alone: the trim costs about as much
// as reading a small workbook.
void giveBackFreedMemory(std::size_t held, off_t fileSize) {
    constexpr std::size_t kLargeRead = std::size_t(32) << 20;
    constexpr off_t kLargeFile = off_t(8) << 20;
    if (held >= kLargeRead || fileSize >= kLargeFile) ::malloc_trim(0);
}

// Whether `failure` is running out of memory, which a read at the file's own turn may not meet.
bool outOfMemory(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

struct ReadAhead::State : std::enable_shared_from_this<ReadAhead::State> {
    struct Job {
        enum Status { Planned, Reading, Done, Taken, Dropped };
        QString path;
        Status status = Planned;
        std::optional<host::WorkbookData> data;
        std::optional<CollectedTexts> walked;
        std::exception_ptr failure;
        std::size_t bytes = 0;
        FileStamp stamp;
        // While its read is under way: what it holds so far, counted in `inFlight`; and whether
        // its budgets' reports still count (they stop when the read ends).
        std::uint64_t flying = 0;
        bool gauged = false;
    };

    // Tells the read-ahead how the workbook handed over at turn `turn` grows as its sheets left
    // for later are read, while it is the run's: it counts against the cap as when read whole.
    class CurrentGauge final : public host::MemoryGauge {
    public:
        CurrentGauge(std::weak_ptr<State> state, std::uint64_t turn)
            : state_(std::move(state)), turn_(turn) {}
        void grew(std::uint64_t bytes) noexcept override { moved(bytes, true); }
        void shrank(std::uint64_t bytes) noexcept override { moved(bytes, false); }

    private:
        void moved(std::uint64_t bytes, bool grew) const noexcept {
            const auto s = state_.lock();
            if (!s) return;
            std::unique_lock lock(s->mutex);
            if (s->turn != turn_) return;
            s->current = grew ? s->current + bytes : s->current - std::min(bytes, s->current);
            lock.unlock();
            s->changed.notify_all();  // room for a read held back
        }
        std::weak_ptr<State> state_;
        std::uint64_t turn_;
    };

    // Tells the read-ahead what the budgets of one read hold as they grow, and holds the read
    // back while it is ahead of its turn and there is no room.
    class Gauge final : public host::MemoryGauge {
    public:
        Gauge(std::weak_ptr<State> state, std::size_t job) : state_(std::move(state)), job_(job) {}
        void grew(std::uint64_t bytes) noexcept override {
            if (const auto s = state_.lock()) s->grew(job_, bytes);
        }
        void shrank(std::uint64_t bytes) noexcept override {
            if (const auto s = state_.lock()) s->shrank(job_, bytes);
        }

    private:
        std::weak_ptr<State> state_;
        std::size_t job_;
    };

    // Guarded by `mutex`: every field below up to `handedWalk`, but the stop flags (atomics) and
    // what is set before the workers start and only read after (`stops` itself, `depth`,
    // `memoryCap`, `passwords`, `walk`).
    std::mutex mutex;
    // Told of every change of a job, of the counts and of `stopping`. Waits on it also end when
    // their thread is asked to stop.
    std::condition_variable_any changed;
    std::vector<Job> jobs;
    // Each job's stop flag, set when the job is dropped: a read under way then gives up at its
    // next stop point. Apart from `jobs`, as atomics don't move.
    std::unique_ptr<std::atomic<bool>[]> stops;
    std::size_t taken = 0;          // every job before this one was handed over or dropped
    std::size_t nextStart = 0;      // every job before this one was started or dropped
    std::size_t waitedFor = kNone;  // the job whose read the run waits for, if any
    std::size_t held = 0;           // the bytes of the jobs read and not yet handed over
    std::uint64_t inFlight = 0;     // the bytes the reads under way hold so far
    // What the workbook handed over last holds, from its hand-over until the run asks for the
    // next one (the run lets it go first).
    std::uint64_t current = 0;
    std::uint64_t turn = 0;      // how many workbooks were asked for
    std::uint64_t mostHeld = 0;  // the most `held` and `inFlight` came to together
    std::size_t depth = 0, memoryCap = 0;
    static constexpr std::size_t kNone = ~std::size_t(0);
    bool stopping = false;
    int handedOver = 0;
    std::optional<CollectedTexts> handedWalk;  // the walk of the workbook handed over last
    std::shared_ptr<host::PasswordList> passwords;
    WalkAhead walk;
    host::SheetWanted wanted;
    // The workers, last: destroyed first, each asked to stop and joined before anything it uses
    // goes, on every path out (the owner stops them first in the ordinary way, see ~ReadAhead).
    std::vector<std::jthread> threads;

    std::vector<QString> passwordList() const {
        return passwords ? passwords->passwords() : std::vector<QString>();
    }
    // Reads `path` with the session's passwords, telling them which one opened it.
    host::WorkbookData readWithPasswords(const QString& path) const {
        return passwords ? host::readWorkbookFile(path, *passwords, wanted)
                         : host::readWorkbookFile(path, {}, wanted);
    }

    // Under the lock: forgets job `k` and what it holds.
    void drop(std::size_t k) {
        Job& job = jobs[k];
        stops[k].store(true, std::memory_order_relaxed);
        if (job.status == Job::Done) held -= job.bytes;
        if (job.status != Job::Taken) job.status = Job::Dropped;
        job.data.reset();
        job.walked.reset();
        job.failure = nullptr;
    }

    // Under the lock: whether the read of job `k` must wait for room. Only the workbook the run
    // waits for never does; every other read is ahead of its turn, and the reads ahead, held and
    // under way, together with the workbook the run works on, are kept to the cap.
    bool overCap(std::size_t k, std::uint64_t more = 0) const {
        return k != waitedFor && current + held + inFlight + more > memoryCap;
    }

    // Under the lock: the next job a worker may start now, or jobs.size() when none may.
    std::size_t startable() {
        while (nextStart < jobs.size() && jobs[nextStart].status != Job::Planned) ++nextStart;
        if (nextStart >= jobs.size() || nextStart >= taken + depth) return jobs.size();
        if (overCap(nextStart, 1)) return jobs.size();
        return nextStart;
    }

    // Under the lock: counts `bytes` more for the read of job `k` while it is under way.
    void fly(std::size_t k, std::uint64_t bytes) {
        jobs[k].flying += bytes;
        inFlight += bytes;
        mostHeld = std::max<std::uint64_t>(mostHeld, held + inFlight);
    }
    // Under the lock: stops counting the read of job `k` as under way.
    void land(std::size_t k) {
        inFlight -= jobs[k].flying;
        jobs[k].flying = 0;
    }

    // A budget of job `k`'s read holds `bytes` more. A read ahead of its turn waits here while
    // what the reads hold, done and under way, is past the cap: until there is room, until it is
    // the workbook the run asks for next (which never waits), or until it is told to stop (its
    // next stop point then ends it).
    void grew(std::size_t k, std::uint64_t bytes) {
        std::unique_lock lock(mutex);
        if (!jobs[k].gauged) return;
        fly(k, bytes);
        while (!stopping && overCap(k) && !stops[k].load(std::memory_order_relaxed)) {
            changed.wait_for(lock, kWaitSlice);
        }
    }
    void shrank(std::size_t k, std::uint64_t bytes) {
        {
            const std::lock_guard lock(mutex);
            if (!jobs[k].gauged) return;
            bytes = std::min(bytes, jobs[k].flying);
            jobs[k].flying -= bytes;
            inFlight -= bytes;
        }
        changed.notify_all();  // room for a read held back
    }

    // Walks a workbook just read, opened as the run will open it; answers nothing when the walk
    // was stopped (it is incomplete) or failed (the run walks the workbook at its turn). Throws
    // only when opening the workbook fails, and `data` is then lost.
    std::optional<CollectedTexts> walkRead(const QString& path, host::WorkbookData& data,
                                           const std::atomic<bool>& stop) const {
        std::optional<CollectedTexts> walked;
        host::Workbook workbook(path, std::move(data));
        try {
            walked = walk(workbook, stop);
        } catch (...) {
            walked.reset();
        }
        data = std::move(workbook).takeData();
        if (stop.load(std::memory_order_relaxed)) walked.reset();
        return walked;
    }

    void work(const std::stop_token& token) {
        lowerThisThreadsPriority();
        std::unique_lock lock(mutex);
        while (!stopping && !token.stop_requested()) {
            const std::size_t k = startable();
            if (k == jobs.size()) {
                if (nextStart >= jobs.size()) return;  // everything is started
                // Until a job may start, everything is started, or the run stops.
                changed.wait(lock, token, [this] {
                    return stopping || startable() != jobs.size() || nextStart >= jobs.size();
                });
                continue;
            }
            Job& job = jobs[k];
            job.status = Job::Reading;
            ++nextStart;
            const QString path = job.path;
            lock.unlock();

            const FileStamp stamp = FileStamp::of(path);
            lock.lock();
            // The file is read whole into memory before any budget counts what it holds.
            if (stamp.regular && job.status == Job::Reading) {
                fly(k, static_cast<std::uint64_t>(std::max<off_t>(stamp.size, 0)));
                job.gauged = true;
            }
            lock.unlock();
            std::optional<host::WorkbookData> data;
            std::optional<CollectedTexts> walked;
            std::exception_ptr failure;
            std::size_t bytes = 0;
            // Only regular files are read ahead: a pipe could keep its reader waiting for ever,
            // even after the run passed it by. Anything else is read at its turn.
            if (stamp.regular) {
                try {
                    const host::ReadStopScope stoppable(stops[k]);
                    const host::MemoryGauge::Scope gauged(
                        std::make_shared<Gauge>(weak_from_this(), k));
                    data.emplace(readWithPasswords(path));
                    // Its budget counts nothing once the workbook is read, and leaves the gauge
                    // here, where the gauge may take the lock, never where the data dies under
                    // it; the package kept for the sheets read later keeps it, for them.
                    if (data->budget) data->budget->leaveGauge();
                    if (data->heldForLater == 0) data->budget.reset();
                    bytes = footprint(*data);
                } catch (...) {
                    data.reset();
                    failure = std::current_exception();
                }
                giveBackFreedMemory(bytes, stamp.size);
                // From here on what it holds is known: its footprint counts instead, through
                // its walk too, and its budget's later reports don't.
                lock.lock();
                land(k);
                job.gauged = false;
                if (job.status == Job::Reading) fly(k, bytes);
                lock.unlock();
                changed.notify_all();
            }
            if (data && walk) {
                try {
                    walked = walkRead(path, *data, stops[k]);
                    if (walked) bytes += walked->footprint();
                } catch (...) {
                    // Out of memory opening it: the workbook is read again at its turn.
                    data.reset();
                    failure = std::current_exception();
                }
            }

            lock.lock();
            land(k);
            // `jobs` never grows, so the reference stays valid across the unlocked read.
            if (job.status == Job::Reading) {
                job.status = Job::Done;
                job.data = std::move(data);
                job.walked = std::move(walked);
                job.failure = failure;
                job.bytes = bytes;
                job.stamp = stamp;
                held += bytes;
                mostHeld = std::max<std::uint64_t>(mostHeld, held + inFlight);
            }
            changed.notify_all();
        }
    }
};

std::unique_ptr<ReadAhead> ReadAhead::forRun(const CommandWorld& world, WalkAhead walk,
                                             host::SheetWanted wanted) {
    // Even a single workbook is read on another thread, so that a window can wait for it in turns
    // to its event loop.
    if (world.readAhead <= 0 || world.files.isEmpty()) return nullptr;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::make_unique<ReadAhead>(world.files.texts(), world.readAhead,
                                       std::min(world.readAhead, cores), kDefaultMemoryCap,
                                       world.passwords, std::move(walk), std::move(wanted));
}

ReadAhead::ReadAhead(const QStringList& paths, int depth, int threads, std::size_t memoryCap,
                     std::shared_ptr<host::PasswordList> passwords, WalkAhead walk,
                     host::SheetWanted wanted)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.passwords = std::move(passwords);
    s.walk = std::move(walk);
    s.wanted = std::move(wanted);
    s.jobs.resize(static_cast<std::size_t>(paths.size()));
    s.stops = std::make_unique<std::atomic<bool>[]>(s.jobs.size());
    for (qsizetype i = 0; i < paths.size(); ++i)
        s.jobs[static_cast<std::size_t>(i)].path = paths[i];
    s.depth = static_cast<std::size_t>(std::max(depth, 1));
    s.memoryCap = memoryCap;
    const int count = std::max(1, std::min(threads, static_cast<int>(paths.size())));
    // Room for every worker first, so that no thread is started that the vector can't keep.
    s.threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        try {
            s.threads.emplace_back([&s](const std::stop_token& token) { s.work(token); });
        } catch (...) {
            // No thread to spare, or no memory for its start: fewer workers. With none, every
            // workbook is read at its turn.
            break;
        }
    }
}

ReadAhead::~ReadAhead() {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        for (std::size_t k = s.taken; k < s.jobs.size(); ++k) s.drop(k);
    }
    s.changed.notify_all();
    s.threads.clear();  // each asked to stop, then joined
}

host::WorkbookData ReadAhead::readWhileWaiting(const QString& path, const KeepWaiting& keepWaiting,
                                               std::vector<QString> passwords,
                                               host::SheetWanted wanted) {
    struct Read {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::atomic<bool> stop{false};
        std::optional<host::WorkbookData> data;
        std::exception_ptr failure;
    };
    const auto read = std::make_shared<Read>();
    // Asked to stop and joined on every way out of here: a stop request reaches the read at its
    // next stop point.
    std::jthread reader;
    try {
        reader = std::jthread([read, path, passwords, wanted](const std::stop_token& token) {
            lowerThisThreadsPriority();
            const std::stop_callback onStop(
                token, [&read] { read->stop.store(true, std::memory_order_relaxed); });
            std::optional<host::WorkbookData> data;
            std::exception_ptr failure;
            try {
                const host::ReadStopScope stoppable(read->stop);
                data.emplace(host::readWorkbookFile(path, passwords, wanted));
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard lock(read->mutex);
            read->data = std::move(data);
            read->failure = failure;
            read->finished = true;
            read->done.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread to spare: read here.
        return host::readWorkbookFile(path, passwords, wanted);
    }
    std::unique_lock lock(read->mutex);
    while (!read->done.wait_for(lock, kWaitSlice, [&] { return read->finished; })) {
        lock.unlock();
        // Whether keepWaiting answers false or throws, the reader is abandoned as it goes.
        if (!keepWaiting()) throw RunStopped{};
        lock.lock();
    }
    lock.unlock();
    reader.join();
    if (read->failure) std::rethrow_exception(read->failure);
    return std::move(*read->data);
}

host::WorkbookData ReadAhead::take(const QString& path, const KeepWaiting& keepWaiting) {
    State& s = *state_;
    {
        const std::lock_guard lock(s.mutex);
        s.current = 0;  // the run is done with the workbook it had
        ++s.turn;
    }
    s.changed.notify_all();
    host::WorkbookData data = takeOrRead(path, keepWaiting);
    std::unique_lock lock(s.mutex);
    s.current = footprint(data) + (s.handedWalk ? s.handedWalk->footprint() : 0);
    const std::uint64_t turn = s.turn;
    lock.unlock();
    if (data.heldForLater != 0 && data.budget) {
        data.budget->watchBy(std::make_shared<State::CurrentGauge>(state_, turn));
    }
    return data;
}

host::WorkbookData ReadAhead::takeOrRead(const QString& path, const KeepWaiting& keepWaiting) {
    const auto readNow = [&] {
        return keepWaiting
                   ? readWhileWaiting(path, keepWaiting, state_->passwordList(), state_->wanted)
                   : state_->readWithPasswords(path);
    };
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.handedWalk.reset();
    std::size_t k = s.taken;
    while (k < s.jobs.size() &&
           (s.jobs[k].path != path || s.jobs[k].status == State::Job::Dropped)) {
        ++k;
    }
    if (k == s.jobs.size()) {
        lock.unlock();
        return readNow();
    }
    for (std::size_t j = s.taken; j < k; ++j) s.drop(j);
    s.taken = k + 1;
    State::Job& job = s.jobs[k];
    if (job.status == State::Job::Planned) {
        // Not started yet: reading it here is sooner than waiting for a worker.
        job.status = State::Job::Taken;
        s.changed.notify_all();
        lock.unlock();
        return readNow();
    }
    s.changed.notify_all();  // room for the next reads
    const auto done = [&job] { return job.status == State::Job::Done; };
    // The reads after this one are ahead of their turn until it is read.
    s.waitedFor = k;
    const auto waited = [&s] { s.waitedFor = State::kNone; };
    if (!keepWaiting) {
        s.changed.wait(lock, done);
    } else {
        while (!s.changed.wait_for(lock, kWaitSlice, done)) {
            lock.unlock();
            bool wait = false;
            std::exception_ptr thrown;
            try {
                wait = keepWaiting();
            } catch (...) {
                thrown = std::current_exception();
            }
            lock.lock();
            if (!wait) {
                s.drop(k);  // its read told to stop
                waited();
                s.changed.notify_all();
                if (thrown) std::rethrow_exception(thrown);
                throw RunStopped{};
            }
        }
    }
    waited();
    std::optional<host::WorkbookData> data = std::move(job.data);
    std::optional<CollectedTexts> walked = std::move(job.walked);
    const std::exception_ptr failure = job.failure;
    const FileStamp stamp = job.stamp;
    s.drop(k);
    job.status = State::Job::Taken;
    s.changed.notify_all();
    lock.unlock();

    if ((!data && !failure) || !stamp.sameFileAs(FileStamp::of(path)) ||
        (failure && outOfMemory(failure))) {
        data.reset();
        return readNow();
    }
    if (failure) std::rethrow_exception(failure);
    lock.lock();
    ++s.handedOver;
    s.handedWalk = std::move(walked);
    lock.unlock();
    return std::move(*data);
}

std::optional<CollectedTexts> ReadAhead::takeWalk() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->handedWalk, std::nullopt);
}

int ReadAhead::handedOver() const {
    std::lock_guard lock(state_->mutex);
    return state_->handedOver;
}

std::uint64_t ReadAhead::mostHeld() const {
    std::lock_guard lock(state_->mutex);
    return state_->mostHeld;
}

std::size_t ReadAhead::footprint(const host::WorkbookData& data) {
    const auto text = [](const QString& s) {
        return sizeof(QString) + (s.isEmpty() ? 0 : 32 + 2 * static_cast<std::size_t>(s.size()));
    };
    std::size_t bytes = sizeof(data) + static_cast<std::size_t>(data.heldForLater);
    for (const host::SheetData& sheet : data.sheets) {
        bytes += sizeof(sheet) + text(sheet.name) +
                 sheet.cells.capacity() * sizeof(host::CellRecord) + sheet.packed.bytes() +
                 sheet.shownTexts.capacity() * sizeof(std::uint32_t);
    }
    bytes += data.strings.bytes();
    for (const QString& s : data.formatCodes) bytes += text(s);
    return bytes;
}

}  // namespace cellgrain
