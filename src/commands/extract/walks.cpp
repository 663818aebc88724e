#include "commands/extract/walks.h"

#include <algorithm>

#include "commands/extract/case_blind_search.h"
#include "commands/extract/command_run.h"
#include "commands/extract/find_match.h"
#include "commands/extract/text_match.h"
#include "commands/lists/text_index.h"
#include "commands/search_scope.h"

namespace cellgrain {

// The used-range walk, ending after the first cell taken for which `last` holds.
template <typename Last>
CollectedCells usedRangeWalkUntil(const host::Workbook& workbook, CommandRun* run,
                                  const Last& last) {
    // Nearly every stored cell is taken: the list keeps the few it passes over (those holding
    // the empty text) instead of the many it takes.
    CollectedCells collected;
    collected.passedOver_ = true;
    bool ended = false;
    for (int k = 1; k <= workbook.worksheetCount() && !ended; ++k) {
        // The walk visits stored cells only, row by row; positions never written are empty.
        const host::Worksheet sheet = workbook.worksheet(k);
        const host::StoredCells cells = sheet.storedCells();
        const std::size_t first = collected.size_, firstSkipped = collected.cells_.size();
        std::uint32_t place = 0;
        for (const host::StoredCell& cell : cells) {
            if (run != nullptr && !run->pace()) break;  // the run ends after this step
            ++place;
            if (cell.isEmptyText()) {
                collected.cells_.push_back(place - 1);
                continue;
            }
            ++collected.size_;
            if (last(cell)) {
                ended = true;
                break;
            }
        }
        if (collected.size_ > first) {
            collected.sheets_.push_back(
                {sheet.name(), cells, first, firstSkipped, collected.cells_.size()});
        } else {
            collected.cells_.resize(firstSkipped);
        }
    }
    return collected;
}

CollectedCells usedRangeWalk(const host::Workbook& workbook, CommandRun* run) {
    return usedRangeWalkUntil(workbook, run, [](const host::StoredCell&) { return false; });
}

CollectedCells usedRangeWalk(const host::Workbook& workbook, CommandRun& run, std::size_t limit,
                             const std::function<bool(const host::StoredCell&)>& matches,
                             std::size_t& matched) {
    matched = 0;
    return usedRangeWalkUntil(workbook, &run, [&](const host::StoredCell& cell) {
        return matches(cell) && ++matched == limit;
    });
}

template <typename Test>
CollectedCells findWalkWith(const host::Workbook& workbook, CommandRun& run, std::size_t limit,
                            Test& test) {
    CollectedCells collected;
    QString shown;  // each cell's shown text in turn, in one room
    for (int k = 1; k <= workbook.worksheetCount(); ++k) {
        const host::Worksheet sheet = workbook.worksheet(k);
        const host::StoredCells cells = sheet.storedCells();
        const std::size_t first = collected.cells_.size();
        bool stopped = false, a1Matches = false, full = false;
        std::uint32_t place = 0;
        for (const host::StoredCell& cell : cells) {
            if (!run.pace()) {
                stopped = true;
                break;
            }
            if (test(cell, cell.text(shown))) {
                // The cells are in row order, so A1, when stored, is the first.
                if (place == 0 && cell.row() == 0 && cell.column() == 0) {
                    a1Matches = true;
                } else {
                    collected.cells_.push_back(place);
                }
                // A1 comes last in the find order: a walk full before the sheet's end leaves it.
                if (limit != 0 && collected.cells_.size() >= limit) {
                    full = true;
                    break;
                }
            }
            ++place;
        }
        if (a1Matches && !stopped && !full) {
            collected.cells_.push_back(0);
            full = limit != 0 && collected.cells_.size() >= limit;
        }
        collected.size_ = collected.cells_.size();
        if (collected.cells_.size() > first) {
            collected.sheets_.push_back({sheet.name(), cells, first});
        }
        if (stopped || full) break;
    }
    return collected;
}

CollectedCells findWalk(const host::Workbook& workbook, const QString& what, CommandRun& run,
                        const SearchScope* scope) {
    if (scope == nullptr) {
        const FindMatch matches(what);
        auto test = [&](const host::StoredCell&, QStringView shown) { return matches(shown); };
        return findWalkWith(workbook, run, 0, test);
    }
    QString value;  // each matching cell's value as a text in turn, in one room
    if (scope->match.isPlain()) {
        // Find's test, then the command's own on the value.
        const FindMatch matches(what);
        const CaseBlindSearch inValue(what, CaseMapping::Lower);
        auto test = [&](const host::StoredCell& cell, QStringView shown) {
            if (!matches(shown)) return false;
            cell.valueText(value);
            return inValue.foundIn(value);
        };
        return findWalkWith(workbook, run, scope->maxMatches, test);
    }
    const TextMatch matches(what, scope->match);
    auto test = [&](const host::StoredCell& cell, QStringView shown) {
        if (!matches(shown)) return false;
        cell.valueText(value);
        return matches(value);
    };
    return findWalkWith(workbook, run, scope->maxMatches, test);
}

template <typename Test, typename Pace>
CollectedTexts withoutTextWalkWith(const host::Workbook& workbook, const Pace& pace,
                                   std::size_t limit, Test& holds, std::size_t mostHeld) {
    CollectedTexts collected;
    QString room;  // the shown texts formatted in turn, in one room
    std::size_t stored = 0;
    for (int k = 1; k <= workbook.worksheetCount(); ++k) {
        stored += workbook.worksheet(k).storedCells().size();
    }
    const bool madeAgain = stored > mostHeld;
    for (int k = 1; k <= workbook.worksheetCount(); ++k) {
        const host::Worksheet sheet = workbook.worksheet(k);
        const auto sheetIndex = static_cast<std::uint16_t>(collected.sheets_.size());
        collected.sheets_.push_back(sheet.name());
        const host::StoredCells cells = sheet.storedCells();
        const std::size_t first = collected.size_;
        // Made again: a bit a stored cell, the sheet's from a word's start. Held: most cells
        // are collected, up to the limit, and their texts are short.
        const std::size_t firstBit = 64 * collected.taken_.size();
        if (madeAgain) {
            collected.taken_.resize(collected.taken_.size() + (cells.size() + 63) / 64);
        } else {
            const std::size_t expected =
                limit == 0 ? cells.size() : std::min(cells.size(), limit - first);
            collected.cells_.reserve(collected.cells_.size() + expected);
            collected.texts_.reserve(collected.texts_.size() + 8 * expected);
        }
        bool ended = false;
        std::size_t place = 0;
        for (const host::StoredCell& cell : cells) {
            if (!pace()) {
                ended = true;
                break;
            }
            const QStringView text = cell.text(room);
            if (!text.isEmpty() && !holds(text)) {
                if (madeAgain) {
                    const std::size_t bit = firstBit + place;
                    collected.taken_[bit / 64] |= std::uint64_t{1} << (bit % 64);
                } else {
                    if (collected.texts_.size() + std::size_t(text.size()) >
                        CollectedTexts::kMaxTexts) [[unlikely]] {
                        // Many cells showing one long text: refused before it takes the machine.
                        throw host::HostError(host::HostError::Kind::TooLarge,
                                              "the texts of its cells pass 8 GB together");
                    }
                    collected.add(cell, text, sheetIndex);
                }
                if (++collected.size_ == limit) {
                    ended = true;
                    break;
                }
            }
            ++place;
        }
        if (madeAgain) {
            // A sheet with no cell taken gives its words back.
            if (collected.size_ > first) {
                collected.walked_.push_back({cells, sheetIndex, first, firstBit});
            } else {
                collected.taken_.resize(firstBit / 64);
            }
        }
        if (ended) break;
    }
    return collected;
}

namespace {

template <typename Pace>
CollectedTexts withoutTextWalkPaced(const host::Workbook& workbook, const QString& what,
                                    const Pace& pace, const SearchScope* scope,
                                    std::size_t mostHeld) {
    const std::size_t limit = scope ? scope->maxMatches : 0;
    if (scope == nullptr || scope->match.isPlain()) {
        const CaseBlindSearch search(what, CaseMapping::Upper);
        auto holds = [&search](QStringView text) { return search.foundIn(text); };
        return withoutTextWalkWith(workbook, pace, limit, holds, mostHeld);
    }
    const TextMatch holds(what, scope->match);
    return withoutTextWalkWith(workbook, pace, limit, holds, mostHeld);
}

}  // namespace

CollectedTexts withoutTextWalk(const host::Workbook& workbook, const QString& what, CommandRun& run,
                               const SearchScope* scope, std::size_t mostHeld) {
    return withoutTextWalkPaced(
        workbook, what, [&run] { return run.pace(); }, scope, mostHeld);
}

CollectedTexts withoutTextWalk(const host::Workbook& workbook, const QString& what,
                               const std::atomic<bool>& stop, const SearchScope* scope,
                               std::size_t mostHeld) {
    return withoutTextWalkPaced(
        workbook, what, [&stop] { return !stop.load(std::memory_order_relaxed); }, scope, mostHeld);
}

}  // namespace cellgrain
