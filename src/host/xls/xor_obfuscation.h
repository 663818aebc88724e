#pragma once

// XOR obfuscation, the oldest protection of xls workbooks (Excel 5 to 2003 with the "Excel
// 97-2003 compatible" option): a 16-bit key and a 16-bit password verifier in the FILEPASS
// record, and each byte of record data rotated and XORed with a 16-byte array made from the
// password (MS-OFFCRYPTO 2.3.7, method 1).

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace cellgrain::host::xls {

using XorArray = std::array<std::uint8_t, 16>;

// The password as the obfuscation takes it: one byte a character, the low byte of its UTF-16
// code unit unless that is zero, then the high one. Empty for a password it can't take (none, or
// longer than 15 characters).
std::vector<std::uint8_t> xorPasswordBytes(const QString& password);

// The key and the verifier FILEPASS holds for `password` (as xorPasswordBytes gives it).
std::uint16_t xorKey(std::span<const std::uint8_t> password);
std::uint16_t xorVerifier(std::span<const std::uint8_t> password);

// The array whose bytes obfuscate the data.
XorArray xorArray(std::span<const std::uint8_t> password);

// One byte of record data: obfuscated, it was rotated left by 5 bits and XORed with the array's
// byte at `index` (taken modulo 16).
inline std::uint8_t xorEncryptByte(std::uint8_t plain, const XorArray& array, std::size_t index) {
    const auto rotated = static_cast<std::uint8_t>((plain << 5) | (plain >> 3));
    return rotated ^ array[index % 16];
}
inline std::uint8_t xorDecryptByte(std::uint8_t stored, const XorArray& array, std::size_t index) {
    const auto value = static_cast<std::uint8_t>(stored ^ array[index % 16]);
    return static_cast<std::uint8_t>((value >> 5) | (value << 3));
}

}  // namespace cellgrain::host::xls
