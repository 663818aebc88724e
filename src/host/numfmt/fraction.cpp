// Closest fractions by continued fractions.
//
// A denominator-by-denominator search keeps a running best and takes denominator d when
// |x - round(x*d)/d| is below it by more than 1e-12. Every fraction it takes is closer than all
// with smaller denominators on the same side of x, so it is one of the fractions the continued
// fraction of x produces; and the last one it takes is one of the two fractions that enclose x
// most tightly among those with denominators up to maxDen (its neighbours in the Farey sequence).
// Any other fraction on either side is farther than the neighbour on that side by at least
// 1/maxDen^2 (two fractions with denominators q, q' differ by at least 1/(q*q')), far more than
// the 1e-12 tolerance and the rounding of the error arithmetic, so the search ends on the
// neighbour with the smaller denominator unless the other one is closer by more than 1e-12. That
// decision needs the errors of just those two, computed as the search computes them.
//
// The argument needs the rounding of x - num/den to stay well below 1/maxDen^2. Above
// 2^48 / maxDen^2 (an improper fraction of a large number: over 2.8 million with four-digit
// denominators) that rounding, not the value, would decide a search between fractions; there the
// closest of the two neighbours and the nearest whole number is taken by exact arithmetic on x,
// the smaller denominator on a tie, which costs the same few steps as below.
#include "host/numfmt/fraction.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cellgrain::host::numfmt::detail {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr double kTolerance = 1e-12;

// The numerator for `den` and the error, exactly as the search computes them.
double errorAt(double x, long long den, long long& num) {
    num = std::llround(x * static_cast<double>(den));
    return std::fabs(x - static_cast<double>(num) / static_cast<double>(den));
}

// The two fractions with denominators up to maxDen that enclose x most tightly: the last
// convergent of x within the bound and the largest intermediate fraction after it. Both are x
// when x is a fraction with such a denominator. x is taken exactly, as the binary fraction
// m / 2^k it is.
// A double as the exact binary fraction m / 2^k, in lowest terms (k = 0 for a whole number).
struct Binary {
    long long m = 0;
    int k = 0;
};
Binary binaryOf(double x) {
    int exponent = 0;
    const double mantissa = std::frexp(x, &exponent);
    Binary b{static_cast<long long>(std::ldexp(mantissa, 53)), 53 - exponent};
    while (b.k > 0 && b.m % 2 == 0) {
        b.m /= 2;
        --b.k;
    }
    return b;
}

std::pair<Fraction, Fraction> neighbours(double x, long long maxDen) {
    const auto [m, k] = binaryOf(x);
    if (k <= 0) return {{static_cast<long long>(x), 1}, {static_cast<long long>(x), 1}};
    if (k > 120) return {{0, 1}, {1, maxDen}};  // below 2^-67: between 0 and 1/maxDen
    Wide p = static_cast<Wide>(m);
    Wide q = static_cast<Wide>(1) << k;
    long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;  // the two convergents before the next
    for (;;) {
        const Wide a = p / q;
        if (q1 != 0 && a > static_cast<Wide>((maxDen - q0) / q1)) break;
        const long long step = static_cast<long long>(a);
        const long long p2 = step * p1 + p0, q2 = step * q1 + q0;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        const Wide rest = p - a * q;
        p = q;
        q = rest;
        if (q == 0) return {{p1, q1}, {p1, q1}};
    }
    const long long t = (maxDen - q0) / q1;
    return {{p1, q1}, {p0 + t * p1, q0 + t * q1}};
}

// For a large x (at most 2^53, so that x * 2^k and num * 2^k stay within 128 bits): the closest of
// the nearest whole number and the two neighbours, by exact comparison of |x - num/den|.
Fraction closestOfLargeValue(double x, long long maxDen) {
    const auto [m, k] = binaryOf(x);
    const Fraction whole{std::llround(x), 1};
    if (k <= 0) return whole;
    const auto [a, b] = neighbours(x, maxDen);
    // |x - num/den| * 2^k * den, as a whole number.
    auto scaledError = [m = m, k = k](const Fraction& f) {
        const Wide left = static_cast<Wide>(m) * static_cast<Wide>(f.den);
        const Wide right = static_cast<Wide>(f.num) << k;
        return left > right ? left - right : right - left;
    };
    Fraction best = whole;
    for (const Fraction& f : {a.den <= b.den ? a : b, a.den <= b.den ? b : a}) {
        // f is closer when its error, over its denominator, is below the best's over its own.
        if (scaledError(f) * static_cast<Wide>(best.den) <
            scaledError(best) * static_cast<Wide>(f.den)) {
            best = f;
        }
    }
    return best;
}

}  // namespace

Fraction closestFraction(double x, long long maxDen) {
    if (!(x * static_cast<double>(maxDen) * static_cast<double>(maxDen) < 0x1p48)) {
        return x < 0x1p53 ? closestOfLargeValue(x, maxDen) : Fraction{std::llround(x), 1};
    }
    Fraction best{std::llround(x), 1};
    double bestErr = std::fabs(x - static_cast<double>(best.num));
    if (bestErr == 0) return best;
    const auto [a, b] = neighbours(x, maxDen);
    // In the order the search meets them; the same denominator twice changes nothing.
    for (const long long d : {std::min(a.den, b.den), std::max(a.den, b.den)}) {
        if (d < 2 || bestErr == 0) continue;
        long long num = 0;
        const double err = errorAt(x, d, num);
        if (err < bestErr - kTolerance) {
            bestErr = err;
            best = {num, d};
        }
    }
    return best;
}

}  // namespace cellgrain::host::numfmt::detail
