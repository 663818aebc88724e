#include "host/numfmt/serial_date.h"

#include <QDate>
#include <cmath>

namespace cellgrain::host::numfmt {

namespace {

constexpr long long kMsPerDay = 86'400'000;

// Fills year/month/day/weekday for a whole day number; false past 9999-12-31.
bool setCalendarDay(long long day, bool date1904, DateTimeParts& parts) {
    if (date1904) {
        if (day > static_cast<long long>(kMaxSerial1904)) return false;
        const QDate d = QDate(1904, 1, 1).addDays(day);
        parts.year = d.year();
        parts.month = d.month();
        parts.day = d.day();
        parts.weekday = d.dayOfWeek() % 7;
        return true;
    }
    if (day > static_cast<long long>(kMaxSerial1900)) return false;
    // Excel's weekdays for serials before the fictitious leap day are off by one from the real
    // calendar (it treats 1900-01-01 as a Sunday); from serial 61 on they agree with reality.
    // Serial 0 is then a Saturday and serial 60 a Wednesday.
    parts.weekday = static_cast<int>((day + 6) % 7);
    if (day == 0) {
        parts.year = 1900;
        parts.month = 1;
        parts.day = 0;
    } else if (day == 60) {
        parts.year = 1900;
        parts.month = 2;
        parts.day = 29;
    } else {
        const QDate d = QDate(1899, 12, 31).addDays(day < 60 ? day : day - 1);
        parts.year = d.year();
        parts.month = d.month();
        parts.day = d.day();
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, by whole 400-year eras
// (March-based years put the leap day last).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

std::int64_t dateToSerial(int year, int month, int day, bool date1904) {
    if (date1904) return daysFromCivil(year, month, day) - daysFromCivil(1904, 1, 1);
    // Counted from 1899-12-30, the days from 1900-03-01 on are Excel's serials; before it, Excel
    // counts one fewer because it holds 1900 a leap year.
    const std::int64_t days = daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30);
    return days < 61 ? days - 1 : days;
}

std::optional<DateTimeParts> serialToDateTime(double serial, bool date1904) {
    return serialToDateTime(serial, date1904, 0);
}

std::optional<DateTimeParts> serialToDateTime(double serial, bool date1904, int subsecondDigits) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958467.0) return std::nullopt;
    subsecondDigits = subsecondDigits < 0 ? 0 : (subsecondDigits > 3 ? 3 : subsecondDigits);

    long long day = static_cast<long long>(std::floor(serial));
    const double fraction = serial - static_cast<double>(day);

    DateTimeParts parts;
    parts.hasTime = fraction != 0;

    // Milliseconds of the day, rounded to the nearest millisecond first.
    long long ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    long long remainderMs = 0;
    if (subsecondDigits == 0) {
        remainderMs = ms % 1000;
        ms = (ms + 500) / 1000 * 1000;
    } else {
        static constexpr long long kUnit[] = {1000, 100, 10, 1};
        const long long unit = kUnit[subsecondDigits];
        ms = (ms + unit / 2) / unit * unit;
        remainderMs = ms % 1000;
    }
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
        if (subsecondDigits > 0) remainderMs = 0;
    }
    if (!setCalendarDay(day, date1904, parts)) return std::nullopt;
    parts.hasDate = date1904 || day != 0;

    const long long seconds = ms / 1000;
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    parts.millisecond = static_cast<int>(remainderMs);
    return parts;
}

}  // namespace cellgrain::host::numfmt
