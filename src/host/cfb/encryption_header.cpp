#include "host/cfb/encryption_header.h"

#include "host/core/bytes.h"
#include "host/core/host_error.h"

namespace cellgrain::host::cfb {

namespace {

[[noreturn]] void refused(const char* why) { throw HostError(HostError::Kind::Encrypted, why); }

// The EncryptionHeader's fields up to the key size and beyond; its CSP name may follow.
constexpr std::uint32_t kMinHeaderSize = 32;
constexpr std::uint32_t kSaltSize = 16;
constexpr std::size_t kVerifierSize = 16;

}  // namespace

EncryptionHeader parseEncryptionHeader(std::span<const std::uint8_t> bytes, const char* cutShort,
                                       const char* badSize) {
    if (bytes.size() < 8) refused(cutShort);
    EncryptionHeader out;
    out.flags = le32(bytes, 0);
    const std::uint32_t headerSize = le32(bytes, 4);
    if (headerSize < kMinHeaderSize || headerSize > bytes.size() - 8) refused(badSize);
    // Flags (a copy), extra size, cipher, hash, key size, provider type, two reserved words.
    const auto header = bytes.subspan(8, headerSize);
    out.algorithm = le32(header, 8);
    out.hash = le32(header, 12);
    out.keyBits = le32(header, 16);
    out.verifierBytes = bytes.subspan(8 + headerSize);
    return out;
}

EncryptionVerifier EncryptionHeader::verifier(std::size_t hashBytes, const char* refusal) const {
    const auto v = verifierBytes;
    constexpr std::size_t kHashSizeAt = 4 + kSaltSize + kVerifierSize;
    if (v.size() < kHashSizeAt + 4 + hashBytes || le32(v, 0) != kSaltSize) refused(refusal);
    EncryptionVerifier out;
    out.salt = v.subspan(4, kSaltSize);
    out.verifier = v.subspan(4 + kSaltSize, kVerifierSize);
    out.hashSize = le32(v, kHashSizeAt);
    out.verifierHash = v.subspan(kHashSizeAt + 4, hashBytes);
    return out;
}

}  // namespace cellgrain::host::cfb
