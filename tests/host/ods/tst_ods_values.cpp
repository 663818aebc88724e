// The values of ods cells as their attributes give them: numbers (through the one decimal
// shortcut the readers share), dates, durations and repeat counts, at their edges.
#include <QTest>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "host/core/decimal_text.h"
#include "host/ods/ods_values.h"

using namespace cellgrain::host;

// A data-driven Qt test: each slot ending in _data builds a table of rows, and the slot of the
// same name runs once per row, pulling its columns in with QFETCH.
class TestOdsValues : public QObject {
    Q_OBJECT

private slots:
    void numbers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QByteArray("40123") << true << 40123.0;
        QTest::newRow("negative decimal") << QByteArray("-33729.66") << true << -33729.66;
        QTest::newRow("plus sign") << QByteArray("+7") << true << 7.0;
        QTest::newRow("white space around") << QByteArray(" \t12.5\n") << true << 12.5;
        QTest::newRow("point first") << QByteArray(".5") << true << 0.5;
        QTest::newRow("point last") << QByteArray("5.") << true << 5.0;
        // 16 and 17 digits, as LibreOffice writes most values that are not round.
        QTest::newRow("16 digits") << QByteArray("478.8833666666667") << true << 478.8833666666667;
        QTest::newRow("17 digits")
            << QByteArray("0.81799999999999995") << true << 0.81799999999999995;
        QTest::newRow("2^53") << QByteArray("9007199254740992") << true << 9007199254740992.0;
        // 9007199254740993 lies exactly halfway between the neighbouring doubles 2^53 and 2^53 +
        // 2, so round-half-to-even picks 2^53, whose last mantissa bit is 0.
        QTest::newRow("2^53 + 1 rounds to even")
            << QByteArray("9007199254740993") << true << 9007199254740992.0;
        // 10^22 is the largest power of ten a double holds exactly; this row and the next sit on
        // either side of it.
        QTest::newRow("22 decimals") << QByteArray("0.0000000000000000000001") << true << 1e-22;
        QTest::newRow("23 decimals") << QByteArray("0.00000000000000000000001") << true << 1e-23;
        // Thirty digits is past the shortcut's 19, so this row goes to the general reader; the
        // expected value is the double nearest the text.
        QTest::newRow("30 digits")
            << QByteArray("123456789012345678901234567890") << true << 1.2345678901234568e29;
        QTest::newRow("exponent") << QByteArray("1E-3") << true << 0.001;
        QTest::newRow("signed exponent") << QByteArray("-2.5e+2") << true << -250.0;
        QTest::newRow("empty") << QByteArray("") << false << 0.0;
        QTest::newRow("spaces only") << QByteArray("  ") << false << 0.0;
        QTest::newRow("sign only") << QByteArray("-") << false << 0.0;
        QTest::newRow("point only") << QByteArray(".") << false << 0.0;
        QTest::newRow("two points") << QByteArray("1.2.3") << false << 0.0;
        QTest::newRow("two signs") << QByteArray("--1") << false << 0.0;
        QTest::newRow("letters after") << QByteArray("12abc") << false << 0.0;
        QTest::newRow("comma") << QByteArray("1,5") << false << 0.0;
        QTest::newRow("exponent without digits") << QByteArray("1e") << false << 0.0;
        QTest::newRow("infinity") << QByteArray("inf") << false << 0.0;
        // 1e400 is beyond the largest finite double, about 1.8e308, so it is refused rather than
        // read as infinity.
        QTest::newRow("overflow") << QByteArray("1e400") << false << 0.0;
        QTest::newRow("not a number") << QByteArray("nan") << false << 0.0;
    }
    // Every shape reads as from_chars reads it, to the bit; junk and infinities not at all.
    void numbers() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double out = 0;
        QCOMPARE(parseOdsNumber(text.toStdString(), out), ok);
        // Comparing bit patterns rejects an answer even one unit in the last place off, and tells
        // -0.0 from 0.0, where QCOMPARE on doubles compares fuzzily.
        if (ok) QCOMPARE(std::bit_cast<std::uint64_t>(out), std::bit_cast<std::uint64_t>(value));
    }

    // The shortcut answers up to its limits (at most 19 digits making a whole number of at most
    // 2^53) and leaves the rest to from_chars; the ods reader's own once stopped at 15 digits.
    void shortcutLimits_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("16 digits") << QByteArray("478.8833666666667") << true;
        QTest::newRow("2^53") << QByteArray("9007199254740992") << true;
        // 9007199254740993 has only 16 digits, but its whole number is over 2^53, so the shortcut
        // declines it.
        QTest::newRow("2^53 + 1") << QByteArray("9007199254740993") << false;
        // One leading zero plus 18 decimals makes 19 digits, the most the shortcut takes.
        QTest::newRow("19 digits") << QByteArray("0.000000000000000001") << true;
        QTest::newRow("20 digits") << QByteArray("12345678901234567890") << false;
        QTest::newRow("19 decimals") << QByteArray(".0000000000000000001") << true;
        QTest::newRow("20 decimals") << QByteArray(".00000000000000000001") << false;
        // The numbers() rows "1E-3", "+7" and " \t12.5\n" are read successfully, so these three
        // shapes reach parseOdsNumber's value by a path other than the shortcut.
        QTest::newRow("exponent") << QByteArray("1e5") << false;
        QTest::newRow("plus sign") << QByteArray("+1") << false;
        QTest::newRow("leading space") << QByteArray(" 1") << false;
    }
    void shortcutLimits() {
        QFETCH(QByteArray, text);
        QFETCH(bool, taken);
        double out = 0;
        // Only whether the shortcut takes the text is checked here; the values it gives are
        // checked in numbers().
        QCOMPARE(parseShortDecimal(text.toStdString(), out), taken);
    }

    void dates_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("serial");
        // Serials count days from 1899-12-30. From there to 1900-01-01 is 2 days, then 121 years
        // of 365 days plus 30 leap days (1904 to 2020) give 2 + 44165 + 30 = 44197.
        QTest::newRow("day") << QByteArray("2021-01-01") << true << 44197.0;
        QTest::newRow("with time") << QByteArray("2021-01-01T12:00:00") << true << 44197.5;
        QTest::newRow("with fraction of a second")
            << QByteArray("2021-01-01T00:00:00.5") << true << 44197.0 + 0.5 / 86400;
        // A trailing Z is accepted, and the serial matches the same time written without a zone.
        QTest::newRow("zone") << QByteArray("2021-01-01T12:00:00Z") << true << 44197.5;
        // 2020-01-01 is 44197 - 366 = 43831; adding 31 for January and 28 for February's days
        // before the 29th gives 43890.
        QTest::newRow("a leap day") << QByteArray("2020-02-29") << true << 43890.0;
        // 2021 is not a leap year, so there is no 29 February to read.
        QTest::newRow("no such day") << QByteArray("2021-02-29") << false << 0.0;
        QTest::newRow("month 13") << QByteArray("2021-13-01") << false << 0.0;
        QTest::newRow("short year") << QByteArray("21-01-01") << false << 0.0;
        QTest::newRow("junk after") << QByteArray("2021-01-01x") << false << 0.0;
    }
    void dates() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(double, serial);
        double out = 0;
        bool hasTime = false;
        // hasTime is filled in by the call, but this test does not check it.
        QCOMPARE(parseOdsDate(text.toStdString(), false, out, hasTime), ok);
        if (ok) QCOMPARE(out, serial);
    }

    void durations_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("days");
        // Twelve hours is 12 / 24 = 0.5 of a day; the next row adds one whole day to that.
        QTest::newRow("hours") << QByteArray("PT12H") << true << 0.5;
        QTest::newRow("days and hours") << QByteArray("P1DT12H") << true << 1.5;
        // A leading minus makes the whole duration negative: 6 / 24 = 0.25 of a day.
        QTest::newRow("negative") << QByteArray("-PT6H") << true << -0.25;
        QTest::newRow("fraction of a second") << QByteArray("PT0.5S") << true << 0.5 / 86400;
        QTest::newRow("months") << QByteArray("P1M") << false << 0.0;
        QTest::newRow("no unit") << QByteArray("PT12") << false << 0.0;
        QTest::newRow("nothing") << QByteArray("P") << false << 0.0;
    }
    void durations() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(double, days);
        double out = 0;
        QCOMPARE(parseOdsDuration(text.toStdString(), out), ok);
        if (ok) QCOMPARE(out, days);
    }

    // A count that overflows saturates far past the grid; a missing, zero or junk one is 1.
    void repeatCounts() {
        // An empty view stands for a missing attribute.
        QCOMPARE(parseOdsRepeat(std::string_view()), 1u);
        QCOMPARE(parseOdsRepeat(" 3 "), 3u);
        QCOMPARE(parseOdsRepeat("0"), 1u);
        QCOMPARE(parseOdsRepeat("x"), 1u);
        QCOMPARE(parseOdsRepeat("99999999999999999999999"), kMaxOdsRepeat);
        // This count fits easily in 64 bits, yet it is still capped at kMaxOdsRepeat, so the cap
        // is a limit of its own and not only integer overflow.
        QCOMPARE(parseOdsRepeat("2000000000000"), kMaxOdsRepeat);
    }
};

// Supplies main() with a QCoreApplication, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestOdsValues)
#include "tst_ods_values.moc"
