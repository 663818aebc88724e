#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cellgrain::host {

// Plain decimals ("40123", "-0.25", "478.8833666666667") whose digits make a whole number of at
// most 2^53 with at most 22 of them after the point: that whole number and the power of ten are
// both exact doubles, so one division gives the correctly rounded value from_chars gives, at a
// fraction of its cost. False for any other shape (exponents, more digits, an empty text), which
// the caller leaves to from_chars.
inline bool parseShortDecimal(std::string_view text, double& out) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    // Whole digits, then the fraction's; a sum beyond 19 digits may wrap, but is refused below.
    std::uint64_t digits = 0;
    const auto run = [&] {
        const char* const from = p;
        for (unsigned d; p < end && (d = static_cast<unsigned char>(*p - '0')) <= 9; ++p) {
            digits = digits * 10 + d;
        }
        return p - from;
    };
    std::ptrdiff_t count = run(), decimals = 0;
    if (p < end && *p == '.') {
        ++p;
        decimals = run();
        count += decimals;
    }
    if (p != end || count == 0 || count > 19 || digits > (std::uint64_t{1} << 53) ||
        decimals > 22) {
        return false;
    }
    const double value = static_cast<double>(digits) / kPowers[decimals];
    out = negative ? -value : value;
    return true;
}

}  // namespace cellgrain::host
