#pragma once

// The ciphers, hashes and key derivations that encrypted workbooks use, over OpenSSL: whole
// buffers in, whole buffers out, every size checked by the caller. Nothing here logs, and the
// buffers that held keys are wiped when they are freed (SecretBytes).

#include <QString>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cellgrain::host::crypto {

using Bytes = std::vector<std::uint8_t>;

// A buffer of key material, wiped when it is freed.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    std::span<const std::uint8_t> view() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }

private:
    Bytes bytes_;
};

enum class Hash { Md5, Sha1, Sha256, Sha384, Sha512 };

// The algorithm an encryption header names ("SHA512", "SHA-1"), if it is one of ours.
bool hashNamed(std::string_view name, Hash& out);
std::size_t hashSize(Hash hash);

// A hash over the pieces given, in order.
Bytes digest(Hash hash, std::initializer_list<std::span<const std::uint8_t>> pieces);

// Iterates `hash` as Office does to stretch a password: h = H(salt + password), then `spinCount`
// times h = H(iteration number, 32-bit little-endian + h). Gives up between rounds when the read
// is asked to stop.
Bytes stretchPassword(Hash hash, std::span<const std::uint8_t> salt,
                      std::span<const std::uint8_t> password, std::uint32_t spinCount);

Bytes hmac(Hash hash, std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// PBKDF2 with HMAC over `hash`.
Bytes pbkdf2(Hash hash, std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
             std::uint32_t iterations, std::size_t keySize);

enum class Cipher { AesEcb, AesCbc, BlowfishCfb, DesCbc, TripleDesCbc, Rc2Cbc };

// The size of `cipher`'s blocks: 16 bytes for AES, 8 for DES, triple DES and RC2, 1 for a stream
// mode.
std::size_t blockSize(Cipher cipher);

// Decrypts `data` with `key` (and `iv`, unless ECB); the key's size picks AES-128, 192 or 256,
// triple DES with two keys (16 bytes) or three (24), and RC2's key length, all its bits
// effective.
// Without padding, the data must fill whole blocks; with it, the padding is checked and removed.
// Returns false for a key, IV or data of the wrong size, or padding that doesn't check.
bool decrypt(Cipher cipher, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
             std::span<const std::uint8_t> data, bool padded, Bytes& out);

// The password as UTF-16LE, as Office hashes it.
Bytes utf16le(const QString& password);

// Compares in time that doesn't depend on where the first difference lies.
bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace cellgrain::host::crypto
