#pragma once

#include <QString>
#include <atomic>
#include <functional>

#include "commands/extract/collected.h"

namespace cellgrain {

class CommandRun;
struct SearchScope;

// The used-range walk: the values of every non-empty cell of every worksheet, worksheet by
// worksheet, row by row. Paced by `run`, when given, like the find walk.
CollectedCells usedRangeWalk(const host::Workbook& workbook, CommandRun* run = nullptr);
// The same in a search scope that stops after its most matching cells: the walk ends with the
// cell where the `limit`-th cell for which `matches` holds is met (never, for a limit of 0), and
// `matched` is how many it met. A walk that ends early leaves the later sheets unread.
CollectedCells usedRangeWalk(const host::Workbook& workbook, CommandRun& run, std::size_t limit,
                             const std::function<bool(const host::StoredCell&)>& matches,
                             std::size_t& matched);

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

// The without-text walk: the displayed texts of the non-empty cells of every worksheet whose
// upper-case form doesn't hold the upper-case `what`. Paced by the run like the find walk. With a
// search scope, a text holds `what` as the scope's rule says, and the walk stops after the
// scope's most cells. A workbook of more than `mostHeld` stored cells keeps only which cells it
// took, and their texts are made again as they are read (see CollectedTexts).
constexpr std::size_t kMostCellsWithTextsHeld = std::size_t{1} << 20;
CollectedTexts withoutTextWalk(const host::Workbook& workbook, const QString& what, CommandRun& run,
                               const SearchScope* scope = nullptr,
                               std::size_t mostHeld = kMostCellsWithTextsHeld);
// The same walk on a thread of the run's reads: unpaced, it gives up when `stop` is set, and
// what it collected by then is incomplete.
CollectedTexts withoutTextWalk(const host::Workbook& workbook, const QString& what,
                               const std::atomic<bool>& stop, const SearchScope* scope,
                               std::size_t mostHeld = kMostCellsWithTextsHeld);

// A walk of each workbook's cells made on the thread that read the workbook ahead of its turn,
// beside the run's own work, in place of the walk the command makes at the workbook's turn: it
// must collect what that walk collects. It gives up when `stop` is set.
using WalkAhead =
    std::function<CollectedTexts(const host::Workbook& workbook, const std::atomic<bool>& stop)>;

}  // namespace cellgrain
