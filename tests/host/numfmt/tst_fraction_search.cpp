// Fraction formats pick their fraction by continued fractions; they must pick exactly what a
// search of every denominator picks, ties and near-ties included. The search is kept here as the
// reference.
#include <QTest>
#include <cmath>
#include <random>

#include "host/numfmt/fraction.h"
#include "host/numfmt/number_format.h"

using namespace cellgrain::host::numfmt;

namespace {

// Every denominator from 1 up; a larger one is taken only when it comes closer by more than
// 1e-12.
detail::Fraction searchEveryDenominator(double x, long long maxDen) {
    detail::Fraction best{std::llround(x), 1};
    double bestErr = std::fabs(x - static_cast<double>(best.num));
    for (long long d = 2; d <= maxDen && bestErr > 0; ++d) {
        const long long num = std::llround(x * static_cast<double>(d));
        const double err = std::fabs(x - static_cast<double>(num) / static_cast<double>(d));
        if (err < bestErr - 1e-12) {
            bestErr = err;
            best = {num, d};
        }
    }
    return best;
}

// Values that make the choice hard: random ones; fractions with small denominators and values
// within a few 1e-13 of them; midpoints of two fractions and their neighbouring doubles (where
// the errors tie); tiny values; improper values up to where the search is kept.
std::vector<double> hardValues(long long maxDen, int count, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<long long> den(1, maxDen);
    std::vector<double> values = {0, 1, 0.5, 1e-300, 0x1p-70, 1.0 / 3, 2.0 / 3, 0.1, 0.99999999};
    auto around = [&values](double v) {
        double below = v, above = v;
        for (int k = 0; k < 3; ++k) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 2e9);
            values.push_back(below);
            values.push_back(above);
        }
        values.push_back(v);
    };
    for (int i = 0; i < count; ++i) {
        const long long q1 = den(rng), q2 = den(rng);
        const double a = static_cast<double>(static_cast<long long>(rng() % 2000) % (q1 + 1)) /
                         static_cast<double>(q1);
        const double b = static_cast<double>(static_cast<long long>(rng() % 2000) % (q2 + 1)) /
                         static_cast<double>(q2);
        values.push_back(unit(rng));
        values.push_back(std::ldexp(unit(rng), -static_cast<int>(rng() % 40)));
        values.push_back(unit(rng) * 1000);
        around((a + b) / 2);
        for (int k = -4; k <= 4; ++k) values.push_back(std::fabs(a + k * 3e-13));
        values.push_back(std::fabs(a + 0.5 / static_cast<double>(q1)));
    }
    return values;
}

}  // namespace

class TestFractionSearch : public QObject {
    Q_OBJECT
private slots:
    // The fraction itself, for every denominator width a code can ask for (1 to 4 digits).
    void sameFractionAsSearchingEveryDenominator_data() {
        QTest::addColumn<long long>("maxDen");
        QTest::addColumn<int>("count");
        QTest::newRow("1 digit") << 9LL << 3000;
        QTest::newRow("2 digits") << 99LL << 2000;
        QTest::newRow("3 digits") << 999LL << 600;
        QTest::newRow("4 digits") << 9999LL << 150;
    }
    void sameFractionAsSearchingEveryDenominator() {
        QFETCH(long long, maxDen);
        QFETCH(int, count);
        std::mt19937_64 rng(static_cast<std::uint64_t>(maxDen));
        for (const double x : hardValues(maxDen, count, rng)) {
            const detail::Fraction got = detail::closestFraction(x, maxDen);
            const detail::Fraction want = searchEveryDenominator(x, maxDen);
            if (got.num != want.num || got.den != want.den) {
                QFAIL(qPrintable(QString("%1 with denominators up to %2: %3/%4, the search gives "
                                         "%5/%6")
                                     .arg(x, 0, 'g', 17)
                                     .arg(maxDen)
                                     .arg(got.num)
                                     .arg(got.den)
                                     .arg(want.num)
                                     .arg(want.den)));
            }
        }
    }

    // Large improper values, where double arithmetic can't tell the candidates apart: the fraction
    // is the closest with such a denominator, measured exactly, the smaller denominator on a tie.
    void largeValuesTakeTheExactlyClosest() {
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> unit(0, 1);
        for (const long long maxDen : {9LL, 99LL, 999LL}) {
            for (int i = 0; i < 200; ++i) {
                const double x = std::ldexp(1 + unit(rng), 22 + static_cast<int>(rng() % 29));
                const detail::Fraction got = detail::closestFraction(x, maxDen);
                // |x - n/d| compared as |x*d - n| / d, in long double: x*d and n are exact there
                // for these sizes, and the error of each is what the comparison needs.
                auto error = [x](long long num, long long den) {
                    return std::fabs(static_cast<long double>(x) * den - num) / den;
                };
                const long double gotError = error(got.num, got.den);
                for (long long d = 1; d <= maxDen; ++d) {
                    const auto n = static_cast<long long>(
                        std::llround(static_cast<long double>(x) * static_cast<long double>(d)));
                    const long double e = error(n, d);
                    QVERIFY2(gotError < e || (gotError == e && got.den <= d),
                             qPrintable(QString("%1: %2/%3 but %4/%5")
                                            .arg(x, 0, 'g', 17)
                                            .arg(got.num)
                                            .arg(got.den)
                                            .arg(n)
                                            .arg(d)));
                }
            }
        }
    }

    // The shown text, for codes with and without a whole number and with fixed denominators: a
    // value shows as the fraction the search picks for it, written as that fraction's own value
    // shows.
    void sameTextAsTheSearchedFraction() {
        struct Code {
            const char16_t* code;
            long long maxDen;  // variable denominators
            long long fixed;   // or a fixed one
            bool whole;
        };
        const Code codes[] = {{u"# ?/?", 9, 0, true},        {u"# ?\?/??", 99, 0, true},
                              {u"# ??\?/???", 999, 0, true}, {u"# ???\?/????", 9999, 0, true},
                              {u"?/?", 9, 0, false},         {u"?\?/????", 9999, 0, false},
                              {u"# ?/8", 0, 8, true},        {u"# ?\?/16", 0, 16, true},
                              {u"?/100", 0, 100, false},     {u"0 ?/4 \"in\"", 0, 4, true}};
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> unit(0, 1);
        for (const Code& c : codes) {
            const NumberFormat format{QStringView(c.code)};
            for (int i = 0; i < 300; ++i) {
                const double value = unit(rng) * (i % 3 == 0 ? 1 : 40);
                const double whole = c.whole ? std::floor(value) : 0;
                const double rest = value - whole;
                detail::Fraction f{std::llround(rest * static_cast<double>(c.fixed)), c.fixed};
                if (c.fixed == 0) f = searchEveryDenominator(rest, c.maxDen);
                const double shown =
                    whole + static_cast<double>(f.num) / static_cast<double>(f.den);
                QCOMPARE(format.format(value, false), format.format(shown, false));
                if (shown != 0) {
                    QCOMPARE(format.format(-value, false), format.format(-shown, false));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFractionSearch)
#include "tst_fraction_search.moc"
