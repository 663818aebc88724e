#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "commands/extract/case_blind_search.h"
#include "commands/procedure.h"
#include "host/model/host.h"

namespace cellgrain {

class CommandRun;
class Desktop;
class RowList;
struct CommandWorld;
struct ResultOrigin;
struct SearchScope;

// The messages that several commands show.
inline const QString kNoFilesAdded = QStringLiteral("No files added.");
inline const QString kHostAlreadyOpen = QStringLiteral(
    "Excel is already open, please close and try again. Use CTRL+ALT+DEL if necessary.");

// The host-already-running check: when a host instance is already running, asks whether to go on
// anyway. True means the command must stop.
bool hostAlreadyRunning(const CommandWorld& world);

// Opens `path` in a new host application object. Failures go to the caller. `reader`, when given,
// reads the file in place of the host's own reading (a workbook read ahead of time).
std::unique_ptr<host::Application> openWorkbook(host::HostFactory& factory, const QString& path,
                                                host::Application::Reader reader = {});

// Reads a workbook file there and then, trying the world's passwords on an encrypted one.
host::Application::Reader readerWithPasswords(const CommandWorld& world);

// How many passwords the person may give for one workbook before it fails as a wrong one.
inline constexpr int kPasswordTries = 3;

// Reads as `read` does; when that refuses an encrypted workbook that a password would open and
// the desktop asks for passwords, tries the passwords given since, then asks the person on this
// (the window's) thread. The workbook is then read with the password given, on a thread of its
// own while the run takes its turns, and the password joins the session's when the person says
// so. A password that doesn't fit is asked for again, saying so, up to kPasswordTries passwords;
// the last one's refusal fails the workbook as a wrong password. Skipping the workbook, or
// cancelling, which also asks the run to stop, fails it as "skipped" (PasswordSkipped), which
// the per-file frame passes over unreported.
host::Application::Reader askingForPasswords(const CommandWorld& world, CommandRun& run,
                                             host::Application::Reader read);

// Reads as `read` does, then drops every sheet whose name matches none of the wildcard patterns
// `sheets` (letter case ignored); with no patterns, `read` itself. A command then sees only the
// sheets kept, as if the workbook had no others.
host::Application::Reader keepingSheets(const QStringList& sheets, host::Application::Reader read);

// How an extraction run reads each workbook: as `read` does, asking for passwords (see
// askingForPasswords), and keeping only the sheets the world's search scope names.
host::Application::Reader readerForRun(const CommandWorld& world, CommandRun& run,
                                       host::Application::Reader read);

// One cell a walk collected: its value (for the walks over displayed texts, the text it shows, as
// a text value) and where it stands.
struct CollectedCell {
    host::Value value;
    QString sheet;
    std::uint32_t row = 0, column = 0;

    ResultOrigin origin(const QString& file) const;
};

// The cells the used-range walk collected, kept compactly (4 bytes a cell, where a cell of a
// walk's own list takes 80): the place of each among its worksheet's stored cells. Each is read
// again from the workbook when asked for, which gives the very value the walk saw, so the
// workbook must stay open while the list is used. Asking in order, as the commands' loops do,
// costs no search.
class CollectedCells {
public:
    using size_type = std::size_t;

    size_type size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    void clear();
    CollectedCell operator[](size_type index) const;

