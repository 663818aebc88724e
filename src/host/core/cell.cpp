#include "host/core/cell.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/core/read_stop.h"
#include "host/core/workbook_data.h"

namespace cellgrain::host {

void CellRecord::setNumber(double value) {
    if (std::isfinite(value)) {
        type = Number;
        number = value;
    } else {
        type = Error;
        error = static_cast<std::uint8_t>(ErrorCode::Num);
    }
}

namespace {
constexpr const char* kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                       "#NAME?", "#NUM!",   "#N/A",    "#GETTING_DATA"};
constexpr std::uint8_t kBiffCodes[] = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x2B};
}  // namespace

const char* errorText(ErrorCode code) { return kErrorTexts[static_cast<int>(code)]; }

bool errorFromText(const char* text, ErrorCode& code) {
    for (int i = 0; i < 8; ++i) {
        if (std::strcmp(text, kErrorTexts[i]) == 0) {
            code = static_cast<ErrorCode>(i);
            return true;
        }
    }
    return false;
}

bool errorFromBiff(std::uint8_t byte, ErrorCode& code) {
    for (int i = 0; i < 8; ++i) {
        if (kBiffCodes[i] == byte) {
            code = static_cast<ErrorCode>(i);
            return true;
        }
    }
    return false;
}

namespace {

// Sorts as std::stable_sort does, in steps with a stop point between them: runs sorted one by
// one, then merged pairwise. A sheet of a million cells written column by column takes tens of
// milliseconds to sort, which a read asked to stop should not wait for.
template <class Before>
void stableSortCells(std::vector<CellRecord>& cells, const Before& before) {
    constexpr std::size_t kRun = 1u << 15;
    const auto begin = cells.begin();
    const std::size_t n = cells.size();
    for (std::size_t at = 0; at < n; at += kRun) {
        readStopPoint();
        std::stable_sort(begin + at, begin + std::min(n, at + kRun), before);
    }
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t low = 0; low + width < n; low += 2 * width) {
            readStopPoint();
            std::inplace_merge(begin + low, begin + low + width,
                               begin + std::min(n, low + 2 * width), before);
        }
    }
}

}  // namespace

void normalizeCells(std::vector<CellRecord>& cells) {
    auto before = [](const CellRecord& a, const CellRecord& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    // Cells as most writers store them, each after the one before: nothing to do.
    const auto notAfter = [&before](const CellRecord& a, const CellRecord& b) {
        return !before(a, b);
    };
    if (std::adjacent_find(cells.begin(), cells.end(), notAfter) == cells.end()) return;
    if (!std::is_sorted(cells.begin(), cells.end(), before)) stableSortCells(cells, before);
    // Keep the last record written for a position, as the file's later record wins.
    std::size_t out = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col) {
            cells[out - 1] = cells[i];
        } else {
            cells[out++] = cells[i];
        }
    }
    cells.resize(out);
}

}  // namespace cellgrain::host
