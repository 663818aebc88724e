// The general conversion of numbers and date serials to text, checked against independent
// conversions: the standard library's correctly rounded 15 digits, and Qt's calendar.
#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/numfmt/date_text.h"
#include "host/numfmt/number_text.h"

using namespace cellgrain::host::numfmt;

namespace {

// Random cases per check: enough to reach every path many times over while the suite stays
// quick; the edge values of each check are listed beside it.
constexpr int kRandomCases = 10000;

// C's "%.15G" with an upper-case exponent: what the general conversion of a number must give.
QString fifteenDigitText(double n) {
    if (n == 0) return QString("0");
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, 15);
    return QString::fromLatin1(buffer, r.ptr - buffer).replace('e', 'E');
}

double parsed(const std::string& text) {
    double n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

}  // namespace

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    void generalConversionOfNumbersAndDates() {
        QCOMPARE(numberToText(12), QString("12"));
        QCOMPARE(numberToText(0.1 + 0.2), QString("0.3"));
        QCOMPARE(numberToText(1234567.891), QString("1234567.891"));
        QCOMPARE(numberToText(1e20), QString("1E+20"));
        QCOMPARE(numberToText(-1.5e-7), QString("-1.5E-07"));
        QCOMPARE(numberToText(0.0001), QString("0.0001"));
        QCOMPARE(numberToText(-0.0), QString("0"));
        QCOMPARE(numberToText(123456789012345.0), QString("123456789012345"));
        QCOMPARE(numberToText(std::numeric_limits<double>::infinity()), QString("0"));
        QString into("held");
        numberToText(std::numeric_limits<double>::quiet_NaN(), into);
        QCOMPARE(into, QString("0"));
        QCOMPARE(dateToText(45366.5, false), QString("3/15/2024 12:00:00 PM"));
        QCOMPARE(dateToText(0.75, false), QString("6:00:00 PM"));
        QCOMPARE(dateToText(0, true), QString("1/1/1904"));
        QCOMPARE(dateToText(-5, false), QString("-5"));
        dateToText(-5, false, into);
        QCOMPARE(into, QString("-5"));
    }

    // The general conversion takes a shortcut through the shortest round-trip digits; it must
    // give what a correctly rounded 15-digit conversion gives, above all where the digits past
    // the fifteenth lie near the rounding midpoint or carry into a new power of ten.
    void generalConversionMatchesFifteenDigitRounding() {
        std::vector<double> values = {0.1,
                                      1e15,
                                      1e-5,
                                      9.999999999999995e14,
                                      1e-4,
                                      99999.99999999995,
                                      999999999999999.4,
                                      100000000000000.5,
                                      123456789012345.5,  // exact ties, rounded to even
                                      123456789012344.5,
                                      0.00001,
                                      9.99999999999999e-6,
                                      0.30000000000000004,
                                      2.2250738585072014e-308,
                                      5e-324,
                                      1.7976931348623157e308};
        // At every decade where either notation or the exact scaling starts or ends: the power
        // of ten and its neighbours, and digits whose 16th lies at, below or above the midpoint,
        // rounding up into the next power or staying.
        for (int decade = -25; decade <= 25; ++decade) {
            const std::string e = "e" + std::to_string(decade);
            const double power = parsed("1" + e);
            values.push_back(power);
            values.push_back(std::nextafter(power, 0.0));
            values.push_back(std::nextafter(power, 1e308));
            for (const char* digits :
                 {"1.000000000000004", "1.000000000000005", "1.000000000000006",
                  "9.999999999999994", "9.999999999999995", "9.999999999999996"}) {
                values.push_back(parsed(digits + e));
            }
        }
        std::mt19937_64 random(20261208);
        for (int i = 0; i < kRandomCases / 6; ++i) {
            const std::uint64_t bits = random();
            values.push_back(std::bit_cast<double>(bits));
            // Decimals of 15 to 17 digits, many of them close to a 15-digit midpoint.
            const auto digits = std::to_string(bits % 100000000000000000ULL);
            const int scale = static_cast<int>(random() % 40) - 20;
            std::string text = digits.substr(0, 1 + random() % digits.size());
            if (random() % 2 != 0 && text.size() >= 16) text[15] = '5';
            const double n = parsed(text + "e" + std::to_string(scale));
            values.push_back(n);
            values.push_back(std::nextafter(n, 0.0));
            values.push_back(-std::nextafter(n, 1e308));
            values.push_back(
                static_cast<double>(static_cast<std::int64_t>(bits >> 11) >> (random() % 53)));
            values.push_back(std::ldexp(static_cast<double>(bits >> 11),
                                        static_cast<int>(random() % 120) - 122));
        }
        for (const double n : values) {
            if (!std::isfinite(n)) continue;
            for (const double signed_ : {n, -n}) {
                const QString got = numberToText(signed_);
                const QString want = fifteenDigitText(signed_);
                if (got != want)
                    QFAIL(qPrintable(
                        QString("%1 gave %2, not %3").arg(signed_, 0, 'g', 17).arg(got, want)));
            }
        }
    }

    // Whole numbers and decimals of a few places, most of the numbers in workbooks, are written
    // without the library's help; at every magnitude, and where the rounding carries into the
    // next power of ten, they must read as the 15-digit conversion writes them, also when written
    // into a text that another holds.
    void commonNumbersMatchFifteenDigitRounding() {
        std::vector<double> values = {1,
                                      9,
                                      10,
                                      99,
                                      100000,
                                      1e14,
                                      1e15 - 1,
                                      1e15,
                                      1e15 + 2,
                                      999999999999999.4,
                                      999999999999999.5,
                                      99999.999999999999,
                                      0.1,
                                      0.0001,
                                      0.00009,
                                      0.0000999999999999999,
                                      1e-5,
                                      1.5e-5,
                                      123.0001};
        // Every width of a whole number, and one less than each power of ten.
        for (std::uint64_t power = 1; power <= 10000000000000000000ULL / 10; power *= 10) {
            values.push_back(static_cast<double>(power));
            values.push_back(static_cast<double>(power * 10 - 1));
        }
        std::mt19937_64 random(20261209);
        for (int i = 0; i < kRandomCases / 4; ++i) {
            const std::uint64_t whole = random() >> (random() % 64);
            values.push_back(static_cast<double>(whole));
            const int places = 1 + static_cast<int>(random() % 9);
            values.push_back(static_cast<double>(whole % 100000000000ULL) / std::pow(10.0, places));
        }
        QString into;
        bool hold = false;
        for (const double magnitude : values) {
            for (const double n : {magnitude, -magnitude}) {
                const QString want = fifteenDigitText(n);
                if (numberToText(n) != want)
                    QFAIL(qPrintable(QString("%1 gave %2, not %3")
                                         .arg(n, 0, 'g', 17)
                                         .arg(numberToText(n), want)));
                hold = !hold;
                const QString held = hold ? into : QString();
                const QString heldText(held.constData(), held.size());
                numberToText(n, into);
                QCOMPARE(into, want);
                QCOMPARE(held, heldText);
            }
        }
    }

    // Dates and times in the user's forms (US English under the C locale the tests run in) as
    // the calendar and clock give them, for every year the host shows, and the days that only
    // the 1900 date system has.
    void datesMatchTheCalendar() {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QDate day0(1899, 12, 30);
        QString into;
        bool hold = false;
        const auto check = [&](int day, int second) {
            const double serial = day + second / 86400.0;
            const QDateTime at(day0.addDays(day), QTime(0, 0).addSecs(second));
            const QString want =
                us.toString(at, second == 0 ? QString("M/d/yyyy") : QString("M/d/yyyy h:mm:ss AP"));
            QCOMPARE(dateToText(serial, false), want);
            hold = !hold;
            const QString held = hold ? into : QString();
            const QString heldText(held.constData(), held.size());
            dateToText(serial, false, into);
            QCOMPARE(into, want);
            QCOMPARE(held, heldText);
            // The same day counted from 1904.
            if (day >= 1462) QCOMPARE(dateToText(serial - 1462, true), want);
        };
        // The first day after the fictitious 1900-02-29, the leap days of the century rules,
        // the last second of a day, noon and midnight, and the last day shown.
        for (const QDate date :
             {QDate(1900, 3, 1), QDate(1904, 1, 1), QDate(2000, 2, 29), QDate(2100, 2, 28),
              QDate(2100, 3, 1), QDate(2400, 2, 29), QDate(9999, 12, 31)}) {
            const int day = static_cast<int>(day0.daysTo(date));
            for (const int second : {0, 1, 43199, 43200, 86399}) check(day, second);
        }
        std::mt19937_64 random(20261210);
        for (int i = 0; i < kRandomCases; ++i) {
            const int day = 61 + static_cast<int>(random() % (2958465 - 61 + 1));
            const int second = i % 3 == 0 ? 0 : static_cast<int>(random() % 86400);
            check(day, second);
        }
        QCOMPARE(dateToText(60, false), QString("2/29/1900"));
        QCOMPARE(dateToText(1, false), QString("1/1/1900"));
        QCOMPARE(dateToText(0.5, false), QString("12:00:00 PM"));
        QCOMPARE(dateToText(2958465.99999, false), QString("12/31/9999 11:59:59 PM"));
        QCOMPARE(dateToText(2958466, false), QString("2958466"));
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
