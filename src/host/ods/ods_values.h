#pragma once

// The values of OpenDocument cells as their attributes give them: office:value-type with
// office:value, office:date-value, office:time-value or office:boolean-value, and the repeat
// counts and LibreOffice error codes the reader meets beside them.

#include <cstdint>
#include <string_view>

#include "host/core/cell.h"

namespace cellgrain::host {

// The first style indices into formatCodes: what a cell whose number style can't be used is
// given, saying only what kind of value it holds. Codes of number styles follow.
enum OdsKindStyle : std::uint32_t {
    kOdsGeneral,
    kOdsDate,
    kOdsDateTime,
    kOdsDuration,
    kOdsPercent,
};
inline constexpr const char* kOdsKindFormatCodes[] = {"General", "yyyy-mm-dd",
                                                      "yyyy-mm-dd hh:mm:ss", "[h]:mm:ss", "0%"};

inline bool isOdsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `s` without the XML white space at either end.
std::string_view trimmedOdsSpace(std::string_view s);

// Positions and repeat counts saturate here, far past the grid, so that sums never overflow.
constexpr std::uint64_t kMaxOdsRepeat = std::uint64_t(1) << 40;

// An attribute count such as table:number-columns-repeated; 1 when missing or invalid.
std::uint64_t parseOdsRepeat(std::string_view text);

// A number as office:value writes it ("-33729.66", "1E-3", " +7 "); false for anything else,
// infinities and NaN among them.
bool parseOdsNumber(std::string_view s, double& out);

// office:date-value ("2021-01-01" or "2021-01-01T10:10:10.5", a zone suffix ignored) as a serial
// number of the 1900 date system, counting Excel's fictitious 1900-02-29 as day 60, or of the
// 1904 system. A day the calendar doesn't have (2021-02-31) is no date.
bool parseOdsDate(std::string_view s, bool date1904, double& serial, bool& hasTime);

// office:time-value, an ISO 8601 duration ("PT10H10M10.5S", "P1DT2H", "-PT1H"), in days.
bool parseOdsDuration(std::string_view s, double& days);

// The error value LibreOffice's own error codes ("Err:502") stand for in the classic host.
bool errorFromLibreOfficeCode(std::string_view text, ErrorCode& code);

// The value attributes of one cell; a missing one has no data.
struct OdsValueAttributes {
    std::string_view valueType, value, dateValue, timeValue, booleanValue;
};

// What the value type says the cell holds, as far as the reading of its text goes.
enum class OdsValueKind : std::uint8_t { Other, Float };

// A cell's value as its attributes give it: a number (with the kind style of a date, a duration
// or a percentage) or a boolean. `ok` is false for a value type this reader doesn't know (a
// string among them) and for a value that doesn't parse.
struct OdsValue {
    CellRecord record;
    bool ok = false;
    OdsValueKind kind = OdsValueKind::Other;
};
OdsValue odsValue(const OdsValueAttributes& attributes, bool date1904);

}  // namespace cellgrain::host
