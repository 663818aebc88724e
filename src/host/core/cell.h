#pragma once

#include <cstdint>

namespace cellgrain::host {

// One stored cell as the readers keep it: 16 bytes, so that a million cells cost 16 MB and a
// sheet as tall and wide as real exports come (a million rows by twenty columns) fits in a third
// of a gigabyte. Its place, cell format and kind share one word; each field is wide enough for
// the largest value a reader lets through (rows below kMaxRows, columns below kMaxCols, a cell
// format among at most kMaxCellFormats), which every reader checks before it stores a cell.
// Strings live in the workbook's string pool and are referred to by index.
struct CellRecord {
    enum Type : std::uint8_t { Number, String, Boolean, Error };

    std::uint64_t row : 21;    // 0-based
    std::uint64_t col : 15;    // 0-based
    std::uint64_t style : 24;  // index into the workbook's cell formats (0 = General)
    Type type : 4;
    union {
        double number;
        std::uint32_t string;  // index into the string pool
        bool boolean;
        std::uint8_t error;  // an ErrorCode
    };

    CellRecord() : row(0), col(0), style(0), type(Number), number(0) {}

    // A stored number. Excel holds no infinities or NaNs: such a value is shown as its formulas
    // give it, #NUM!.
    void setNumber(double value);
};

// The classic host's error values, in the order of their BIFF codes.
enum class ErrorCode : std::uint8_t { Null, Div0, Value, Ref, Name, Num, NA, GettingData };

const char* errorText(ErrorCode code);
// Maps "#N/A" and friends to a code; false when the text is not an error value.
bool errorFromText(const char* text, ErrorCode& code);
// Maps a BIFF/XLSB error byte (0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x2B).
bool errorFromBiff(std::uint8_t byte, ErrorCode& code);

// Excel's limits: 1,048,576 rows and 16,384 columns.
constexpr std::uint32_t kMaxRows = 1048576;
constexpr std::uint32_t kMaxCols = 16384;

static_assert(sizeof(CellRecord) == 16);
static_assert(kMaxRows <= (1u << 21) && kMaxCols <= (1u << 15),
              "a cell's place must fit the record's fields");

}  // namespace cellgrain::host
