/*
 * Builds, for tests, the EncryptionInfo and EncryptedPackage streams of an encrypted Office Open
 * XML package; the tests then place both streams in a compound file. The detail helpers hash data,
 * stretch a password by repeated hashing, write little-endian words and UTF-16 text, and encrypt
 * with AES or with an OpenSSL CBC cipher. standardEncrypted and agileEncrypted combine these
 * helpers in the same way: derive keys from the password, encrypt the package behind an 8-byte
 * size prefix, and write a descriptor holding the salts and an encrypted verifier. All salts,
 * verifiers and the agile secret key are fixed, so equal inputs give equal bytes.
 */
#pragma once

// Encrypts an Office Open XML package as Office does, for tests only: the EncryptionInfo and
// EncryptedPackage streams of standard encryption (AES-ECB, SHA-1) and of agile encryption
// (AES, DES, triple DES or RC2 in CBC mode, MD5 to SHA-512, segments and HMAC), written from the
// format's description with fixed salts so that a test's file is the same on every run.

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <QByteArray>
#include <QString>

namespace cellgrain::test {

// The two stream payloads: info becomes EncryptionInfo and package becomes EncryptedPackage, with
// the size prefix already in place.
struct OfficeStreams {
    QByteArray info, package;
};

namespace office_encryption_detail {

// The output is sized from the digest itself, so the result has the digest's full length: 20 bytes
// for SHA-1 and 64 for SHA-512.
inline QByteArray digest(const EVP_MD* md, const QByteArray& data) {
    QByteArray out(EVP_MD_get_size(md), '\0');
    unsigned int n = 0;
    EVP_Digest(data.constData(), std::size_t(data.size()),
               reinterpret_cast<unsigned char*>(out.data()), &n, md, nullptr);
    return out;
}

// The least significant byte comes first: le32(0x24) gives 24 00 00 00, and le32(50000) gives 50
// C3 00 00.
inline QByteArray le32(std::uint32_t v) {
    QByteArray out(4, '\0');
    for (int k = 0; k < 4; ++k) out[k] = char(v >> (8 * k));
    return out;
}

// Copies QString's UTF-16 code units in host order, two bytes each, with no terminator; on a
// little-endian host "ab" gives 61 00 62 00.
inline QByteArray utf16(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Hashes the salt followed by the UTF-16 password once, then hashes `spins` more times; each round
// hashes the round index as a 4-byte little-endian word followed by the previous hash. With spins
// 0 only the first hash is returned.
inline QByteArray stretch(const EVP_MD* md, const QByteArray& salt, const QString& password,
                          std::uint32_t spins) {
    QByteArray h = digest(md, salt + utf16(password));
    for (std::uint32_t i = 0; i < spins; ++i) h = digest(md, le32(i) + h);
    return h;
}

// AES without padding; the data is padded with zeros to whole blocks first.
inline QByteArray aes(bool cbc, const QByteArray& key, const QByteArray& iv, QByteArray data) {
    // Rounds up to a whole number of 16-byte blocks: 17 bytes become 32, 16 stay 16, and 0 stays
    // 0, which gives an empty output.
    data.resize((data.size() + 15) / 16 * 16, '\0');
    // The key length picks the variant: 16 bytes gives AES-128, 24 gives AES-192, and any other
    // length gives AES-256.
    const EVP_CIPHER* cipher = key.size() == 16   ? (cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb())
                               : key.size() == 24 ? (cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb())
                                                  : (cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // ECB takes no IV, so iv is ignored, and may be empty, when cbc is false.
    EVP_EncryptInit_ex(ctx, cipher, nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       cbc ? reinterpret_cast<const unsigned char*>(iv.constData()) : nullptr);
    // With padding off the output is exactly as long as the zero-padded input, so out needs no
    // room for an extra block and no final call is made.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(data.size(), '\0');
    int n = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// A block cipher in CBC mode by OpenSSL's name ("DES-CBC", "RC2-CBC": all of an RC2 key's bits
// effective), fetched with the legacy provider loaded for the call; no padding, the data padded
// with zeros to whole blocks first.
inline QByteArray cbc(const char* name, const QByteArray& key, const QByteArray& iv,
                      QByteArray data) {
    // A private library context means the legacy provider loaded here does not touch the default
    // context used elsewhere. The default provider is loaded alongside it, because once a provider
    // is loaded explicitly into a context, the default one is no longer loaded automatically.
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(context, "legacy");
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(context, "default");
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(context, name, nullptr);
    // The fetched cipher's block size sets the padding: 8 bytes for DES, triple DES and RC2, and
    // 16 for AES. For example, 100 bytes with 8-byte blocks become 104.
    const qsizetype block = EVP_CIPHER_get_block_size(cipher);
    data.resize((data.size() + block - 1) / block * block, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The first init gives only the cipher, so the key length, and for RC2 the effective bits, can
    // be set before the second init supplies the key and IV.
    EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_set_key_length(ctx, int(key.size()));
    // RC2's effective key bits are set to the full key length, for example 128 bits for a 16-byte
    // key.
    if (QByteArray(name).startsWith("RC2")) {
        std::size_t bits = std::size_t(key.size()) * 8;
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &bits),
            OSSL_PARAM_construct_end()};
        EVP_CIPHER_CTX_set_params(ctx, params);
    }
    EVP_EncryptInit_ex2(ctx, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                        reinterpret_cast<const unsigned char*>(iv.constData()), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(data.size(), '\0');
    int n = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    OSSL_PROVIDER_unload(standard);
    OSSL_PROVIDER_unload(legacy);
    OSSL_LIB_CTX_free(context);
    return out;
}

// Cuts the input to size, or pads it with 0x36 bytes. A 64-byte SHA-512 hash fitted to 32 keeps
// its first 32 bytes; a 20-byte SHA-1 hash fitted to 32 gains twelve 0x36 bytes.
inline QByteArray fitted(QByteArray b, qsizetype size) {
    if (b.size() > size) b.truncate(size);
    while (b.size() < size) b.append(char(0x36));
    return b;
}

// The 8-byte prefix of EncryptedPackage: the plain package size as a 32-bit little-endian word,
// followed by four zero bytes.
inline QByteArray sizePrefix(const QByteArray& package) {
    return le32(std::uint32_t(package.size())) + QByteArray(4, '\0');
}

}  // namespace office_encryption_detail

// Standard encryption with AES-128 and the 50,000 rounds of SHA-1.
inline OfficeStreams standardEncrypted(const QByteArray& package, const QString& password) {
    using namespace office_encryption_detail;
    const QByteArray salt = QByteArray::fromHex("0123456789abcdeffedcba9876543210");
    // The stretched hash, with block number 0 appended, is hashed once more; the result is the
    // 20-byte value the key is made from.
    const QByteArray h = digest(EVP_sha1(), stretch(EVP_sha1(), salt, password, 50000) + le32(0));
    // h is XORed into 64 bytes of 0x36 and into 64 bytes of 0x5C, and each buffer is then hashed.
    // h's 20 bytes change only the first 20 bytes of each buffer.
    QByteArray inner(64, char(0x36)), outer(64, char(0x5C));
    for (int i = 0; i < h.size(); ++i) {
        inner[i] = char(inner[i] ^ h[i]);
        outer[i] = char(outer[i] ^ h[i]);
    }
    // The two 20-byte hashes make 40 bytes; the first 16 of them form the AES-128 key.
    const QByteArray key = (digest(EVP_sha1(), inner) + digest(EVP_sha1(), outer)).left(16);
    const QByteArray verifier = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // Eight 32-bit words, then a UTF-16 name with a two-byte terminator. The algorithm sits at
    // offset 8, the hash at 12 and the key bits (128) at 16, the offsets the header test writes
    // and the parser reads.
    QByteArray header = le32(0x24) + le32(0) + le32(0x660E) + le32(0x8004) + le32(128) +
                        le32(0x18) + le32(0) + le32(0) + utf16(QStringLiteral("Test")) +
                        QByteArray(2, '\0');
    OfficeStreams out;
    // Layout: version bytes, the flags word, the header's size, the header itself, then the
    // verifier. The header size is 42 here: eight words, four UTF-16 characters and the
    // terminator. The verifier is salt size 16, the salt, the encrypted 16-byte verifier, hash
    // size 20, and the encrypted SHA-1 of the verifier; AES pads those 20 bytes to 32.
    out.info = QByteArray::fromHex("03000200") + le32(0x24) + le32(std::uint32_t(header.size())) +
               header + le32(16) + salt + aes(false, key, {}, verifier) + le32(20) +
               aes(false, key, {}, digest(EVP_sha1(), verifier));
    // The whole package is encrypted in ECB with no IV and zero-padded to 16 bytes; the prefix
    // records the plain size so a reader can drop the padding.
    out.package = sizePrefix(package) + aes(false, key, {}, package);
    return out;
}

// The cipher and hash of an agile descriptor, as it names them and as OpenSSL does.
struct AgileScheme {
    // The descriptor's names and OpenSSL's names for the same algorithms differ, so both are kept.
    // keyBits and blockSize must match opensslCipher, because keys and IVs are sized from these
    // fields and not from the cipher.
    const char* cipher = "AES";
    const char* opensslCipher = "AES-256-CBC";
    int keyBits = 256;
    int blockSize = 16;
    const char* hash = "SHA512";
    const char* opensslHash = "SHA512";
};

// Agile encryption with AES-256 and `spins` rounds of SHA-512 unless `scheme` says otherwise, as
// Office 2013 and later write it (with 100,000 rounds); the HMAC of the encrypted package is
// included.
inline OfficeStreams agileEncrypted(const QByteArray& package, const QString& password,
                                    std::uint32_t spins = 1000, const AgileScheme& scheme = {}) {
    using namespace office_encryption_detail;
    // Looked up by name, so any digest OpenSSL knows can be used; the hashSize written to the
    // descriptor comes from this digest.
    const EVP_MD* md = EVP_get_digestbyname(scheme.opensslHash);
    const int keySize = scheme.keyBits / 8, block = scheme.blockSize;
    const auto encrypt = [&](const QByteArray& key, const QByteArray& iv, const QByteArray& data) {
        return cbc(scheme.opensslCipher, key, iv, data);
    };
    const QByteArray keySalt = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabacadaeafb0");
    const QByteArray passwordSalt = QByteArray::fromHex("b1de4fb528a10e0cba0c66ae1fe29387");
    // A fixed secret, cut to the key size: 32 bytes for AES-256, 16 for AES-128, 8 for DES.
    const QByteArray secret =
        QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
            .left(keySize);
    // Stretched once and shared by the three password encryptions below, which differ only in the
    // block value appended.
    const QByteArray stretched = stretch(md, passwordSalt, password, spins);
    // Each value gets its own key: the hash of the stretched hash followed by an 8-byte block
    // value, fitted to the key size. The IV is the password salt fitted to the block size, for
    // example its first 8 bytes for DES.
    auto passwordEncrypt = [&](const char* blockHex, const QByteArray& value) {
        const QByteArray key =
            fitted(digest(md, stretched + QByteArray::fromHex(blockHex)), keySize);
        return encrypt(key, fitted(passwordSalt, block), value);
    };
    const QByteArray verifierInput = QByteArray::fromHex("c1c2c3c4c5c6c7c8c9cacbcccdcecfd0");
    // IVs come from hashing the key salt followed by a block value, fitted to the block size.
    // Segment i uses le32(i); the HMAC key and the HMAC value each use their own 8-byte value.
    auto ivFor = [&](const QByteArray& b) { return fitted(digest(md, keySalt + b), block); };

    OfficeStreams out;
    // The stream starts with the plain size, and the HMAC below covers this prefix as well as the
    // segments.
    out.package = sizePrefix(package);
    // Each 4096-byte piece of the plain package is encrypted on its own, with the secret and the
    // IV of its index. A 9000-byte package gives segments 0, 1 and 2; the last is 808 bytes,
    // padded to a whole block. An empty package gets only the prefix.
    for (qsizetype at = 0, i = 0; at < package.size(); at += 4096, ++i) {
        out.package += encrypt(secret, ivFor(le32(std::uint32_t(i))), package.mid(at, 4096));
    }
    const int hashSize = EVP_MD_get_size(md);
    // A fixed HMAC key of the hash's size, all 0xEE bytes, so the output repeats from run to run.
    const QByteArray hmacKey(hashSize, char(0xEE));
    QByteArray hmacValue(hashSize, '\0');
    unsigned int n = 0;
    // The HMAC covers the whole encrypted stream, prefix included, so flipping any byte of it
    // changes the value.
    HMAC(md, hmacKey.constData(), int(hmacKey.size()),
         reinterpret_cast<const unsigned char*>(out.package.constData()),
         std::size_t(out.package.size()), reinterpret_cast<unsigned char*>(hmacValue.data()), &n);
    // The HMAC key and the HMAC value are both stored encrypted with the secret, each under its
    // own IV.
    const QByteArray encryptedHmacKey =
        encrypt(secret, ivFor(QByteArray::fromHex("5f2da7697cb39e93")), hmacKey);
    const QByteArray encryptedHmacValue =
        encrypt(secret, ivFor(QByteArray::fromHex("a05b7f46e438b608")), hmacValue);
    // Attributes shared by keyData and the password encryptor. The text ends in a space so
    // saltValue can follow; saltSize 16 matches both fixed salts.
    const QByteArray cipher = "cipherAlgorithm=\"" + QByteArray(scheme.cipher) +
                              "\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" +
                              scheme.hash + "\" saltSize=\"16\" blockSize=\"" +
                              QByteArray::number(block) + "\" keyBits=\"" +
                              QByteArray::number(scheme.keyBits) + "\" hashSize=\"" +
                              QByteArray::number(hashSize) + "\" ";
    // Assembled as plain text. The tests edit it by search and replace, so spellings such as
    // spinCount="1000", saltValue=" and "AES" matter to them.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
        "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<keyData " +
        cipher + "saltValue=\"" + keySalt.toBase64() +
        "\"/>"
        "<dataIntegrity encryptedHmacKey=\"" +
        encryptedHmacKey.toBase64() + "\" encryptedHmacValue=\"" + encryptedHmacValue.toBase64() +
        "\"/>"
        "<keyEncryptors><keyEncryptor "
        "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<p:encryptedKey spinCount=\"" +
        QByteArray::number(spins) + "\" " + cipher + "saltValue=\"" + passwordSalt.toBase64() +
        "\" encryptedVerifierHashInput=\"" +
        passwordEncrypt("feb1ab5af7218e97", verifierInput).toBase64() +
        "\" encryptedVerifierHashValue=\"" +
        passwordEncrypt("d74d2ced0fab6838", digest(md, verifierInput)).toBase64() +
        "\" encryptedKeyValue=\"" + passwordEncrypt("14bb1d44831772c7", secret).toBase64() +
        "\"/></keyEncryptor></keyEncryptors></encryption>";
    // Eight header bytes, then the XML with no length field. The tests treat the first byte as the
    // major version: setting it to 9 is reported as version 9.4.
    out.info = QByteArray::fromHex("0400040040000000") + xml;
    return out;
}

}  // namespace cellgrain::test
