#include "host/cfb/agile_encryption.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <string>

#include "host/core/bytes.h"
#include "host/core/host_error.h"
#include "host/core/xml_stream.h"

namespace cellgrain::host::cfb {

namespace {

using crypto::Bytes;
using crypto::SecretBytes;

[[noreturn]] void refused(const QString& why) { throw HostError(HostError::Kind::Encrypted, why); }

// Office allows at most this many rounds; more would only make a hostile file costly to open.
constexpr std::uint32_t kMaxSpinCount = 10'000'000;
constexpr std::size_t kSegment = 4096;

// MS-OFFCRYPTO 2.3.4.11, 2.3.4.13, 2.3.4.14: the block keys of the verifier, the package key
// and the integrity check.
constexpr std::uint8_t kVerifierInputBlock[] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
constexpr std::uint8_t kVerifierValueBlock[] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
constexpr std::uint8_t kKeyValueBlock[] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
constexpr std::uint8_t kHmacKeyBlock[] = {0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6};
constexpr std::uint8_t kHmacValueBlock[] = {0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33};

// What a keyData or encryptedKey element says about its cipher and hash.
struct CipherParameters {
    crypto::Cipher cipher = crypto::Cipher::AesCbc;
    crypto::Hash hash = crypto::Hash::Sha1;
    std::size_t hashSize = 0;
    std::size_t keySize = 0;
    std::size_t blockSize = 0;
    Bytes salt;
};

// `bytes` cut or padded with 0x36 to `size`, as the descriptor's keys and IVs are.
Bytes fitted(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0x36);
    return bytes;
}

// The agile descriptor's elements, read from its XML.
class Descriptor final : public XmlStream::Handler {
public:
    CipherParameters keyData, passwordKey;
    std::uint32_t spinCount = 0;
    Bytes verifierHashInput, verifierHashValue, keyValue, hmacKey, hmacValue;
    bool sawKeyData = false, sawPasswordKey = false, sawIntegrity = false;

    void startElement(std::string_view name, const char** attrs) override {
        const ExpatAttributes a{attrs};
        if (name == "keyData" && !sawKeyData) {
            sawKeyData = true;
            keyData = parameters(a);
        } else if (name == "dataIntegrity" && !sawIntegrity) {
            sawIntegrity = true;
            hmacKey = base64(a["encryptedHmacKey"]);
            hmacValue = base64(a["encryptedHmacValue"]);
        } else if (name == "encryptedKey" && !sawPasswordKey) {
            // Only the password's key encryptor has its elements in a namespace the reader knows;
            // a certificate's arrives nameless.
            sawPasswordKey = true;
            passwordKey = parameters(a);
            spinCount = number(a["spinCount"]);
            verifierHashInput = base64(a["encryptedVerifierHashInput"]);
            verifierHashValue = base64(a["encryptedVerifierHashValue"]);
            keyValue = base64(a["encryptedKeyValue"]);
        }
    }
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}

private:
    static std::uint32_t number(std::string_view text) {
        std::uint32_t n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size()) {
            refused("its encryption descriptor is damaged (a number)");
        }
        return n;
    }
    static Bytes base64(std::string_view text) {
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray(text.data(), static_cast<qsizetype>(text.size())),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty()) {
            refused("its encryption descriptor is damaged (a key or salt)");
        }
        return Bytes(decoded.decoded.begin(), decoded.decoded.end());
    }
    // The block ciphers Office's agile encryption names, in CBC mode, with the key sizes each
    // takes: from `minBits` to `maxBits` in steps of `stepBits` (RC2: 40 to 128, a byte at a time).
    struct NamedCipher {
        std::string_view name;
        crypto::Cipher cipher;
        std::uint32_t minBits, maxBits, stepBits;
        bool takes(std::uint32_t bits) const {
            return bits >= minBits && bits <= maxBits && (bits - minBits) % stepBits == 0;
        }
    };
    static const NamedCipher* cipherNamed(std::string_view name) {
        using crypto::Cipher;
        static constexpr NamedCipher kCiphers[] = {
            {"AES", Cipher::AesCbc, 128, 256, 64},
            {"DES", Cipher::DesCbc, 64, 64, 8},
            {"3DES", Cipher::TripleDesCbc, 192, 192, 8},
            {"3DES_112", Cipher::TripleDesCbc, 128, 128, 8},
            {"RC2", Cipher::Rc2Cbc, 40, 128, 8},
        };
        for (const NamedCipher& c : kCiphers) {
            if (c.name == name) return &c;
        }
        return nullptr;
    }

    static CipherParameters parameters(const ExpatAttributes& a) {
        CipherParameters p;
        const NamedCipher* cipher = cipherNamed(a["cipherAlgorithm"]);
        if (cipher == nullptr || a["cipherChaining"] != "ChainingModeCBC") {
            refused("it uses an encryption the host doesn't decrypt (not AES in CBC mode)");
        }
        if (!crypto::hashNamed(a["hashAlgorithm"], p.hash)) {
            refused("it uses an encryption the host doesn't decrypt (its hash)");
        }
        const std::uint32_t keyBits = number(a["keyBits"]);
        if (!cipher->takes(keyBits)) refused("its encryption descriptor is damaged (key size)");
        p.cipher = cipher->cipher;
        p.keySize = keyBits / 8;
        p.hashSize = crypto::hashSize(p.hash);
        p.blockSize = number(a["blockSize"]);
        p.salt = base64(a["saltValue"]);
        if (p.blockSize != crypto::blockSize(p.cipher) || number(a["hashSize"]) != p.hashSize ||
            number(a["saltSize"]) != p.salt.size() || p.salt.size() < 1 || p.salt.size() > 64) {
            refused("its encryption descriptor is damaged (sizes)");
        }
        return p;
    }
};

