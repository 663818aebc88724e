/*
 * Wraps OpenSSL for reading encrypted workbooks: digests, Office's password stretching, HMAC,
 * PBKDF2, and decryption in block or stream modes. Each digest and each legacy cipher is fetched
 * once into a function-local static and reused on every call. The legacy ciphers come from a
 * library context of their own, created on first use. The long loops (stretching rounds, and
 * decryption in 1 MB pieces) call readStopPoint, so a read asked to stop is not held up. Key
 * material kept in SecretBytes is wiped with OPENSSL_cleanse before its storage is released or
 * replaced.
 */
#include "host/core/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

#include "host/core/read_stop.h"

namespace cellgrain::host::crypto {

// OPENSSL_cleanse is used because the compiler may not drop it as a dead store, unlike a plain
// memset.
SecretBytes::~SecretBytes() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    // The self-move guard keeps the buffer from being wiped and then moved into itself.
    if (this != &other) {
        // The key held so far is wiped before the incoming buffer takes its place.
        if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

namespace {

// Each digest is fetched once: a digest named by EVP_sha512() and its kin is fetched again at every
// EVP_DigestInit, which costs more than hashing the few bytes of one round of a password's
// stretching.
const EVP_MD* mdOf(Hash hash) {
    // Each static is set once, on the first call; C++ makes that first initialization thread-safe.
    // A failed fetch leaves that pointer null for the rest of the process.
    static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    static EVP_MD* const sha384 = EVP_MD_fetch(nullptr, "SHA384", nullptr);
    static EVP_MD* const sha512 = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    switch (hash) {
        case Hash::Md5:
            return md5;
        case Hash::Sha1:
            return sha1;
        case Hash::Sha256:
            return sha256;
        case Hash::Sha384:
            return sha384;
        case Hash::Sha512:
            return sha512;
    }
    // An enum value outside the listed ones falls back to SHA-1.
    return sha1;
}

struct MdContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Blowfish, DES and RC2 live in OpenSSL's legacy provider, loaded once into a library context of
// its own so that the default one stays as the system configures it; only these ciphers are
// fetched from it.
OSSL_LIB_CTX* legacyContext() {
    // Yields null if the context can't be created or either provider fails to load. legacyCipher
    // then returns null, and decrypt refuses DES, Blowfish and RC2.
    static OSSL_LIB_CTX* const context = [] {
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        if (c == nullptr || OSSL_PROVIDER_load(c, "legacy") == nullptr ||
            OSSL_PROVIDER_load(c, "default") == nullptr) {
            return static_cast<OSSL_LIB_CTX*>(nullptr);
        }
        return c;
    }();
    return context;
}
const EVP_CIPHER* legacyCipher(const char* name) {
    OSSL_LIB_CTX* context = legacyContext();
    return context == nullptr ? nullptr : EVP_CIPHER_fetch(context, name, nullptr);
}
const EVP_CIPHER* blowfishCfb() {
    // Fetched on the first call only; a failure stays null, so decrypt returns false for every
    // later call with this cipher.
    static const EVP_CIPHER* const cipher = legacyCipher("BF-CFB");
    return cipher;
}
const EVP_CIPHER* desCbc() {
    static const EVP_CIPHER* const cipher = legacyCipher("DES-CBC");
    return cipher;
}
const EVP_CIPHER* rc2Cbc() {
    static const EVP_CIPHER* const cipher = legacyCipher("RC2-CBC");
    return cipher;
}

}  // namespace

bool hashNamed(std::string_view name, Hash& out) {
    struct Named {
        std::string_view name;
        Hash hash;
    };
    static constexpr Named kNames[] = {
        {"SHA1", Hash::Sha1},      {"SHA-1", Hash::Sha1},     {"SHA256", Hash::Sha256},
        {"SHA-256", Hash::Sha256}, {"SHA384", Hash::Sha384},  {"SHA-384", Hash::Sha384},
        {"SHA512", Hash::Sha512},  {"SHA-512", Hash::Sha512}, {"MD5", Hash::Md5}};
    // The match is exact and case-sensitive: "sha256" is not found. On false, `out` is left
    // untouched.
    for (const Named& n : kNames) {
        if (n.name == name) {
            out = n.hash;
            return true;
        }
    }
    return false;
}

// The size comes from the fetched digest, for example 64 for SHA-512 and 20 for SHA-1.
std::size_t hashSize(Hash hash) { return static_cast<std::size_t>(EVP_MD_get_size(mdOf(hash))); }

Bytes digest(Hash hash, std::initializer_list<std::span<const std::uint8_t>> pieces) {
    const MdContext context(EVP_MD_CTX_new());
    Bytes out(hashSize(hash));
    unsigned int size = 0;
    EVP_DigestInit_ex2(context.get(), mdOf(hash), nullptr);
    // The pieces form one stream, so {salt, password} hashes the same as their concatenation.
    for (const auto piece : pieces) EVP_DigestUpdate(context.get(), piece.data(), piece.size());
    EVP_DigestFinal_ex(context.get(), out.data(), &size);
    return out;
}

Bytes stretchPassword(Hash hash, std::span<const std::uint8_t> salt,
                      std::span<const std::uint8_t> password, std::uint32_t spinCount) {
    // The result has spinCount + 1 hashes in all: for 100000 spins, 100001.
    Bytes h = digest(hash, {salt, password});
    const MdContext context(EVP_MD_CTX_new());
    const EVP_MD* md = mdOf(hash);
    unsigned int size = 0;
    for (std::uint32_t i = 0; i < spinCount; ++i) {
        // The stop check runs when i's low 16 bits are all set, so once every 65,536 rounds, first
        // at i = 65535.
        if ((i & 0xFFFF) == 0xFFFF) readStopPoint();
        // The round number goes in little-endian: i = 258 gives {0x02, 0x01, 0x00, 0x00}.
        const std::uint8_t iteration[4] = {
            static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
            static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 24)};
        // One context is reinitialized each round instead of being allocated anew.
        EVP_DigestInit_ex2(context.get(), md, nullptr);
        EVP_DigestUpdate(context.get(), iteration, sizeof iteration);
        EVP_DigestUpdate(context.get(), h.data(), h.size());
        // The new hash overwrites h in place; this works because h was fully fed to the digest
        // above and keeps the digest's size.
        EVP_DigestFinal_ex(context.get(), h.data(), &size);
    }
    return h;
}

Bytes hmac(Hash hash, std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    // The buffer starts at the largest digest size and is trimmed to the actual one, for example
    // 32 bytes for SHA-256. An empty result means failure.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (HMAC(mdOf(hash), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
             out.data(), &size) == nullptr) {
        return {};
    }
    out.resize(size);
    return out;
}

