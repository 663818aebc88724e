#pragma once

// Fields of the binary formats (compound files, BIFF records, MS-XLSB records), all little-endian,
// read from a span at an offset the caller has already checked against its size; and the RK
// number that both Excel binary formats use to store a number in four bytes.

#include <bit>
#include <cstdint>
#include <span>

namespace cellgrain::host {

inline std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

inline std::uint64_t le64(std::span<const std::uint8_t> b, std::size_t at) {
    return le32(b, at) | std::uint64_t(le32(b, at + 4)) << 32;
}

// An IEEE 754 double (MS-XLS Xnum, MS-XLSB Xnum).
inline double leDouble(std::span<const std::uint8_t> b, std::size_t at) {
    return std::bit_cast<double>(le64(b, at));
}

// RkNumber (MS-XLS 2.5.217, MS-XLSB 2.5.123): bit 1 says whether the high 30 bits are a signed
// integer or the high 30 bits of a double; bit 0 says the number is to be divided by 100.
inline double rkNumber(std::uint32_t rk) {
    const double value =
        (rk & 0x2) != 0 ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                        : std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32);
    return (rk & 0x1) != 0 ? value / 100 : value;
}

}  // namespace cellgrain::host