class AgileEncryption final : public PackageEncryption {
public:
    explicit AgileEncryption(std::span<const std::uint8_t> info) {
        // Version (4), reserved (4), then the XML descriptor.
        XmlStream xml(descriptor_, "EncryptionInfo");
        xml.feed(reinterpret_cast<const char*>(info.data() + 8), info.size() - 8, true);
        if (!descriptor_.sawKeyData || !descriptor_.sawPasswordKey) {
            refused("its encryption descriptor has no password key");
        }
        if (descriptor_.spinCount > kMaxSpinCount) {
            refused("its encryption descriptor is damaged (too many rounds)");
        }
        // The verifier and the key it guards fill whole blocks, each long enough for what it
        // holds: fields of other sizes would turn away every password as a wrong one.
        const CipherParameters& p = descriptor_.passwordKey;
        const auto holds = [&p](const Bytes& field, std::size_t size) {
            return field.size() % p.blockSize == 0 && field.size() >= size;
        };
        if (!holds(descriptor_.verifierHashInput, p.salt.size()) ||
            !holds(descriptor_.verifierHashValue, p.hashSize) ||
            !holds(descriptor_.keyValue, descriptor_.keyData.keySize)) {
            refused("its encryption descriptor is damaged (sizes)");
        }
    }

    SecretBytes keyFor(const QString& password) const override {
        const CipherParameters& p = descriptor_.passwordKey;
        const SecretBytes stretched(crypto::stretchPassword(
            p.hash, p.salt, crypto::utf16le(password), descriptor_.spinCount));
        // MS-OFFCRYPTO 2.3.4.11: each value has its own key, the stretched hash with its block.
        const auto decryptWith = [&](std::span<const std::uint8_t> block, const Bytes& data,
                                     Bytes& out) {
            const SecretBytes key(
                fitted(crypto::digest(p.hash, {stretched.view(), block}), p.keySize));
            return crypto::decrypt(p.cipher, key.view(), fitted(p.salt, p.blockSize), data, false,
                                   out);
        };
        Bytes input, value, keyValue;
        if (!decryptWith(kVerifierInputBlock, descriptor_.verifierHashInput, input) ||
            !decryptWith(kVerifierValueBlock, descriptor_.verifierHashValue, value) ||
            input.size() < p.salt.size() || value.size() < p.hashSize) {
            return {};
        }
        input.resize(p.salt.size());
        const Bytes expected = crypto::digest(p.hash, {input});
        if (!crypto::sameBytes(expected, std::span(value).first(p.hashSize))) return {};
        if (!decryptWith(kKeyValueBlock, descriptor_.keyValue, keyValue) ||
            keyValue.size() < descriptor_.keyData.keySize) {
            // The password fits but the key it guards is damaged: no password can do better.
            throw HostError(HostError::Kind::Encrypted,
                            "its encryption descriptor is damaged (the package key)");
        }
        keyValue.resize(descriptor_.keyData.keySize);
        return SecretBytes(std::move(keyValue));
    }

