// Obfuscates a BIFF8 workbook stream with XOR under a password, as Excel does for "Excel 97-2003
// compatible" encryption: a FILEPASS record after the globals' BOF, every sheet's stream position
// moved past it, and the data of each record but those kept in clear obfuscated. Only for tests.
#pragma once

#include <QByteArray>
#include <QString>

#include "host/xls/xor_obfuscation.h"

namespace cellgrain::test {

inline QByteArray xorObfuscated(const QByteArray& plain, const QString& password) {
    using namespace cellgrain::host::xls;
    const auto u16 = [](const QByteArray& b, qsizetype at) {
        return int(std::uint8_t(b[at])) | int(std::uint8_t(b[at + 1])) << 8;
    };
    const std::vector<std::uint8_t> bytes = xorPasswordBytes(password);
    const std::uint16_t key = xorKey(bytes), verifier = xorVerifier(bytes);
    const XorArray array = xorArray(bytes);
    QByteArray filePass("\x2F\x00\x06\x00\x00\x00", 6);
    for (const std::uint16_t value : {key, verifier}) {
        filePass.append(char(value & 0xFF)).append(char(value >> 8));
    }
    const qsizetype firstLength = u16(plain, 2);
    QByteArray out = plain.left(4 + firstLength) + filePass + plain.mid(4 + firstLength);
    for (qsizetype pos = 0; pos + 4 <= out.size();) {
        const int type = u16(out, pos);
        const qsizetype length = u16(out, pos + 2);
        const qsizetype data = pos + 4;
        qsizetype from = data;
        if (type == 0x0085) {  // BOUNDSHEET: its sheet's position, in clear
            std::uint32_t at = 0;
            for (int k = 0; k < 4; ++k) at |= std::uint32_t(std::uint8_t(out[data + k])) << 8 * k;
            at += std::uint32_t(filePass.size());
            for (int k = 0; k < 4; ++k) out[data + k] = char((at >> 8 * k) & 0xFF);
            from = data + 4;
        }
        const bool clear = type == 0x0809 || type == 0x002F || type == 0x0194 || type == 0x0195 ||
                           type == 0x00E1 || type == 0x0196 || type == 0x0138;
        for (qsizetype at = from; !clear && at < data + length && at < out.size(); ++at) {
            out[at] = char(xorEncryptByte(std::uint8_t(out[at]), array, std::size_t(at + length)));
        }
        pos = data + length;
    }
    return out;
}

}  // namespace cellgrain::test
