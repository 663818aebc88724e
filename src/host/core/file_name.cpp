#include "host/core/file_name.h"

#include <sys/stat.h>

#include <cstdint>

namespace cellgrain::host {

namespace {

constexpr char16_t kKeptByteBase = 0xDC00;

// A kept byte is a lone low surrogate in the kept range; the low half of a surrogate pair is text.
bool isKeptByte(QStringView text, qsizetype i) {
    const char16_t unit = text[i].unicode();
    return unit >= 0xDC80 && unit <= 0xDCFF && !(i > 0 && text[i - 1].isHighSurrogate());
}

// Length of the valid UTF-8 sequence at bytes[at], or 0 when the byte there starts none
// (overlong forms, encoded surrogates and code points past U+10FFFF are not valid).
qsizetype validSequence(QByteArrayView bytes, qsizetype at, char32_t& code) {
    const auto byte = [&](qsizetype k) { return static_cast<std::uint8_t>(bytes[at + k]); };
    const std::uint8_t lead = byte(0);
    qsizetype length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

QString fileNameFromBytes(QByteArrayView bytes) {
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t code = 0;
        const qsizetype length = validSequence(bytes, at, code);
        if (length == 0) {
            name +=
                QChar(static_cast<char16_t>(kKeptByteBase + static_cast<std::uint8_t>(bytes[at])));
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(static_cast<char16_t>(code));
        }
        at += length;
    }
    return name;
}

QByteArray fileNameToBytes(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        // A run without kept bytes is plain text; only the kept bytes are turned back into bytes.
        if (isKeptByte(name, i)) {
            bytes += static_cast<char>(name[i].unicode() - kKeptByteBase);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && !isKeptByte(name, end)) ++end;
        bytes += QStringView(name).mid(i, end - i).toUtf8();
        i = end;
    }
    return bytes;
}

QString shownText(const QString& text) {
    QString shown = text;  // shared, not copied, unless a kept byte is replaced
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isKeptByte(text, i)) shown[i] = QChar(QChar::ReplacementCharacter);
    }
    return shown;
}

FileKind fileKindOf(const QString& path) {
    struct stat status {};
    if (stat(fileNameToBytes(path).constData(), &status) != 0) return FileKind::Missing;
    if (S_ISREG(status.st_mode)) return FileKind::Regular;
    if (S_ISDIR(status.st_mode)) return FileKind::Folder;
    return FileKind::Other;
}

}  // namespace cellgrain::host
