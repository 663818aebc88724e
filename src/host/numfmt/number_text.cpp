#include "host/numfmt/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host/numfmt/text_writing.h"
#include "host/numfmt/user_conventions.h"

namespace cellgrain::host::numfmt {

using detail::conventions;
using detail::digitCount;
using detail::kPowers;
using detail::sizeFor;
using detail::writeDigits;

namespace {

// The digits of C's "%.15G" for a normal nonzero finite number, from its shortest round-trip
// digits: the cheap conversion, where it is provably the same as rounding the exact binary value
// to 15 digits. Answers the digits without trailing zeros (at most 15) and sets `exponent` (of
// the first digit), or 0 when the slow conversion must decide.
int fifteenDigits(double n, char (&digits)[17], int& exponent) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(n), std::chars_format::scientific);
    const char* p = buffer;
    const char* const end = result.ptr;
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    if (p == end || count > 17) return 0;
    const char* q = p + 1;
    const bool negative = *q == '-';
    int e = 0;
    for (++q; q < end; ++q) e = e * 10 + (*q - '0');
    exponent = negative ? -e : e;
    // A double's unit in the last place is below 0.23 of a step of 15 digits, so shortest digits
    // within half a unit of the value are also its nearest 15-digit decimal. With 16 or 17 of
    // them, that half unit is under 12 steps of the 17th digit: the cut after 15 digits rounds
    // the value and its shortest digits the same way unless they lie that close to the midpoint.
    if (count > 15) {
        const int tail = (digits[15] - '0') * 10 + (count > 16 ? digits[16] - '0' : 0);
        if (tail > 38 && tail < 62) return 0;
        count = 15;
        if (tail > 50) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i < 0) {
                digits[0] = '1';
                ++exponent;
            } else {
                ++digits[i];
            }
        }
    }
    while (count > 1 && digits[count - 1] == '0') --count;
    return count;
}

// Room for a 53-bit mantissa times a power of ten up to 10^19.
__extension__ using Wide = unsigned __int128;

// The significant digits of a number as two whole numbers: `high` of `highWidth` digits, then
// `low` of `lowWidth` (none when `lowWidth` is 0), trailing zeros dropped.
struct Significant {
    std::uint32_t high = 0, low = 0;
    int highWidth = 0, lowWidth = 0;

    int count() const { return highWidth + lowWidth; }
    // Writes the digits from `to` on.
    template <typename Char>
    void write(Char* to) const {
        writeDigits(high, highWidth, to + highWidth);
        if (lowWidth > 0) writeDigits(low, lowWidth, to + highWidth + lowWidth);
    }
};

// Drops the trailing zeros of `v`, a nonzero number of `width` digits that has fewer than eight
// of them, answering how many digits are left.
int dropTrailingZeros(std::uint32_t& v, int width) {
    if (v % 10000 == 0) {
        v /= 10000;
        width -= 4;
    }
    if (v % 100 == 0) {
        v /= 100;
        width -= 2;
    }
    if (v % 10 == 0) {
        v /= 10;
        width -= 1;
    }
    return width;
}

// Drops the trailing zeros of the 15 digits `q` into `digits`.
Significant significantOf(std::uint64_t q) {
    Significant digits;
    // Seven digits, then eight, each half fitting 32 bits.
    digits.high = static_cast<std::uint32_t>(q / 100000000);
    digits.low = static_cast<std::uint32_t>(q % 100000000);
    if (digits.low == 0) {
        digits.highWidth = dropTrailingZeros(digits.high, 7);
        digits.lowWidth = 0;
    } else {
        digits.highWidth = 7;
        digits.lowWidth = dropTrailingZeros(digits.low, 8);
    }
    return digits;
}

// The digits of scaledSignificand without their trailing zeros.
bool scaledFifteenDigits(double a, Significant& digits, int& exponent) {
    std::uint64_t q = 0;
    if (!detail::scaledSignificand(a, q, exponent)) return false;
    digits = significantOf(q);
    return true;
}

// Writes at `at`, as "%.15G" does in fixed notation, the `count` significant digits (no
// trailing zeros) that `write(to)` puts at `to`, the first of decade `exponent` (-4 to 14);
// answers the end. The digits go where they stand in the result: after "0." and its zeros, or
// split by the point moved in after the whole part.
template <class Write>
char16_t* fixedNotation(char16_t* at, int count, int exponent, char16_t point, const Write& write) {
    if (exponent < 0) {
        const int lead = 1 - exponent;
        at[0] = u'0';
        at[1] = point;
        for (int i = 2; i < lead; ++i) at[i] = u'0';
        write(at + lead);
        return at + lead + count;
    }
    write(at);
    if (count <= exponent + 1) {
        for (int i = count; i <= exponent; ++i) at[i] = u'0';
        return at + exponent + 1;
    }
    for (int i = count; i > exponent + 1; --i) at[i] = at[i - 1];
    at[exponent + 1] = point;
    return at + count + 1;
}

