#include "host/numfmt/serial_date.h"

#include <cmath>
#include <cstdint>

namespace cellgrain::host::numfmt {

namespace {

constexpr long long kMsPerDay = 86'400'000;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, by whole 400-year eras
// (March-based years put the leap day last).
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The date of day `doe` of 400-year era `era`, both counted from a March 1st.
template <class Int>
void civilOfEraDay(Int era, Int doe, DateTimeParts& parts) {
    const Int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const Int mp = (5 * doy + 2) / 153;
    parts.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    parts.year = static_cast<int>(yoe + era * 400 + (parts.month <= 2));
}

// The date of a day counted from 1970-01-01 in the proleptic Gregorian calendar, the inverse of
// daysFromCivil.
void civilFromDays(std::int64_t z, DateTimeParts& parts) {
    z += 719468;
    if (z >= 0 && z <= 0xFFFFFFFF) {
        // In unsigned 32-bit arithmetic, which divides cheaper, for every day from 0000-03-01 on.
        const auto days = static_cast<std::uint32_t>(z);
        civilOfEraDay<std::uint32_t>(days / 146097, days % 146097, parts);
        return;
    }
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    civilOfEraDay<std::int64_t>(era, z - era * 146097, parts);
}

// Fills year/month/day/weekday for a whole day number; false past 9999-12-31.
bool setCalendarDay(long long day, bool date1904, DateTimeParts& parts) {
    if (date1904) {
        if (day > static_cast<long long>(kMaxSerial1904)) return false;
        constexpr std::int64_t kFirstDay = daysFromCivil(1904, 1, 1);
        const std::int64_t z = kFirstDay + day;
        civilFromDays(z, parts);
        parts.weekday = static_cast<int>(((z + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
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
        constexpr std::int64_t kDayZero = daysFromCivil(1899, 12, 31);
        civilFromDays(kDayZero + (day < 60 ? day : day - 1), parts);
    }
    return true;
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
    // Every way out answers this one object, so that it is made in place in the caller's and the
    // parts are filled in there, not copied.
    std::optional<DateTimeParts> answer;
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958467.0) return answer;
    subsecondDigits = subsecondDigits < 0 ? 0 : (subsecondDigits > 3 ? 3 : subsecondDigits);

    long long day = static_cast<long long>(std::floor(serial));
    const double fraction = serial - static_cast<double>(day);

    DateTimeParts& parts = answer.emplace();
    parts.hasTime = fraction != 0;

    // Milliseconds of the day, rounded to the nearest millisecond first.
    long long ms = fraction == 0 ? 0 : std::llround(fraction * static_cast<double>(kMsPerDay));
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
    if (!setCalendarDay(day, date1904, parts)) {
        answer.reset();
        return answer;
    }
    parts.hasDate = date1904 || day != 0;

    const long long seconds = ms / 1000;
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    parts.millisecond = static_cast<int>(remainderMs);
    return answer;
}

}  // namespace cellgrain::host::numfmt