Bytes pbkdf2(Hash hash, std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
             std::uint32_t iterations, std::size_t keySize) {
    Bytes out(keySize);
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                          static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), mdOf(hash),
                          static_cast<int>(keySize), out.data()) != 1) {
        // An empty result signals failure, so callers must check the size before using the key.
        return {};
    }
    return out;
}

namespace {

// RC2 keeps a count of effective key bits apart from the key's length: all of the key's.
bool setRc2KeyBits(EVP_CIPHER_CTX* context, std::size_t keySize) {
    // A 16-byte key gives 128 effective bits, so the count matches the whole key length set just
    // before.
    std::size_t bits = keySize * 8;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &bits),
                                 OSSL_PARAM_construct_end()};
    return EVP_CIPHER_CTX_set_params(context, params) == 1;
}

}  // namespace

std::size_t blockSize(Cipher cipher) {
    switch (cipher) {
        case Cipher::AesEcb:
        case Cipher::AesCbc:
            return 16;
        case Cipher::BlowfishCfb:
            // A size of 1 lets decrypt's whole-block check accept data of any length for this
            // stream mode.
            return 1;
        case Cipher::DesCbc:
        case Cipher::TripleDesCbc:
        case Cipher::Rc2Cbc:
            break;
    }
    return 8;
}

