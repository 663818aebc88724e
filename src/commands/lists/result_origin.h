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
    // What made it a result, for the commands that tell it: the text of a set, or the part of the
    // cell a regular expression matched; empty otherwise.
    QString match = {};

    bool isKnown() const { return !file.isEmpty(); }
    // The cell's address, "C2", or the empty text when there is no cell.
    QString cell() const;
    // "Sheet1!C2 in /path/to/book.xlsx", as the results list shows it on hover.
    QString describe() const;
};

// The workbooks and sheets that a list's rows came from, with what made them results, each kept
// once for the run of rows that share it: rows arrive grouped by file and sheet, so the table
// stays short. A row keeps the source's number and its own cell.
class OriginTable {
public:
    static constexpr std::uint32_t kNoSource = ResultOrigin::kNoCell;

    // The source of `origin`'s workbook and sheet, added when it differs from the last one;
    // kNoSource for an unknown origin.
    std::uint32_t sourceOf(const ResultOrigin& origin);
    // The workbook and sheet of `source`: empty texts for kNoSource.
    const QString& file(std::uint32_t source) const;
    const QString& sheet(std::uint32_t source) const;
    // What made the rows of `source` results (ResultOrigin::match): empty for kNoSource.
    const QString& match(std::uint32_t source) const;
    // Whether a source added since the table was last cleared tells what made its rows results.
    bool hasMatches() const { return matchedSources_ > 0; }
    void clear() {
        sources_.clear();
        matches_.clear();
        matchedSources_ = 0;
    }

private:
    std::vector<std::pair<QString, QString>> sources_;  // file, sheet
    std::vector<QString> matches_;                      // each source's ResultOrigin::match
    std::size_t matchedSources_ = 0;                    // those whose match is not empty
};

}  // namespace cellgrain
