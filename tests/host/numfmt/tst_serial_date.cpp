// Edge cases of date-serial conversion both ways: the 1900 leap-year bug, both epochs, rounding
// carries.
#include <QTest>

#include "host/numfmt/serial_date.h"

using cellgrain::host::numfmt::DateTimeParts;
using cellgrain::host::numfmt::dateToSerial;
using cellgrain::host::numfmt::serialToDateTime;

namespace {

// Formats the optional parts as fixed-width text so one string comparison checks every field. An
// empty result reads "none", the weekday follows "w", and " D" and " T" are appended only when
// hasDate and hasTime are set.
QString show(const std::optional<DateTimeParts>& p) {
    if (!p) return QStringLiteral("none");
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d w%d%s%s", p->year, p->month,
                             p->day, p->hour, p->minute, p->second, p->millisecond, p->weekday,
                             p->hasDate ? " D" : "", p->hasTime ? " T" : "");
}

}  // namespace

class TestSerialDate : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a serial, the date system, and the text show() must produce for
    // serialToDateTime(serial, date1904).
    void conversions_data() {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, double serial, bool d1904, const char* expected) {
            QTest::newRow(name) << serial << d1904 << QString::fromLatin1(expected);
        };
        // The 1900 system around its epoch and the fictitious leap day.
        row("zero is 1900-01-00, a Saturday", 0, false, "1900-01-00 00:00:00.000 w6");
        // Serial 0, in the row above, is day 00 with neither flag set. From serial 1 on, a whole
        // serial sets the date flag.
        row("serial 1 is a Sunday to Excel", 1, false, "1900-01-01 00:00:00.000 w0 D");
        row("59", 59, false, "1900-02-28 00:00:00.000 w2 D");
        // The weekday keeps counting through the fictitious day: 59 is w2, 60 is w3 and 61 is w4.
        row("60 is the Lotus leap day", 60, false, "1900-02-29 00:00:00.000 w3 D");
        row("61", 61, false, "1900-03-01 00:00:00.000 w4 D");
        row("2024-01-01 Monday", 45292, false, "2024-01-01 00:00:00.000 w1 D");
        // A fraction alone sets only the time flag, and the date stays day 00.
        row("noon on day 0", 0.5, false, "1900-01-00 12:00:00.000 w6 T");
        // 1904 system: no leap-day bug, serial 0 is a real date.
        row("1904 epoch", 0, true, "1904-01-01 00:00:00.000 w5 D");
        row("1904 day 59", 59, true, "1904-02-29 00:00:00.000 w1 D");
        // 45292 - 1462 = 43830 lands on the same 2024-01-01 as the 1900 row above.
        row("1904 same day as 1900 serial 45292", 45292 - 1462, true,
            "2024-01-01 00:00:00.000 w1 D");
        // Rounding to whole seconds carries across midnight, month and year ends; millisecond keeps
        // the part before that rounding.
        row("last ms of day 0 carries", 0.99999999, false, "1900-01-01 00:00:00.999 w0 D T");
        row("carry into the leap day", 59.99999999, false, "1900-02-29 00:00:00.999 w3 D T");
        row("carry over month end", 31.99999999, false, "1900-02-01 00:00:00.999 w3 D T");
        row("carry over year end", 366.99999999, false, "1901-01-01 00:00:00.999 w2 D T");
        row("1904 carry", 0.99999999, true, "1904-01-02 00:00:00.999 w6 D T");
        // 0.5 s rounds the second up to 1, while the millisecond still reads 500.
        row("half second rounds up, keeps ms", 0.5 / 86400, false, "1900-01-00 00:00:01.500 w6 T");
        row("0.499 s rounds down", 0.499 / 86400, false, "1900-01-00 00:00:00.499 w6 T");
        row("23:59:59.4 stays", (86399.4) / 86400, false, "1900-01-00 23:59:59.400 w6 T");
        // The largest date, and what lies beyond it.
        row("largest date", 2958465.99999, false, "9999-12-31 23:59:59.136 w5 D T");
        // The fraction 0.999999 gives 86399.9136 s, which rounds up to 86400 and passes the last
        // date, so no parts come back.
        row("rounds past the largest date", 2958465.999999, false, "none");
        row("day after the largest", 2958466, false, "none");
        // 2958465 - 1462 + 0.5 is noon of the largest date in the 1904 system.
        row("1904 largest", 2957003.5, true, "9999-12-31 12:00:00.000 w5 D T");
        row("1904 beyond", 2957004, true, "none");
        // Any negative serial, however small, and NaN or infinity give no parts.
        row("negative", -1, false, "none");
        row("tiny negative", -1e-9, false, "none");
        row("nan", std::numeric_limits<double>::quiet_NaN(), false, "none");
        row("infinity", std::numeric_limits<double>::infinity(), false, "none");
    }
    void conversions() {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QString, expected);
        QCOMPARE(show(serialToDateTime(serial, date1904)), expected);
    }

    // Sub-second formats round to their own precision, and seconds are then not rounded again.
    void subsecondPrecision_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        // The third argument sets the sub-second digits, and the millisecond rounds to them:
        // 1.2345 at 3 digits gives 235.
        QTest::newRow("3 digits keep ms") << 1.2345 << 3 << "1900-01-00 00:00:01.235 w6 T";
        QTest::newRow("2 digits") << 1.2344 << 2 << "1900-01-00 00:00:01.230 w6 T";
        // 0.96 s at one digit rounds to 1.0, which carries into the seconds.
        QTest::newRow("1 digit carries second") << 0.96 << 1 << "1900-01-00 00:00:01.000 w6 T";
        QTest::newRow("0.7 s not rounded up with .0") << 0.7 << 1 << "1900-01-00 00:00:00.700 w6 T";
        // 86399.9996 s rounds to 86400.000 at 3 digits, so the day carries too.
        QTest::newRow("carry to next day") << 86399.9996 << 3 << "1900-01-01 00:00:00.000 w0 D T";
    }
    void subsecondPrecision() {
        QFETCH(double, seconds);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        // The seconds become a serial on day 0 of the 1900 system before conversion.
        QCOMPARE(show(serialToDateTime(seconds / 86400, false, digits)), expected);
    }

    void calendarDaysToSerials_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<qint64>("serial");
        auto row = [](const char* name, int y, int m, int d, bool d1904, qint64 serial) {
            QTest::newRow(name) << y << m << d << d1904 << serial;
        };
        // A day before the epoch gives a negative serial rather than failing.
        row("before the epoch", 1899, 12, 30, false, -1);
        row("1899-12-31 is serial 0", 1899, 12, 31, false, 0);
        row("1900-01-01", 1900, 1, 1, false, 1);
        row("1900-02-28", 1900, 2, 28, false, 59);
        // Serial 60 is never produced here: February 28 gives 59 and March 1 gives 61.
        row("1900-03-01 follows the leap day", 1900, 3, 1, false, 61);
        row("2024-01-01", 2024, 1, 1, false, 45292);
        row("largest date", 9999, 12, 31, false, 2958465);
        // A day past the month's end overflows into the next month: 2021-02-31 counts as
        // 2021-03-03, which is 44258.
        row("a day past the month's end", 2021, 2, 31, false, 44258);
        row("1904 epoch", 1904, 1, 1, true, 0);
        row("1904 day before the epoch", 1903, 12, 31, true, -1);
        row("1904 system 2024-01-01", 2024, 1, 1, true, 43830);
    }
    void calendarDaysToSerials() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(bool, date1904);
        QFETCH(qint64, serial);
        QCOMPARE(qint64(dateToSerial(year, month, day, date1904)), serial);
    }

    // Over two centuries of days, a serial shown as a date converts back to itself in both date
    // systems (in the 1900 system every serial but the fictitious 60).
    void serialsRoundTripThroughTheCalendar() {
        // Each system starts at its first dated serial: 1 in the 1900 system, where 0 has no date,
        // and 0 in the 1904 system.
        for (const bool date1904 : {false, true}) {
            for (qint64 serial = date1904 ? 0 : 1; serial < 80'000; ++serial) {
                // Serial 60 shows as 1900-02-29, which can't convert back to 60.
                if (!date1904 && serial == 60) continue;
                const auto p = serialToDateTime(static_cast<double>(serial), date1904);
                // A missing result maps to -1, which no serial in the loop equals, so it always
                // fails the check.
                const qint64 back = p ? dateToSerial(p->year, p->month, p->day, date1904) : -1;
                if (back != serial) {
                    QFAIL(qPrintable(QString("%1 shows as %2 and converts back to %3")
                                         .arg(serial)
                                         .arg(show(p))
                                         .arg(back)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSerialDate)
#include "tst_serial_date.moc"
