#pragma once

#include <cstdint>
#include <optional>

namespace cellgrain::host::numfmt {

// Calendar and clock parts of a date serial, as Excel displays them.
struct DateTimeParts {
    int year = 0, month = 0, day = 0;      // 1900-02-29 is representable (serial 60, 1900 system)
    int hour = 0, minute = 0, second = 0;  // after rounding to the displayed second precision
    int millisecond = 0;                   // sub-second part, see serialToDateTime()
    int weekday = 0;                       // 0 = Sunday ... 6 = Saturday, as Excel counts them
    bool hasDate = false;  // integer part nonzero (or any serial in the 1904 system)
    bool hasTime = false;  // fractional part nonzero
};

// Largest serial Excel shows as a date: 9999-12-31 in either date system.
inline constexpr double kMaxSerial1900 = 2958465.0;
inline constexpr double kMaxSerial1904 = 2957003.0;

// Converts a date serial to calendar parts.
//
// 1900 system: serial 1 = 1900-01-01, serial 60 = the fictitious 1900-02-29 kept from Lotus 1-2-3,
// serial 61 = 1900-03-01, serial 0 = "1900-01-00" (Excel shows 1/0/1900).
// 1904 system: serial 0 = 1904-01-01.
//
// The time of day is first rounded to the nearest millisecond. hour/minute/second are then rounded
// to whole seconds (half up), carrying into the next minute, hour and day, so 0.99999999 is the
// next day at 00:00:00. millisecond is the millisecond-rounded remainder before that second
// rounding (0.5 s past midnight gives second = 1, millisecond = 500).
//
// Returns nullopt for serials Excel can't show as dates: negative, not finite, or past
// 9999-12-31 23:59:59 after rounding.
std::optional<DateTimeParts> serialToDateTime(double serial, bool date1904);

// Same, but rounds the time to `subsecondDigits` (0-3) decimal places of a second, as a format with
// ".0", ".00" or ".000" after the seconds displays it. With 1-3 digits, second is the whole second
// below the rounded time and millisecond the rounded fraction (0-999); with 0 it behaves as above.
std::optional<DateTimeParts> serialToDateTime(double serial, bool date1904, int subsecondDigits);

// The serial of midnight on a day of the proleptic Gregorian calendar, the inverse of
// serialToDateTime for whole days. 1900 system: 1900-03-01 is 61 and every earlier day counts one
// lower, as if 1900-02-29 had been (1900-02-28 is 59, 1900-01-01 is 1, 1899-12-31 is 0, earlier
// days are negative); serial 60 is never the result. 1904 system: 1904-01-01 is 0. A day past the
// end of its month runs on into the next month (2021-02-31 is 2021-03-03).
std::int64_t dateToSerial(int year, int month, int day, bool date1904);

}  // namespace cellgrain::host::numfmt
