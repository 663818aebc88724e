/*
 * Implements standard encryption as a PackageEncryption. The constructor parses EncryptionInfo
 * after its version, accepts only AES with SHA-1, and copies the salt, the encrypted verifier and
 * its encrypted hash. keyFor() derives a key from a password and proves it against that verifier
 * pair. decryptPackage() then uses the proven key on the whole package.
 */
#include "host/cfb/standard_encryption.h"

#include <algorithm>

#include "host/cfb/encryption_header.h"
#include "host/core/bytes.h"
#include "host/core/host_error.h"

namespace cellgrain::host::cfb {

namespace {

using crypto::Bytes;
using crypto::SecretBytes;

[[noreturn]] void refused(const char* why) { throw HostError(HostError::Kind::Encrypted, why); }

// MS-OFFCRYPTO 2.3.2: the ids of the AES ciphers and of SHA-1.
constexpr std::uint32_t kAes128 = 0x660E, kAes192 = 0x660F, kAes256 = 0x6610, kSha1 = 0x8004;
constexpr std::uint32_t kRounds = 50'000;

class StandardEncryption final : public PackageEncryption {
public:
    // first(0) hands over an empty span when even the version is missing, so the parser refuses
    // with the cut-short message instead of subspan(4) running past the end.
    explicit StandardEncryption(std::span<const std::uint8_t> info) {
        // The version (4), then the header and the verifier.
        const EncryptionHeader header = parseEncryptionHeader(
            info.size() >= 4 ? info.subspan(4) : info.first(0),
            "its encryption header is cut short", "its encryption header is damaged");
        const bool aes = header.algorithm == kAes128 || header.algorithm == kAes192 ||
                         header.algorithm == kAes256;
        // A hash id of 0 is taken as the scheme's own hash and accepted alongside SHA-1's id.
        if (!aes || (header.hash != kSha1 && header.hash != 0)) {
            refused("it uses an encryption the host doesn't decrypt (not AES with SHA-1)");
        }
        if (header.keyBits != 128 && header.keyBits != 192 && header.keyBits != 256) {
            refused("its encryption header is damaged (key size)");
        }
        // Bytes of key: 128 bits give 16, 256 give 32.
        keySize_ = header.keyBits / 8;
        // SHA-1's 20 bytes, encrypted in two AES blocks.
        constexpr const char* kBadVerifier = "its password verifier is damaged";
        const EncryptionVerifier verifier = header.verifier(32, kBadVerifier);
        // The size field must state SHA-1's 20 bytes; only those 20 of the 32 decrypted bytes are
        // compared in keyFor().
        if (verifier.hashSize != 20) refused(kBadVerifier);
        salt_.assign(verifier.salt.begin(), verifier.salt.end());
        verifier_.assign(verifier.verifier.begin(), verifier.verifier.end());
        verifierHash_.assign(verifier.verifierHash.begin(), verifier.verifierHash.end());
    }

    SecretBytes keyFor(const QString& password) const override {
        // MS-OFFCRYPTO 2.3.4.7: the stretched hash with block 0, then the key from the two
        // hashes of it XORed into 64 bytes of 0x36 and of 0x5C.
        const Bytes secret = crypto::utf16le(password);
        const SecretBytes stretched(
            crypto::stretchPassword(crypto::Hash::Sha1, salt_, secret, kRounds));
        const std::uint8_t block[4] = {0, 0, 0, 0};
        const SecretBytes final(crypto::digest(crypto::Hash::Sha1, {stretched.view(), block}));
        // Only the first 20 bytes, the digest's length, are XORed, and the rest keep 0x36 and
        // 0x5C. The two digests make 40 bytes, cut to the key size: a 128-bit key takes 16 bytes
        // of the first digest, and a 256-bit key takes all 20 of the first and 12 of the second.
        Bytes inner(64, 0x36), outer(64, 0x5C);
        for (std::size_t i = 0; i < final.size(); ++i) {
            inner[i] ^= final.view()[i];
            outer[i] ^= final.view()[i];
        }
        Bytes derived = crypto::digest(crypto::Hash::Sha1, {inner});
        const Bytes second = crypto::digest(crypto::Hash::Sha1, {outer});
        derived.insert(derived.end(), second.begin(), second.end());
        derived.resize(keySize_);
        SecretBytes key(std::move(derived));
        // The verifier decrypted must hash to the verifier hash decrypted.
        Bytes verifier, verifierHash;
        // A decryption that fails makes the password not fit, answering an empty key rather than
        // throwing.
        if (!crypto::decrypt(crypto::Cipher::AesEcb, key.view(), {}, verifier_, false, verifier) ||
            !crypto::decrypt(crypto::Cipher::AesEcb, key.view(), {}, verifierHash_, false,
                             verifierHash)) {
            return {};
        }
        const Bytes expected = crypto::digest(crypto::Hash::Sha1, {verifier});
        // The decrypted hash is cut to the digest's length, so the padding in its second block is
        // ignored.
        if (!crypto::sameBytes(expected, std::span(verifierHash).first(expected.size()))) return {};
        return key;
    }

    std::uint32_t rounds() const override { return kRounds; }

    std::vector<std::uint8_t> decryptPackage(
        const SecretBytes& key, std::span<const std::uint8_t> encrypted) const override {
        // The package's size (8 bytes), then the package in whole AES blocks.
        if (encrypted.size() < 8) throw HostError::damaged("the encrypted package is cut short");
        // The stored size is the plaintext's length, and the data is cut to whole 16-byte blocks.
        // For example, 8 + 4100 bytes leave 4096 to decrypt: a size of 4000 keeps 4000 bytes,
        // while 4097 is refused as cut short.
        const std::uint64_t size = le64(encrypted, 0);
        const auto data = encrypted.subspan(8, (encrypted.size() - 8) / 16 * 16);
        if (size > data.size()) throw HostError::damaged("the encrypted package is cut short");
        Bytes plain;
        if (!crypto::decrypt(crypto::Cipher::AesEcb, key.view(), {}, data, false, plain)) {
            throw HostError::damaged("the encrypted package can't be decrypted");
        }
        // The size was checked not to exceed the decrypted data, so this keeps the stored length
        // and drops the rest of the last block.
        plain.resize(static_cast<std::size_t>(size));
        return plain;
    }

private:
    std::size_t keySize_ = 16;
    Bytes salt_, verifier_, verifierHash_;
};

}  // namespace

// The constructor throws on any header it refuses, so a returned scheme always holds a checked
// salt and verifier.
std::unique_ptr<PackageEncryption> standardEncryption(std::span<const std::uint8_t> info) {
    return std::make_unique<StandardEncryption>(info);
}

}  // namespace cellgrain::host::cfb
