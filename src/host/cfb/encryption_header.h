#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cellgrain::host::cfb {

// The password verifier of standard encryption and of CryptoAPI RC4: a salt, and a verifier and
// its hash, both encrypted under the key of block 0.
struct EncryptionVerifier {
    std::span<const std::uint8_t> salt;          // 16 bytes
    std::span<const std::uint8_t> verifier;      // 16 bytes
    std::uint32_t hashSize = 0;                  // as the verifier says it
    std::span<const std::uint8_t> verifierHash;  // the bytes asked for
};

// The binary encryption header of standard encryption (EncryptionInfo) and of CryptoAPI RC4
// (an xls FILEPASS record), from the flags after the version on: flags (4), the header's size
// (4), the EncryptionHeader (its flags, a size, the cipher, the hash and the key size among
// them), then the EncryptionVerifier (salt size, salt, verifier, verifier hash size, hash).
struct EncryptionHeader {
    std::uint32_t flags = 0;
    std::uint32_t algorithm = 0;  // the cipher's id, 0 for the scheme's own
    std::uint32_t hash = 0;       // the hash's id, 0 for the scheme's own
    std::uint32_t keyBits = 0;    // 0 for the scheme's own
    std::span<const std::uint8_t> verifierBytes;

    // The verifier, whose encrypted hash takes `hashBytes` (20 for RC4; 32 for AES, two blocks);
    // throws HostError::Encrypted saying `refusal` when it is cut short or its salt is not 16
    // bytes.
    EncryptionVerifier verifier(std::size_t hashBytes, const char* refusal) const;
};

// Reads the header of `bytes`; throws HostError::Encrypted saying `cutShort` when they are too
// short to give its size, and `badSize` for a size they don't hold or too small for its fields.
// The cipher, the hash and the key size are the caller's to accept, before it reads the verifier.
EncryptionHeader parseEncryptionHeader(std::span<const std::uint8_t> bytes, const char* cutShort,
                                       const char* badSize);

}  // namespace cellgrain::host::cfb
