#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <functional>
#include <limits>

#include "host/cfb/encryption_header.h"
#include "host/cfb/office_encryption.h"
#include "host/core/bytes.h"
#include "host/core/host_error.h"
#include "host/core/password_search.h"
#include "host/xls/biff.h"
#include "host/xls/xor_obfuscation.h"

namespace cellgrain::host::xls {

Rc4::Rc4(std::span<const std::uint8_t> key) {
    for (int k = 0; k < 256; ++k) s_[k] = static_cast<std::uint8_t>(k);
    std::uint8_t j = 0;
    for (std::size_t k = 0; k < 256; ++k) {
        j = static_cast<std::uint8_t>(j + s_[k] + key[k % key.size()]);
        std::swap(s_[k], s_[j]);
    }
}

std::uint8_t Rc4::next() {
    i_ = static_cast<std::uint8_t>(i_ + 1);
    j_ = static_cast<std::uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    return s_[static_cast<std::uint8_t>(s_[i_] + s_[j_])];
}

void Rc4::apply(std::span<std::uint8_t> data) {
    for (auto& byte : data) byte ^= next();
}

void Rc4::skip(std::size_t count) {
    while (count-- > 0) next();
}

namespace {

// MS-XLS 2.2.10: Excel encrypts a workbook without a password to open (for example one whose
// structure alone is protected) with the same default password as Office Open XML workbooks.
using cfb::kDefaultPassword;

// MS-XLS 2.2.10: the key changes at every 1024-byte boundary of the stream.
constexpr std::size_t kBlockSize = 1024;

// Excel takes at most 15 characters for the password of an xls workbook; a longer one is not
// tried.
constexpr qsizetype kMaxPasswordLength = 15;

QByteArray passwordBytes(const QString& password) {
    QByteArray out;
    for (const QChar c : password) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

QByteArray hash(QCryptographicHash::Algorithm algorithm, const QByteArray& data) {
    return QCryptographicHash::hash(data, algorithm);
}

QByteArray blockBytes(std::uint32_t block) {
    QByteArray out(4, '\0');
    for (int k = 0; k < 4; ++k) out[k] = static_cast<char>((block >> (8 * k)) & 0xFF);
    return out;
}

std::span<const std::uint8_t> asSpan(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()),
            static_cast<std::size_t>(b.size())};
}

[[noreturn]] void encrypted(const QString& why) {
    throw HostError(HostError::Kind::Encrypted, why);
}

QByteArray asBytes(std::span<const std::uint8_t> b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
QByteArray bytesAt(std::span<const std::uint8_t> b, std::size_t at, std::size_t n) {
    return asBytes(b.subspan(at, n));
}

// Checks the password verifier: decrypting verifier and its hash with block 0's key must give a
// verifier whose hash matches.
bool verifierMatches(const QByteArray& key, QByteArray verifier, QByteArray verifierHash,
                     QCryptographicHash::Algorithm algorithm) {
    Rc4 rc4(asSpan(key));
    rc4.apply({reinterpret_cast<std::uint8_t*>(verifier.data()),
               static_cast<std::size_t>(verifier.size())});
    rc4.apply({reinterpret_cast<std::uint8_t*>(verifierHash.data()),
               static_cast<std::size_t>(verifierHash.size())});
    return hash(algorithm, verifier) == verifierHash;
}

// Records MS-XLS 2.2.10 leaves unencrypted: BOF, FILEPASS, USREXCL, FILELOCK, INTERFACEHDR,
// RRDINFO, RRDHEAD.
bool neverEncrypted(std::uint16_t type) {
    switch (type) {
        case kRecordBof:
        case kRecordFilePass:
        case 0x0194:
        case 0x0195:
        case 0x00E1:
        case 0x0196:
        case 0x0138:
            return true;
        default:
            return false;
    }
}

// Calls `decrypt(from, to, length)` for the encrypted bytes of each record of length `length`:
// its data, except in the records left in clear and the stream position of a sheet (the first 4
// bytes of BOUNDSHEET).
template <class Decrypt>
void forEachEncryptedRange(std::vector<std::uint8_t>& stream, const Decrypt& decrypt) {
    std::size_t pos = 0;
    std::size_t stopDue = 0;
    while (pos + 4 <= stream.size()) {
        strideStopPoint(pos, stopDue);
        const std::uint16_t type = le16(stream, pos);
        const std::size_t length = le16(stream, pos + 2);
        const std::size_t dataStart = pos + 4;
        const std::size_t dataEnd = std::min(dataStart + length, stream.size());
        if (!neverEncrypted(type)) {
            const std::size_t from =
                type == kRecordBoundSheet ? std::min(dataStart + 4, dataEnd) : dataStart;
            decrypt(from, dataEnd, length);
        }
        pos = dataStart + length;
    }
}

}  // namespace

void decryptWorkbookStream(std::vector<std::uint8_t>& stream,
                           std::span<const std::uint8_t> filePass,
                           std::span<const QString> passwords) {
    // MS-XLS 2.4.117 FilePass: wEncryptionType 0 is XOR obfuscation, 1 is RC4 followed by the
    // encryption header, whose version tells RC4 (1.1) from CryptoAPI RC4 (2.2, 3.2, 4.2).
    if (filePass.size() < 2) encrypted("its encryption header is missing");
    if (le16(filePass, 0) == 0) {
        if (filePass.size() < 6) encrypted("its XOR obfuscation header is truncated");
        deobfuscate(stream, le16(filePass, 2), le16(filePass, 4), passwords);
        return;
    }
    if (le16(filePass, 0) != 1 || filePass.size() < 6) encrypted("it uses an unknown encryption");
    const std::uint16_t major = le16(filePass, 2);
    const std::uint16_t minor = le16(filePass, 4);

    // The key of each block under a password, or none when the password doesn't fit.
    using BlockKey = std::function<QByteArray(std::uint32_t)>;
    std::function<BlockKey(const QByteArray&)> keysFor;
    if (major == 1 && minor == 1) {
        // MS-OFFCRYPTO 2.3.6.1 header: salt, encrypted verifier, encrypted verifier hash (16
        // bytes each). 2.3.6.2: the password's MD5 truncated to 5 bytes is repeated 16 times with
        // the salt and hashed again; each block's key is the MD5 of that hash's first 5 bytes
        // and the block number.
        if (filePass.size() < 6 + 48) encrypted("its RC4 encryption header is truncated");
        keysFor = [filePass](const QByteArray& password) -> BlockKey {
            const QByteArray salt = bytesAt(filePass, 6, 16);
            const QByteArray h0 = hash(QCryptographicHash::Md5, password).left(5);
            QByteArray buffer;
            for (int k = 0; k < 16; ++k) buffer += h0 + salt;
            const QByteArray h1 = hash(QCryptographicHash::Md5, buffer).left(5);
            BlockKey blockKey = [h1](std::uint32_t block) {
                return hash(QCryptographicHash::Md5, h1 + blockBytes(block));
            };
            if (!verifierMatches(blockKey(0), bytesAt(filePass, 22, 16), bytesAt(filePass, 38, 16),
                                 QCryptographicHash::Md5)) {
                return {};
            }
            return blockKey;
        };
    } else if (major >= 2 && major <= 4 && minor == 2) {
        // MS-OFFCRYPTO 2.3.5.1 header: flags, header size, EncryptionHeader (2.3.2), then the
        // EncryptionVerifier (2.3.3): salt size, salt, verifier, hash size, verifier hash.
        const cfb::EncryptionHeader header = cfb::parseEncryptionHeader(
            filePass.subspan(6), "its CryptoAPI encryption header is truncated",
            "its CryptoAPI encryption header is damaged");
        const std::uint32_t keyBits = header.keyBits == 0 ? 40 : header.keyBits;
        if ((header.algorithm != 0x6801 && header.algorithm != 0) ||
            (header.hash != 0x8004 && header.hash != 0) || keyBits < 40 || keyBits > 128 ||
            keyBits % 8 != 0) {
            encrypted("it uses an unsupported CryptoAPI encryption");
        }
        const cfb::EncryptionVerifier verifier =
            header.verifier(20, "its CryptoAPI password verifier is damaged");
        // MS-OFFCRYPTO 2.3.5.2: H0 = SHA-1(salt + password); a block's key is the first
        // keyBits of SHA-1(H0 + block), a 40-bit key being padded with zeros to 128 bits.
        keysFor = [verifier, keyBits](const QByteArray& password) -> BlockKey {
            const QByteArray h0 = hash(QCryptographicHash::Sha1, asBytes(verifier.salt) + password);
            BlockKey blockKey = [h0, keyBits](std::uint32_t block) {
                QByteArray key =
                    hash(QCryptographicHash::Sha1, h0 + blockBytes(block)).left(keyBits / 8);
                if (keyBits == 40) key.append(11, '\0');
                return key;
            };
            if (!verifierMatches(blockKey(0), asBytes(verifier.verifier),
                                 asBytes(verifier.verifierHash), QCryptographicHash::Sha1)) {
                return {};
            }
            return blockKey;
        };
    } else {
        encrypted(QString("it uses an unknown encryption (version %1.%2)").arg(major).arg(minor));
    }
    BlockKey blockKey;
    const QString byDefault = QString::fromUtf16(kDefaultPassword);
    // A try costs a few hashes, no stretching.
    if (!tryPasswords(passwords, &byDefault, kMaxPasswordLength, 1, 1,
                      [&](const QString& password) {
                          blockKey = keysFor(passwordBytes(password));
                          return static_cast<bool>(blockKey);
                      })) {
        throw HostError::needsPassword("it is protected by a password", !passwords.empty());
    }

    // The keystream runs over the whole stream, record headers included, and restarts with a new
    // key at every 1024-byte boundary; only record data is encrypted, and the stream position
    // of a sheet (the first 4 bytes of BOUNDSHEET) is left in clear.
    std::uint32_t block = 0;
    std::size_t keyPos = 0;  // keystream bytes used in the current block
    Rc4 rc4(asSpan(blockKey(0)));
    auto xorRange = [&](std::size_t from, std::size_t to) {
        while (from < to) {
            const std::uint32_t wanted = static_cast<std::uint32_t>(from / kBlockSize);
            if (wanted != block || from % kBlockSize < keyPos) {
                block = wanted;
                rc4 = Rc4(asSpan(blockKey(block)));
                keyPos = 0;
            }
            const std::size_t inBlock = from % kBlockSize;
            rc4.skip(inBlock - keyPos);
            const std::size_t n = std::min(to - from, kBlockSize - inBlock);
            rc4.apply({stream.data() + from, n});
            keyPos = inBlock + n;
            from += n;
        }
    };
    forEachEncryptedRange(
        stream, [&](std::size_t from, std::size_t to, std::size_t) { xorRange(from, to); });
}

void deobfuscate(std::vector<std::uint8_t>& stream, std::uint16_t key, std::uint16_t verifier,
                 std::span<const QString> passwords) {
    const auto fits = [&](const std::vector<std::uint8_t>& password) {
        return !password.empty() && xorKey(password) == key && xorVerifier(password) == verifier;
    };
    std::vector<std::uint8_t> password;
    const QString byDefault = QString::fromUtf16(kDefaultPassword);
    if (!tryPasswords(passwords, &byDefault, std::numeric_limits<qsizetype>::max(), 1, 1,
                      [&](const QString& given) {
                          password = xorPasswordBytes(given);
                          return fits(password);
                      })) {
        throw HostError::needsPassword("it is protected by a password", !passwords.empty());
    }
    // Each record's data runs through the array from the place its position and its length
    // give.
    const XorArray array = xorArray(password);
    forEachEncryptedRange(stream, [&](std::size_t from, std::size_t to, std::size_t length) {
        for (std::size_t at = from; at < to; ++at) {
            stream[at] = xorDecryptByte(stream[at], array, at + length);
        }
    });
}

}  // namespace cellgrain::host::xls
