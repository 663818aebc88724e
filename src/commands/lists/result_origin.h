#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace cellgrain {

// Where a result came from: the workbook, the sheet and the cell (for a text that spans cells,
// the cell where it begins). Kept beside each results row, out of sight of the row's text.
struct ResultOrigin {
    static constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;

    QString file;
    QString sheet;
    std::uint32_t row = kNoCell;  // 0-based
    std::uint32_t column = kNoCell;

    bool isKnown() const { return !file.isEmpty(); }
    // The cell's address, "C2", or the empty text when there is no cell.
    QString cell() const;
    // "Sheet1!C2 in /path/to/book.xlsx", as the results list shows it on hover.
    QString describe() const;
};

// The workbooks and sheets that a list's rows came from, each pair kept once for the run of rows
// that share it: rows arrive grouped by file and sheet, so the table stays short. A row keeps
// the pair's number (its source) and its own cell.
class OriginTable {
public:
    static constexpr std::uint32_t kNoSource = ResultOrigin::kNoCell;

    // The source of `origin`'s workbook and sheet, added when it differs from the last one;
    // kNoSource for an unknown origin.
    std::uint32_t sourceOf(const ResultOrigin& origin);
    // The workbook and sheet of `source`: empty texts for kNoSource.
    const QString& file(std::uint32_t source) const;
    const QString& sheet(std::uint32_t source) const;
    void clear() { sources_.clear(); }

private:
    std::vector<std::pair<QString, QString>> sources_;  // file, sheet
};

}  // namespace cellgrain