    // A collected cell where it stands, without a copy of its value or its sheet's name: for
    // loops over many cells. Valid until the list changes.
    struct Place {
        host::StoredCell cell;
        const QString& sheet;
    };
    Place place(size_type index) const {
        // The cell after the last one asked for, or another further on in the same sheet.
        if (atValid_ && index >= sheetBegin_ && index < sheetEnd_ && cells_[index] >= atPlace_) {
            at_ += cells_[index] - atPlace_;
            atPlace_ = cells_[index];
            return {*at_, sheets_[sheet_].name};
        }
        return search(index);
    }

private:
    friend CollectedCells usedRangeWalk(const host::Workbook& workbook, CommandRun* run);
    template <typename Test>
    friend CollectedCells findWalkWith(const host::Workbook& workbook, CommandRun& run,
                                       std::size_t limit, Test& test);
    // place() for a cell of another sheet, or one before the last asked for.
    Place search(size_type index) const;
    struct Sheet {
        QString name;
        host::StoredCells cells;
        size_type first;  // the list's index of the sheet's first collected cell
    };
    std::vector<Sheet> sheets_;         // only those with a collected cell
    std::vector<std::uint32_t> cells_;  // the place among its sheet's stored cells
    // Where the last cell asked for was found, so that the next one in order is found from there:
    // its sheet, the list's indices that sheet spans, and the place among its stored cells.
    mutable std::size_t sheet_ = 0;
    mutable size_type sheetBegin_ = 0, sheetEnd_ = 0;
    mutable host::StoredCells::Iterator at_;
    mutable std::uint32_t atPlace_ = 0;
    mutable bool atValid_ = false;
};

// The used-range walk: the values of every non-empty cell of every worksheet, worksheet by
// worksheet, row by row. Paced by `run`, when given, like the find walk.
CollectedCells usedRangeWalk(const host::Workbook& workbook, CommandRun* run = nullptr);

// The find walk: on each worksheet, the cells the host's Find and FindNext return for `what`, in
// their order, from the first match until the search comes back to it. The two search by rows
// from the cell after A1 and wrap round, so the walk takes the matches in one pass over the
// stored cells, A1 (which the search meets last) after the others. Paced by the run; a run asked
// to stop ends the walk there, with the cells found so far.
//
// With a search scope, the walk takes only the cells that the command's value test would keep
// as well (`what` in the cell's value as a text, under the scope's rule; under a rule other than
// the plain one, the shown text is matched by that rule too, not by Find), and stops after the
// scope's most matching cells.
CollectedCells findWalk(const host::Workbook& workbook, const QString& what, CommandRun& run,
                        const SearchScope* scope = nullptr);

// Whether a cell showing `shown` is one the host's Find (and FindNext) for `what` stops at: its
// shown text holds `what`, letter case folded, with "*" any run of characters, "?" any one and
// "~" taking the next character literally.
class FindMatch {
public:
    explicit FindMatch(const QString& what);
    bool operator()(QStringView shown) const;

private:
    QString pattern_;  // `what` case-folded, between two "*"
    bool wildcards_;   // whether `what` holds "*", "?" or "~"; without them, a plain search
    CaseBlindSearch literal_;
    mutable QString folded_;
};

// The cells of the without-text walk: for each, the text it shows and where it stands. The texts
// lie one after another in one block, so that a million of them cost two allocations that grow
// as the walk goes, not one or more a cell, and free at once.
class CollectedTexts {
public:
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    void clear();

    QStringView text(std::size_t index) const {
        const qsizetype from = cells_[index].from;
        const qsizetype to = index + 1 < cells_.size() ? cells_[index + 1].from
                                                       : static_cast<qsizetype>(texts_.size());
        return QStringView(texts_.data() + from, to - from);
    }
    const QString& sheet(std::size_t index) const { return sheets_[cells_[index].sheet]; }
    std::uint32_t row(std::size_t index) const { return cells_[index].row; }
    std::uint32_t column(std::size_t index) const { return cells_[index].column; }
    // The text's hash for the results list's exact-text test (TextIndex::hashOf), worked out
    // as the walk collected it.
    std::uint32_t hash(std::size_t index) const { return cells_[index].hash; }
    // What the collected texts take in memory, roughly.
    std::size_t footprint() const {
        std::size_t bytes = sizeof(*this) + 2 * static_cast<std::size_t>(texts_.capacity()) +
                            cells_.capacity() * sizeof(Entry);
        for (const QString& sheet : sheets_) bytes += sizeof(QString) + 2 * sheet.size();
        return bytes;
    }

private:
    template <typename Test, typename Pace>
    friend CollectedTexts withoutTextWalkWith(const host::Workbook& workbook, const Pace& pace,
                                              std::size_t limit, Test& holds);
    struct Entry {
        qsizetype from;  // where its text begins in texts_; it ends where the next one begins
        std::uint32_t row, column;
        std::uint32_t sheet;  // index into sheets_
        std::uint32_t hash;
    };
    std::vector<char16_t> texts_;  // appended to many times, which a plain vector does fastest
    std::vector<Entry> cells_;
    std::vector<QString> sheets_;
};

// The without-text walk: the displayed texts of the non-empty cells of every worksheet whose
// upper-case form doesn't hold the upper-case `what`. Paced by the run like the find walk. With a
// search scope, a text holds `what` as the scope's rule says, and the walk stops after the
// scope's most cells.
CollectedTexts withoutTextWalk(const host::Workbook& workbook, const QString& what, CommandRun& run,
                               const SearchScope* scope = nullptr);
// The same walk on a thread of the run's reads: unpaced, it gives up when `stop` is set, and
// what it collected by then is incomplete.
CollectedTexts withoutTextWalk(const host::Workbook& workbook, const QString& what,
                               const std::atomic<bool>& stop, const SearchScope* scope);

// A walk of each workbook's cells made on the thread that read the workbook ahead of its turn,
// beside the run's own work, in place of the walk the command makes at the workbook's turn: it
// must collect what that walk collects. It gives up when `stop` is set.
using WalkAhead =
    std::function<CollectedTexts(const host::Workbook& workbook, const std::atomic<bool>& stop)>;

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
