/*
 * Turns the attribute texts of OpenDocument cells into cell records. Numbers, dates and times
 * become serial numbers, durations become fractions of a day, booleans and repeat counts are read,
 * and LibreOffice error texts become error codes. odsValue picks the parser from the value type.
 * Each parser trims ods space first and returns false on text it rejects, leaving the outputs
 * unset or partly written.
 */
#include "host/ods/ods_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/core/decimal_text.h"
#include "host/numfmt/serial_date.h"

namespace cellgrain::host {

namespace {

// Reads `digits` decimal digits at `pos`.
bool readDigits(std::string_view s, std::size_t& pos, int digits, int& out) {
    // Fails without moving `pos` when too few characters remain or a non-digit appears, so a short
    // or bad field never advances the parse.
    if (pos + digits > s.size()) return false;
    out = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    pos += digits;
    return true;
}

// The days of `month` (1 to 12) of `year` in the Gregorian calendar.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1900 is not leap, since it is divisible by 100 but not by 400; 2000 is leap.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Whether `name` is the literal `lit`, compared without a call.
template <std::size_t N>
bool is(std::string_view name, const char (&lit)[N]) {
    // N counts the literal's terminating NUL, so "float" gives N = 6 and five characters are
    // compared.
    return name.size() == N - 1 && std::equal(name.begin(), name.end(), lit);
}

}  // namespace

std::string_view trimmedOdsSpace(std::string_view s) {
    while (!s.empty() && isOdsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isOdsSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::uint64_t parseOdsRepeat(std::string_view text) {
    // A null view stands for an absent attribute, which means a single, unrepeated element.
    if (text.data() == nullptr) return 1;
    const std::string_view s = trimmedOdsSpace(text);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Counts too large for 64 bits are capped rather than treated as 1. from_chars stops at the
    // first non-digit, so "12x" reads as 12, while "0" or "x" give 1.
    if (ec == std::errc::result_out_of_range) return kMaxOdsRepeat;
    if (ec != std::errc() || n == 0) return 1;
    return std::min(n, kMaxOdsRepeat);
}

bool parseOdsNumber(std::string_view s, double& out) {
    s = trimmedOdsSpace(s);
    if (s.empty()) return false;
    // from_chars rejects a leading '+', so one is dropped here; a second '+' still fails.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (parseShortDecimal(s, out)) return true;
    // The whole text must be consumed, so "1.5x" fails here.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Infinities and NaN have no place in a cell.
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

bool parseOdsDate(std::string_view s, bool date1904, double& serial, bool& hasTime) {
    s = trimmedOdsSpace(s);
    std::size_t pos = 0;
    int year, month, day;
    // Four-digit year, two-digit month and day, with the day checked against its month, so
    // "2023-02-29" fails while "2024-02-29" passes.
    if (!readDigits(s, pos, 4, year) || pos >= s.size() || s[pos++] != '-' ||
        !readDigits(s, pos, 2, month) || pos >= s.size() || s[pos++] != '-' ||
        !readDigits(s, pos, 2, day) || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month)) {
        return false;
    }
    double fraction = 0;
    if (pos < s.size() && s[pos] == 'T') {
        ++pos;
        int hour, minute, second;
        if (!readDigits(s, pos, 2, hour) || pos >= s.size() || s[pos++] != ':' ||
            !readDigits(s, pos, 2, minute) || pos >= s.size() || s[pos++] != ':' ||
            !readDigits(s, pos, 2, second) || hour > 24 || minute > 59 || second > 60) {
            return false;
        }
        double seconds = second;
        if (pos < s.size() && s[pos] == '.') {
            std::size_t end = pos + 1;
            while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
            double part = 0;
            // The dot and its digits parse as a fraction, ".25" adding 0.25 s; a lone dot fails to
            // parse but is not rejected, adds nothing, and is skipped.
            if (!parseOdsNumber(s.substr(pos, end - pos), part) && end > pos + 1) return false;
            seconds += part;
            pos = end;
        }
        // For example, T12:00:00 gives 43200 / 86400 = 0.5.
        fraction = (hour * 3600.0 + minute * 60.0 + seconds) / 86400.0;
    }
    // Whatever remains may only be a zone: "Z" or "+hh:mm".
    if (pos < s.size() && s[pos] != 'Z' && s[pos] != '+' && s[pos] != '-') return false;
    serial = static_cast<double>(numfmt::dateToSerial(year, month, day, date1904)) + fraction;
    // Midnight, as in T00:00:00, counts as no time, so such a value takes the date-only style.
    hasTime = fraction != 0;
    return true;
}

bool parseOdsDuration(std::string_view s, double& days) {
    s = trimmedOdsSpace(s);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    // A duration is an optional '-' then "P", so "-P1D" gives -1 day.
    if (s.empty() || s.front() != 'P') return false;
    s.remove_prefix(1);
    double seconds = 0;
    bool inTime = false;
    bool any = false;
    while (!s.empty()) {
        if (s.front() == 'T') {
            inTime = true;
            s.remove_prefix(1);
            continue;
        }
        std::size_t n = 0;
        while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
        // A number with no unit after it, as in "PT5", is rejected.
        if (n == 0 || n == s.size()) return false;
        double value = 0;
        if (!parseOdsNumber(s.substr(0, n), value)) return false;
        const char unit = s[n];
        if (!inTime && unit == 'D') {
            // Example: "PT1H30M" sums 3600 + 1800 = 5400 s, which becomes 0.0625 days.
            seconds += value * 86400;
        } else if (inTime && unit == 'H') {
            seconds += value * 3600;
        } else if (inTime && unit == 'M') {
            seconds += value * 60;
        } else if (inTime && unit == 'S') {
            seconds += value;
        } else {
            return false;  // years and months have no fixed length
        }
        any = true;
        s.remove_prefix(n + 1);
    }
    // "P" or "PT" with no component is not a duration.
    if (!any) return false;
    days = (negative ? -seconds : seconds) / 86400;
    return true;
}

// The error value is the one LibreOffice writes when it saves the workbook as xlsx. A code it
// gives no error value of its own shows as #N/A, as LibreOffice saves it.
bool errorFromLibreOfficeCode(std::string_view text, ErrorCode& code) {
    // Only "Err:" followed by exactly three digits is taken, e.g. "Err:532" gives Div0, and
    // "Err:999" gives NA through the default.
    if (text.size() != 7 || text.substr(0, 4) != "Err:") return false;
    int number = 0;
    std::size_t pos = 4;
    if (!readDigits(text, pos, 3, number)) return false;
    switch (number) {
        case 502:  // invalid argument
        case 504:  // error in a parameter list
        case 508:  // missing bracket
        case 509:  // missing operator
        case 510:  // missing variable
        case 511:  // missing parameter
        case 519:  // no result
        case 522:  // circular reference
            code = ErrorCode::Value;
            break;
        case 503:  // invalid floating point operation
            code = ErrorCode::Num;
            break;
        case 521:  // no code (an empty intersection)
            code = ErrorCode::Null;
            break;
        case 524:  // invalid reference
            code = ErrorCode::Ref;
            break;
        case 525:  // invalid name
        case 530:  // add-in missing
        case 531:  // macro missing
            code = ErrorCode::Name;
            break;
        case 532:  // division by zero
            code = ErrorCode::Div0;
            break;
        default:
            code = ErrorCode::NA;
            break;
    }
    return true;
}

OdsValue odsValue(const OdsValueAttributes& a, bool date1904) {
    OdsValue out;
    CellRecord& r = out.record;
    // The record starts as a number; only the boolean branch changes its type.
    r.type = CellRecord::Number;
    // A value type that no branch names leaves ok as OdsValue sets it, with no style chosen.
    if (is(a.valueType, "float") || is(a.valueType, "currency")) {
        out.kind = OdsValueKind::Float;
        out.ok = parseOdsNumber(a.value, r.number);
    } else if (is(a.valueType, "percentage")) {
        out.ok = parseOdsNumber(a.value, r.number);
        r.style = kOdsPercent;
    } else if (is(a.valueType, "date")) {
        bool hasTime = false;
        out.ok = parseOdsDate(a.dateValue, date1904, r.number, hasTime);
        r.style = hasTime ? kOdsDateTime : kOdsDate;
    } else if (is(a.valueType, "time")) {
        out.ok = parseOdsDuration(a.timeValue, r.number);
        r.style = kOdsDuration;
    } else if (is(a.valueType, "boolean")) {
        const std::string_view v = trimmedOdsSpace(a.booleanValue);
        // Only these four spellings are valid; any other text still yields false, but with ok
        // cleared.
        out.ok = v == "true" || v == "false" || v == "1" || v == "0";
        r.type = CellRecord::Boolean;
        r.boolean = v == "true" || v == "1";
    }
    return out;
}

}  // namespace cellgrain::host
