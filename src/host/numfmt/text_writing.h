#pragma once
// Writing the general conversion's texts: decimal digits two at a time, and room in a QString
// that is overwritten whole. Internal header of the number and date texts.

#include <QString>
#include <cstdint>

namespace cellgrain::host::numfmt::detail {

inline constexpr std::uint64_t kPowers[] = {1ULL,
                                            10ULL,
                                            100ULL,
                                            1000ULL,
                                            10000ULL,
                                            100000ULL,
                                            1000000ULL,
                                            10000000ULL,
                                            100000000ULL,
                                            1000000000ULL,
                                            10000000000ULL,
                                            100000000000ULL,
                                            1000000000000ULL,
                                            10000000000000ULL,
                                            100000000000000ULL,
                                            1000000000000000ULL,
                                            10000000000000000ULL,
                                            100000000000000000ULL,
                                            1000000000000000000ULL,
                                            10000000000000000000ULL};

// The number of decimal digits of `v`; none for 0.
inline int digitCount(std::uint64_t v) {
    int count = 0;
    while (count < 20 && v >= kPowers[count]) ++count;
    return count;
}

// The two digits of each number below 100, so that digits are written two at a time.
inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `width` last decimal digits of `v` (zeros in front where it has fewer) so that
// they end at `end`.
template <typename Char, typename Unsigned>
void writeDigits(Unsigned v, int width, Char* end) {
    if constexpr (sizeof(Unsigned) > 4) {
        // Most numbers fit 32 bits, whose divisions are cheaper.
        if (v <= 0xFFFFFFFFU) return writeDigits(static_cast<std::uint32_t>(v), width, end);
    }
    for (; width >= 2; width -= 2) {
        const auto pair = static_cast<unsigned>(v % 100);
        v /= 100;
        *--end = static_cast<Char>(kPairs[2 * pair + 1]);
        *--end = static_cast<Char>(kPairs[2 * pair]);
    }
    if (width == 1) *--end = static_cast<Char>('0' + v % 10);
}

// The same for a width known when compiling, which unrolls into multiplications.
template <int Width, typename Char, typename Unsigned>
void writeDigits(Unsigned v, Char* end) {
    if constexpr (Width >= 2) {
        const auto pair = static_cast<unsigned>(v % 100);
        end[-1] = static_cast<Char>(kPairs[2 * pair + 1]);
        end[-2] = static_cast<Char>(kPairs[2 * pair]);
        writeDigits<Width - 2>(static_cast<Unsigned>(v / 100), end - 2);
    } else if constexpr (Width == 1) {
        end[-1] = static_cast<Char>('0' + v % 10);
    }
}

// `a`, a positive number, as 15 significant digits the way its exact binary value rounds to
// them: sets `significand` to those digits as a whole number (10^14 to 10^15 - 1, trailing zeros
// kept) and `exponent` to the decade of the first, so that `a` shows as significand * 10^(exponent
// - 14). Answers false where this exact integer path doesn't decide: outside 1e-5 to 1e15, and at
// an exact tie.
bool scaledSignificand(double a, std::uint64_t& significand, int& exponent);

// The significant digits of `a`, a positive number, rounded to 15 as its exact binary value
// rounds, trailing zeros dropped: writes them into `digits`, answers their count and sets
// `exponent` to the decade of the first. Answers 0 where this exact integer path doesn't decide:
// outside 1e-5 to 1e15, and at an exact tie.
int scaledDigits(double a, char (&digits)[17], int& exponent);

// Makes `into` `length` characters long, to be overwritten whole: a text held alone keeps its
// room; one shared with another (a row the list keeps) is left to it, not copied first.
inline void sizeFor(QString& into, qsizetype length) {
    if (into.isDetached()) {
        if (into.size() != length) into.resize(length);
    } else {
        into = QString(length, Qt::Uninitialized);
    }
}

}  // namespace cellgrain::host::numfmt::detail
