#pragma once
// The fraction a fraction format shows for a value. Internal header.

namespace cellgrain::host::numfmt::detail {

struct Fraction {
    long long num = 0;
    long long den = 1;
};

// The fraction closest to `x` (0 <= x) whose denominator is at most `maxDen`, chosen as a search
// of every denominator from 1 up would choose it: a larger denominator is taken only when it comes
// closer by more than 1e-12, so near-ties keep the smaller one. Takes a handful of steps of the
// continued fraction of `x` instead of `maxDen` trials.
Fraction closestFraction(double x, long long maxDen);

}  // namespace cellgrain::host::numfmt::detail
