#include "host/xls/xor_obfuscation.h"

namespace cellgrain::host::xls {

namespace {

// Sets the size of every table below: one row or entry per password length from 1 to 15.
constexpr std::size_t kMaxLength = 15;

// The key's start for each password length, from 1 character up to 15.
constexpr std::uint16_t kInitialCode[kMaxLength] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C,
                                                    0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139,
                                                    0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};

// What each of the 7 low bits of each character XORs into the key.
constexpr std::uint16_t kXorMatrix[7 * kMaxLength] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7,
    0x9DCF, 0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4,
    0x1BA8, 0x3750, 0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45,
    0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC,
    0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD,
    0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483,
    0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373,
    0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};

// What fills the array past the password.
constexpr std::uint8_t kPad[kMaxLength] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                           0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

// XORs the two bytes, then rotates the result right by one bit; a result of 0x03 becomes 0x81.
std::uint8_t xorRor(std::uint8_t a, std::uint8_t b) {
    const auto value = static_cast<std::uint8_t>(a ^ b);
    return static_cast<std::uint8_t>((value >> 1) | (value << 7));
}

}  // namespace

std::vector<std::uint8_t> xorPasswordBytes(const QString& password) {
    std::vector<std::uint8_t> out;
    if (password.isEmpty() || static_cast<std::size_t>(password.size()) > kMaxLength) return out;
    for (const QChar c : password) {
        const std::uint16_t unit = c.unicode();
        // A code unit such as U+0100 has a zero low byte, so it gives 0x01; any unit with a
        // nonzero low byte keeps only that low byte.
        out.push_back(static_cast<std::uint8_t>((unit & 0xFF) != 0 ? unit & 0xFF : unit >> 8));
    }
    return out;
}

std::uint16_t xorKey(std::span<const std::uint8_t> password) {
    if (password.empty() || password.size() > kMaxLength) return 0;
    std::uint16_t key = kInitialCode[password.size() - 1];
    // The matrix is consumed from its last entry downward, so a password of length n uses its last
    // 7n entries; length 15 uses all 105.
    std::size_t element = std::size(kXorMatrix) - 1;
    for (std::size_t i = password.size(); i-- > 0;) {
        std::uint8_t c = password[i];
        // Each character's bits are tested from bit 6 down to bit 0 by shifting left and checking
        // 0x40; bit 7 is never looked at.
        for (int bit = 0; bit < 7; ++bit, --element) {
            if ((c & 0x40) != 0) key ^= kXorMatrix[element];
            c = static_cast<std::uint8_t>(c << 1);
        }
    }
    return key;
}

std::uint16_t xorVerifier(std::span<const std::uint8_t> password) {
    std::uint16_t verifier = 0;
    // The password's bytes from the last to the first, then its length.
    const auto step = [&verifier](std::uint8_t byte) {
        // This is a 15-bit rotate left: bit 14 moves to bit 0, and the mask drops what would
        // become bit 15.
        const std::uint16_t carry = (verifier & 0x4000) != 0 ? 1 : 0;
        const auto shifted = static_cast<std::uint16_t>((verifier << 1) & 0x7FFF);
        verifier = static_cast<std::uint16_t>((carry | shifted) ^ byte);
    };
    for (std::size_t i = password.size(); i-- > 0;) step(password[i]);
    step(static_cast<std::uint8_t>(password.size()));
    return static_cast<std::uint16_t>(verifier ^ 0xCE4B);
}

XorArray xorArray(std::span<const std::uint8_t> password) {
    XorArray array{};
    const std::uint16_t key = xorKey(password);
    const auto high = static_cast<std::uint8_t>(key >> 8);
    const auto low = static_cast<std::uint8_t>(key & 0xFF);
    std::size_t index = password.size();
    // With an odd length, array[n] takes the pad's first byte and the last password byte is paired
    // on its own with the low key byte. This keeps even positions on the low byte and odd
    // positions on the high byte.
    if (index % 2 == 1) {
        array[index] = xorRor(kPad[0], high);
        --index;
        array[index] = xorRor(password[password.size() - 1], low);
    }
    while (index > 0) {
        --index;
        array[index] = xorRor(password[index], high);
        --index;
        array[index] = xorRor(password[index], low);
    }
    // The rest, from the end, with the pad's bytes down to the first not yet taken; an even
    // password's last pair takes the pad's first byte.
    int at = 15;
    // pad always equals at minus the length, so array[n + k] receives kPad[k]. For length 4 this
    // fills positions 4 to 15 with kPad[0] to kPad[11].
    for (int pad = 15 - static_cast<int>(password.size()); pad > 0; pad -= 2, at -= 2) {
        array[static_cast<std::size_t>(at)] = xorRor(kPad[pad], high);
        array[static_cast<std::size_t>(at - 1)] = xorRor(kPad[pad - 1], low);
    }
    return array;
}

}  // namespace cellgrain::host::xls