// The same in scientific notation ("1.23E+04"), from the digits as characters.
char16_t* scientificNotation(char16_t* at, const char* digits, int count, int exponent,
                             char16_t point) {
    *at++ = static_cast<char16_t>(digits[0]);
    if (count > 1) {
        *at++ = point;
        for (int i = 1; i < count; ++i) *at++ = static_cast<char16_t>(digits[i]);
    }
    *at++ = u'E';
    *at++ = exponent < 0 ? u'-' : u'+';
    const int e = exponent < 0 ? -exponent : exponent;
    if (e >= 100) *at++ = static_cast<char16_t>(u'0' + e / 100);
    *at++ = static_cast<char16_t>(u'0' + e / 10 % 10);
    *at++ = static_cast<char16_t>(u'0' + e % 10);
    return at;
}

bool isFixed(int exponent) { return exponent >= -4 && exponent < 15; }

// The general conversion of a nonzero finite number into `out`, answering its length.
qsizetype numberChars(double n, char16_t (&out)[40]) {
    // As C's "%.15G": 15 significant digits, trailing zeros dropped, scientific beyond them.
    const double a = std::fabs(n);
    char16_t* const at = out + (n < 0 ? 1 : 0);
    out[0] = u'-';  // kept only for a negative number
    if (a < 1e15) {
        // Whole numbers, the most common, need no scaling.
        const auto whole = static_cast<std::uint64_t>(a);
        if (static_cast<double>(whole) == a) {
            const int width = std::max(digitCount(whole), 1);
            writeDigits(whole, width, at + width);
            return (at - out) + width;
        }
    }
    const char16_t point = conventions().decimalPoint;
    Significant scaled;
    int exponent = 0;
    const bool isScaled = scaledFifteenDigits(a, scaled, exponent);
    if (isScaled && isFixed(exponent)) {
        const auto write = [&scaled](char16_t* to) { scaled.write(to); };
        return fixedNotation(at, scaled.count(), exponent, point, write) - out;
    }
    // Scientific from the scaled digits, or either notation through the shortest digits.
    char digits[17];
    int count = 0;
    if (isScaled) {
        scaled.write(digits);
        count = scaled.count();
    } else if (a >= std::numeric_limits<double>::min()) {
        count = fifteenDigits(n, digits, exponent);
    }
    if (count > 0 && isFixed(exponent)) {
        const auto write = [&](char16_t* to) { std::copy_n(digits, count, to); };
        return fixedNotation(at, count, exponent, point, write) - out;
    }
    if (count > 0) return scientificNotation(at, digits, count, exponent, point) - out;
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, 15);
    const auto length = static_cast<qsizetype>(result.ptr - buffer);
    for (qsizetype i = 0; i < length; ++i) {
        const char c = buffer[i];
        out[i] = c == '.' ? point : c == 'e' ? u'E' : static_cast<char16_t>(c);
    }
    return length;
}

}  // namespace

namespace detail {

// Exact integer arithmetic for the usual magnitudes, 1e-5 to 1e15, where the value scaled to 15
// whole digits fits in 128 bits: a double is M * 2^E with E < 0 there, so M * 10^s shifted right
// by -E is the scaled value, its remainder telling exactly how to round.
bool scaledSignificand(double a, std::uint64_t& significand, int& exponent) {
    if (!(a >= 1e-5 && a < 1e15)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int shift = 1075 - static_cast<int>(bits >> 52);  // a = mantissa / 2^shift, shift > 0
    // The decade from the binary exponent (log10(2) ~ 78913 / 2^18), corrected below if off.
    int e = ((52 - shift) * 78913) >> 18;
    std::uint64_t q = 0;
    Wide scaled = 0;
    for (;;) {
        const int s = 14 - e;
        if (s < 0 || s > 19) return false;
        scaled = static_cast<Wide>(mantissa) * kPowers[s];
        q = static_cast<std::uint64_t>(scaled >> shift);
        if (q >= kPowers[15]) {
            ++e;
        } else if (q < kPowers[14]) {
            --e;
        } else {
            break;
        }
    }
    const Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest == half) return false;
    if (rest > half && ++q == kPowers[15]) {
        q = kPowers[14];
        ++e;
    }
    significand = q;
    exponent = e;
    return true;
}

int scaledDigits(double a, char (&digits)[17], int& exponent) {
    Significant scaled;
    if (!scaledFifteenDigits(a, scaled, exponent)) return 0;
    scaled.write(digits);
    return scaled.count();
}

}  // namespace detail

QString numberToText(double n) {
    if (n == 0 || !std::isfinite(n)) return QStringLiteral("0");
    char16_t chars[40];
    const qsizetype length = numberChars(n, chars);
    return QString(reinterpret_cast<const QChar*>(chars), length);
}

void numberToText(double n, QString& into) {
    char16_t chars[40];
    chars[0] = u'0';
    const qsizetype length = n == 0 || !std::isfinite(n) ? 1 : numberChars(n, chars);
    sizeFor(into, length);
    std::copy_n(chars, length, reinterpret_cast<char16_t*>(into.data()));
}

}  // namespace cellgrain::host::numfmt