    std::uint32_t rounds() const override { return descriptor_.spinCount; }

    std::vector<std::uint8_t> decryptPackage(
        const SecretBytes& key, std::span<const std::uint8_t> encrypted) const override {
        const CipherParameters& k = descriptor_.keyData;
        if (encrypted.size() < 8) throw HostError::damaged("the encrypted package is cut short");
        checkIntegrity(key, encrypted);
        const std::uint64_t size = le64(encrypted, 0);
        const auto data = encrypted.subspan(8);
        if (size > data.size()) throw HostError::damaged("the encrypted package is cut short");
        // 2.3.4.15: segments of 4096 bytes, each with the IV hashed from the salt and its index.
        Bytes plain, segment;
        plain.reserve(data.size());
        for (std::size_t at = 0, index = 0; at < size; at += kSegment, ++index) {
            const std::size_t length =
                std::min<std::size_t>(kSegment, (data.size() - at) / k.blockSize * k.blockSize);
            const std::uint8_t block[4] = {
                static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
            const Bytes iv = fitted(crypto::digest(k.hash, {k.salt, block}), k.blockSize);
            if (length == 0 || !crypto::decrypt(k.cipher, key.view(), iv, data.subspan(at, length),
                                                false, segment)) {
                throw HostError::damaged("the encrypted package is cut short");
            }
            plain.insert(plain.end(), segment.begin(), segment.end());
        }
        plain.resize(static_cast<std::size_t>(size));
        return plain;
    }

private:
    // 2.3.4.14: the HMAC of the whole encrypted stream, under a key kept with the package key.
    // A descriptor without one (some writers leave it out) is not checked.
    void checkIntegrity(const SecretBytes& key, std::span<const std::uint8_t> encrypted) const {
        if (!descriptor_.sawIntegrity) return;
        const CipherParameters& k = descriptor_.keyData;
        const auto valueOf = [&](std::span<const std::uint8_t> block, const Bytes& data) {
            Bytes out;
            const Bytes iv = fitted(crypto::digest(k.hash, {k.salt, block}), k.blockSize);
            if (!crypto::decrypt(k.cipher, key.view(), iv, data, false, out) ||
                out.size() < k.hashSize) {
                throw HostError::damaged("the encrypted package's integrity check is damaged");
            }
            out.resize(k.hashSize);
            return out;
        };
        const SecretBytes hmacKey(valueOf(kHmacKeyBlock, descriptor_.hmacKey));
        const Bytes expected = valueOf(kHmacValueBlock, descriptor_.hmacValue);
        const auto holds = [&](std::span<const std::uint8_t> bytes) {
            return crypto::sameBytes(crypto::hmac(k.hash, hmacKey.view(), bytes), expected);
        };
        if (holds(encrypted)) return;
        // A stream longer than its package (its chain holds more than the package, under a
        // directory size that doesn't fit it) is checked over the package's own bytes too: its
        // length, then its size in whole blocks.
        const std::uint64_t size = le64(encrypted, 0);
        if (size < encrypted.size()) {
            const std::size_t whole =
                8 + (static_cast<std::size_t>(size) + k.blockSize - 1) / k.blockSize * k.blockSize;
            if (whole < encrypted.size() && holds(encrypted.first(whole))) return;
        }
        throw HostError::damaged(
            "the encrypted package fails its integrity check (it was changed or damaged)");
    }

    Descriptor descriptor_;
};

}  // namespace

std::unique_ptr<PackageEncryption> agileEncryption(std::span<const std::uint8_t> info) {
    return std::make_unique<AgileEncryption>(info);
}

}  // namespace cellgrain::host::cfb
