// Encrypts a BIFF8 workbook stream under a password as Excel does, for tests only: a FILEPASS
// record after the globals' BOF, every sheet's stream position moved past it, and the data of
// each record but those kept in clear encrypted, either with XOR obfuscation or with CryptoAPI
// RC4 (128-bit keys, a new key at every 1024 bytes of the stream).
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include "host/xls/biff.h"
#include "host/xls/xor_obfuscation.h"

namespace cellgrain::test {

// The stream with FILEPASS (`filePass`, its data) inserted, and `encrypt(at, to, length)` called
// for the encrypted bytes of each record of data length `length`.
template <class Encrypt>
QByteArray withFilePass(const QByteArray& plain, const QByteArray& filePass, Encrypt encrypt) {
    const auto u16 = [](const QByteArray& b, qsizetype at) {
        return int(std::uint8_t(b[at])) | int(std::uint8_t(b[at + 1])) << 8;
    };
    QByteArray record("\x2F\x00", 2);
    record.append(char(filePass.size() & 0xFF)).append(char(filePass.size() >> 8)).append(filePass);
    const qsizetype firstLength = u16(plain, 2);
    QByteArray out = plain.left(4 + firstLength) + record + plain.mid(4 + firstLength);
    for (qsizetype pos = 0; pos + 4 <= out.size();) {
        const int type = u16(out, pos);
        const qsizetype length = u16(out, pos + 2);
        const qsizetype data = pos + 4;
        qsizetype from = data;
        if (type == 0x0085) {  // BOUNDSHEET: its sheet's position, in clear
            std::uint32_t at = 0;
            for (int k = 0; k < 4; ++k) at |= std::uint32_t(std::uint8_t(out[data + k])) << 8 * k;
            at += std::uint32_t(record.size());
            for (int k = 0; k < 4; ++k) out[data + k] = char((at >> 8 * k) & 0xFF);
            from = data + 4;
        }
        const bool clear = type == 0x0809 || type == 0x002F || type == 0x0194 || type == 0x0195 ||
                           type == 0x00E1 || type == 0x0196 || type == 0x0138;
        if (!clear) encrypt(out, from, std::min(data + length, out.size()), length);
        pos = data + length;
    }
    return out;
}

inline QByteArray xorObfuscated(const QByteArray& plain, const QString& password) {
    using namespace cellgrain::host::xls;
    const std::vector<std::uint8_t> bytes = xorPasswordBytes(password);
    const XorArray array = xorArray(bytes);
    QByteArray filePass(2, '\0');
    for (const std::uint16_t value : {xorKey(bytes), xorVerifier(bytes)}) {
        filePass.append(char(value & 0xFF)).append(char(value >> 8));
    }
    return withFilePass(
        plain, filePass, [&](QByteArray& out, qsizetype from, qsizetype to, qsizetype length) {
            for (qsizetype at = from; at < to; ++at) {
                out[at] =
                    char(xorEncryptByte(std::uint8_t(out[at]), array, std::size_t(at + length)));
            }
        });
}

inline QByteArray cryptoApiEncrypted(const QByteArray& plain, const QString& password) {
    using cellgrain::host::xls::Rc4;
    const auto le32 = [](std::uint32_t v) {
        QByteArray b(4, '\0');
        for (int k = 0; k < 4; ++k) b[k] = char((v >> 8 * k) & 0xFF);
        return b;
    };
    const auto sha1 = [](const QByteArray& b) {
        return QCryptographicHash::hash(b, QCryptographicHash::Sha1);
    };
    const auto rc4 = [](const QByteArray& key) {
        return Rc4(
            {reinterpret_cast<const std::uint8_t*>(key.constData()), std::size_t(key.size())});
    };
    const auto apply = [](Rc4& cipher, QByteArray& b, qsizetype from = 0, qsizetype n = -1) {
        cipher.apply(
            {reinterpret_cast<std::uint8_t*>(b.data()) + from, std::size_t(n < 0 ? b.size() : n)});
    };
    QByteArray utf16;
    for (const QChar c : password)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const QByteArray salt("0123456789abcdef");
    const QByteArray h0 = sha1(salt + utf16);
    const auto blockKey = [&](std::uint32_t block) { return sha1(h0 + le32(block)).left(16); };

    // The verifier and its hash, encrypted in one keystream with block 0's key.
    QByteArray verifier("a verifier, 16 b"), verifierHash = sha1(verifier);
    Rc4 first = rc4(blockKey(0));
    apply(first, verifier);
    apply(first, verifierHash);
    QByteArray header = le32(0x04) + le32(0) + le32(0x6801) + le32(0x8004) + le32(128) + le32(1) +
                        le32(0) + le32(0) + QByteArray(2, '\0');
    const QByteArray filePass = QByteArray("\x01\x00\x04\x00\x02\x00", 6) + le32(0x04) +
                                le32(std::uint32_t(header.size())) + header + le32(16) + salt +
                                verifier + le32(20) + verifierHash;
    return withFilePass(plain, filePass,
                        [&](QByteArray& out, qsizetype from, qsizetype to, qsizetype) {
                            // Each block of 1024 bytes of the stream has its own keystream,
                            // which runs over the bytes left in clear too.
                            while (from < to) {
                                const qsizetype block = from / 1024, offset = from % 1024;
                                const qsizetype n = std::min(to - from, 1024 - offset);
                                Rc4 cipher = rc4(blockKey(std::uint32_t(block)));
                                cipher.skip(std::size_t(offset));
                                apply(cipher, out, from, n);
                                from += n;
                            }
                        });
}

}  // namespace cellgrain::test