bool decrypt(Cipher cipher, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
             std::span<const std::uint8_t> data, bool padded, Bytes& out) {
    const EVP_CIPHER* evp = nullptr;
    const std::size_t block = blockSize(cipher);
    switch (cipher) {
        case Cipher::AesEcb:
        case Cipher::AesCbc: {
            const bool ecb = cipher == Cipher::AesEcb;
            // An AES key of any other length leaves evp null, so the checks below return false.
            if (key.size() == 16) evp = ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
            if (key.size() == 24) evp = ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
            if (key.size() == 32) evp = ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
            break;
        }
        case Cipher::BlowfishCfb:
            // A stream mode: any length, a 16-byte key as LibreOffice derives it, 8-byte IV.
            evp = blowfishCfb();
            if (iv.size() != 8 || key.empty() || key.size() > 56) return false;
            break;
        case Cipher::DesCbc:
            if (key.size() == 8) evp = desCbc();
            break;
        case Cipher::TripleDesCbc:
            if (key.size() == 16) evp = EVP_des_ede_cbc();
            if (key.size() == 24) evp = EVP_des_ede3_cbc();
            break;
        case Cipher::Rc2Cbc:
            // RC2 keys from 5 to 128 bytes are accepted; the key length is applied to the context
            // further down.
            if (key.size() >= 5 && key.size() <= 128) evp = rc2Cbc();
            break;
    }
    // A chained mode starts from an IV of one block.
    const bool chained = cipher != Cipher::AesEcb && cipher != Cipher::BlowfishCfb;
    // AES-CBC needs a 16-byte IV, and DES, triple DES and RC2 need 8 bytes. An IV passed to
    // AES-ECB is ignored.
    if (chained && iv.size() != block) return false;
    // Padded data can't be empty, because padding always occupies at least one block.
    if (evp == nullptr || data.size() % block != 0 || (padded && data.empty())) return false;
    const CipherContext context(EVP_CIPHER_CTX_new());
    // Initialization comes in two steps. The cipher is set first, without a key, so the key length
    // (and RC2's effective bits) can be changed before the key itself is applied.
    if (context == nullptr ||
        EVP_DecryptInit_ex2(context.get(), evp, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())) != 1 ||
        (cipher == Cipher::Rc2Cbc && !setRc2KeyBits(context.get(), key.size())) ||
        EVP_DecryptInit_ex2(context.get(), nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                            nullptr) != 1) {
        return false;
    }
    EVP_CIPHER_CTX_set_padding(context.get(), padded ? 1 : 0);
    // One block of headroom beyond the input is left; the final resize trims it. For example, 32
    // padded AES bytes whose last block is all padding end as 16.
    out.resize(data.size() + block);
    int written = 0, last = 0;
    // In pieces, so that a large package's decryption gives up soon when the read must stop.
    constexpr std::size_t kPiece = 1u << 20;
    std::size_t done = 0;
    // readStopPoint runs before each 1 MB piece, so a 10 MB package is checked ten times. Each
    // piece fits the int length that OpenSSL takes.
    while (done < data.size()) {
        readStopPoint();
        const std::size_t n = std::min(kPiece, data.size() - done);
        int piece = 0;
        if (EVP_DecryptUpdate(context.get(), out.data() + written, &piece, data.data() + done,
                              static_cast<int>(n)) != 1) {
            return false;
        }
        written += piece;
        done += n;
    }
    // With padding on, this is the step that rejects padding that doesn't check.
    if (EVP_DecryptFinal_ex(context.get(), out.data() + written, &last) != 1) return false;
    out.resize(static_cast<std::size_t>(written + last));
    return true;
}

Bytes utf16le(const QString& password) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(password.size()) * 2);
    // Each UTF-16 unit is written low byte first, and surrogate pairs stay as two units: U+00E9
    // becomes E9 00.
    for (const QChar c : password) {
        out.push_back(static_cast<std::uint8_t>(c.unicode() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    }
    return out;
}

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Sizes that differ return false at once; only a comparison of equal-length contents takes
    // constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace cellgrain::host::crypto
