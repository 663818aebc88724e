#include "host/open/other_formats.h"

#include <QByteArray>
#include <QString>
#include <algorithm>

#include "host/core/bytes.h"

namespace cellgrain::host {

namespace {

HostError unsupported(const char* what) {
    return {HostError::Kind::Unsupported, QString::fromLatin1(what)};
}
HostError notAWorkbook(const char* what) {
    return {HostError::Kind::NotAWorkbook, QString::fromLatin1(what)};
}

// The Lotus worksheet file formats (WKS, WK1, WK3 and later) and Quattro Pro's DOS formats open
// with a BOF record: type 0, then its length, then the file's version.
std::optional<HostError> lotusFamily(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || le16(bytes, 0) != 0) return std::nullopt;
    const std::uint16_t length = le16(bytes, 2), version = le16(bytes, 4);
    if (length == 2 && version >= 0x0404 && version <= 0x0406) {
        return unsupported("it is a Lotus 1-2-3 spreadsheet");
    }
    if (length == 2 && (version == 0x5120 || version == 0x5121)) {
        return unsupported("it is a Quattro Pro spreadsheet");
    }
    if (length == 0x1A && version >= 0x1000 && version <= 0x1005) {
        return unsupported("it is a Lotus 1-2-3 spreadsheet");
    }
    return std::nullopt;
}

// Whether the first bytes look like text: no NUL, and no control characters but the usual
// white space (and the DOS end-of-file mark). Any 8-bit encoding passes.
bool looksLikeText(std::span<const std::uint8_t> head) {
    return std::all_of(head.begin(), head.end(), [](std::uint8_t c) {
        return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1A;
    });
}

}  // namespace

std::optional<HostError> otherFormatOf(std::span<const std::uint8_t> bytes) {
    if (auto lotus = lotusFamily(bytes)) return lotus;
    if (bytes.size() >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        return notAWorkbook("it is a text file (UTF-16)");
    }
    std::span<const std::uint8_t> head = bytes.first(std::min<std::size_t>(bytes.size(), 4096));
    if (head.size() >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        head = head.subspan(3);  // a UTF-8 byte order mark
    }
    const QByteArray text =
        QByteArray(reinterpret_cast<const char*>(head.data()), static_cast<qsizetype>(head.size()));
    const QByteArray lower = text.trimmed().toLower();
    if (text.startsWith("%PDF-")) return notAWorkbook("it is a PDF document");
    if (!looksLikeText(head)) return std::nullopt;
    if (text.startsWith("{\\rtf")) return notAWorkbook("it is a Rich Text document");
    if (text.startsWith("ID;P")) return unsupported("it is a SYLK (symbolic link) file");
    if (text.startsWith("TABLE\r\n0,1") || text.startsWith("TABLE\n0,1")) {
        return unsupported("it is a DIF (data interchange format) file");
    }
    if (lower.contains("urn:schemas-microsoft-com:office:spreadsheet")) {
        return unsupported("it is an XML Spreadsheet 2003 file");
    }
    if (lower.startsWith("<!doctype html") || lower.startsWith("<html") ||
        lower.startsWith("<table") || (lower.startsWith("<") && lower.contains("<html"))) {
        return unsupported("it is a web page (HTML)");
    }
    if (lower.startsWith("<?xml")) return notAWorkbook("it is an XML document");
    return notAWorkbook("it is a text file");
}

}  // namespace cellgrain::host
