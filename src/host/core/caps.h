#pragma once

// Caps on what a reader accepts before allocating, whatever a file claims, and the one rule by
// which every reader holds to them.

#include <QString>
#include <cstdint>

#include "host/core/host_error.h"

namespace cellgrain::host {

// Held low enough that a workbook at its caps stays well under a gigabyte of memory (a cell takes
// 24 bytes, a string some 60), and high enough for a sheet of millions of distinct cells.
constexpr std::size_t kMaxCellsPerWorkbook = 16'000'000;
constexpr std::size_t kMaxStrings = 8'000'000;
constexpr std::size_t kMaxSheets = 10'000;
// Cell formats a style sheet may list; workbooks use a few hundred at most.
constexpr std::size_t kMaxCellFormats = 1'000'000;

inline QString cellFormatsCapDetail() {
    return QString("the style sheet lists more than %1 cell formats").arg(kMaxCellFormats);
}

// A count may reach its cap; whatever would take it past is refused as too large. `count` is the
// total with the addition about to be made; `detail` words the refusal and is called only then, so
// that a check made for every cell costs one comparison.
template <typename Detail>
inline void checkCap(std::uint64_t count, std::uint64_t cap, const Detail& detail) {
    if (count > cap) [[unlikely]] {
        throw HostError(HostError::Kind::TooLarge, detail());
    }
}

// What one workbook holds a cap on, whatever its format. Each is refused in the same words by
// every reader: "the workbook has more than 10000 sheets".
enum class WorkbookCap { Sheets, Strings, Cells };

constexpr std::uint64_t capOf(WorkbookCap what) {
    return what == WorkbookCap::Sheets    ? kMaxSheets
           : what == WorkbookCap::Strings ? kMaxStrings
                                          : kMaxCellsPerWorkbook;
}

// The words of the refusal when a workbook holds more than its cap of `what`.
QString workbookCapDetail(WorkbookCap what);

inline void checkCap(WorkbookCap what, std::uint64_t count) {
    checkCap(count, capOf(what), [what] { return workbookCapDetail(what); });
}

}  // namespace cellgrain::host
