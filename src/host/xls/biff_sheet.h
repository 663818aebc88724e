#pragma once

// What the Excel readers of every BIFF version share in reading a sheet: the walk over a record
// stream, the walk over one substream's records to its EOF, and the placing of its cells.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/core/bytes.h"
#include "host/core/workbook_data.h"
#include "host/xls/biff.h"

namespace cellgrain::host::xls {

struct BiffRecord {
    std::uint16_t type = 0;
    std::size_t offset = 0;  // of the record's header in the stream
    std::span<const std::uint8_t> data;
};

// Refuses the record at `offset` of the `stream` named so ("file", "workbook stream"), which
// runs past its end.
[[noreturn]] void recordPastEnd(std::size_t offset, const char* stream);

// Walks the records of a stream: a 2-byte type, a 2-byte length, the data. A few stray bytes
// after the last record (short of a header) end the stream; a record that runs past the end is
// damage.
class BiffRecords {
public:
    // `name` names the stream in a refusal.
    BiffRecords(std::span<const std::uint8_t> stream, std::size_t pos, const char* name)
        : stream_(stream), pos_(pos), name_(name) {}

    bool next(BiffRecord& record) {
        strideStopPoint(pos_, stopDue_);
        if (pos_ > stream_.size() || stream_.size() - pos_ < 4) return false;
        const std::size_t length = le16(stream_, pos_ + 2);
        if (stream_.size() - pos_ - 4 < length) recordPastEnd(pos_, name_);
        record = {le16(stream_, pos_), pos_, stream_.subspan(pos_ + 4, length)};
        pos_ += 4 + length;
        return true;
    }
    std::size_t position() const { return pos_; }

private:
    std::span<const std::uint8_t> stream_;
    std::size_t pos_;
    const char* name_;
    std::size_t stopDue_ = 0;
};

// Walks the records of one substream, from after its BOF, through `each(record)`, passing over
// those of the substreams embedded in it (a chart in a worksheet), whose BOF records `isBof`
// tells. True when the substream's EOF ended it, false when the stream ended first: a stream
// that stops at a record boundary before the sheet's EOF has lost the records after the cut.
template <class IsBof, class Each>
bool eachSubstreamRecord(BiffRecords& records, const IsBof& isBof, const Each& each) {
    int depth = 1;
    BiffRecord r;
    while (records.next(r)) {
        if (isBof(r.type)) {
            ++depth;
        } else if (r.type == kRecordEof) {
            if (--depth == 0) return true;
        } else if (depth == 1) {
            each(r);
        }
    }
    return false;
}

// Places the cells of one sheet as its records give them: each within Excel's grid (a cell
// beyond it is damage), counted against the workbook's cap on cells (`cellCount` over all its
// sheets) and in its figures. A FORMULA whose result is text is waited on: the text follows in a
// STRING record.
class BiffSheetBuilder {
public:
    BiffSheetBuilder(WorkbookData& data, SheetData& sheet, std::size_t& cellCount)
        : data_(data), sheet_(sheet), cellCount_(cellCount) {}

    void number(std::uint32_t row, std::uint32_t col, std::uint32_t style, double value);
    void text(std::uint32_t row, std::uint32_t col, std::uint32_t style, std::uint32_t string);
    // A text cell whose text the record holds: pooled only when the sheet keeps the cell.
    void text(std::uint32_t row, std::uint32_t col, std::uint32_t style, QStringView string);
    // A BOOLERR's value, or a FORMULA's boolean or error result: nothing for an error code that
    // no error value has.
    void boolOrError(std::uint32_t row, std::uint32_t col, std::uint32_t style, bool isError,
                     std::uint8_t value);

    // The formula at `row`, `col` has a text result, which a STRING record gives.
    void awaitFormulaText(std::uint32_t row, std::uint32_t col, std::uint32_t style) {
        pending_ = {true, row, col, style};
    }
    // A record that ends the wait for a formula's text.
    void endFormulaTextWait() { pending_.waiting = false; }
    bool awaitsFormulaText() const { return pending_.waiting; }
    // The text of the formula waited on, which an empty text leaves empty.
    void formulaText(QString text);

private:
    void add(std::uint32_t row, std::uint32_t col, std::uint32_t style, CellRecord cell);

    struct Pending {
        bool waiting = false;
        std::uint32_t row = 0, col = 0, style = 0;
    };
    WorkbookData& data_;
    SheetData& sheet_;
    std::size_t& cellCount_;
    Pending pending_;
};

}  // namespace cellgrain::host::xls
