// Workbooks whose number formats are hostile, written byte by byte in the three formats whose
// style sheets list custom codes: xlsx (styles.xml), xls (FORMAT and XF records) and xlsb
// (styles.bin). Shared by the hostile-input tests, bench_hostile and the file writer of
// bench/make_hostile_formats.cpp.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/xls/compound_builder.h"
#include "raw_zip.h"

namespace cellgrain::test {

// One sheet of numbers. Custom codes take the ids 164, 165, ... in order.
struct FormatBook {
    std::vector<QString> codes;
    std::vector<int> cellFormats;  // per cell format: an index into `codes`, or -1 for General
    struct Cell {
        std::uint32_t cellFormat = 0;
        double value = 0;
    };
    std::vector<Cell> cells;  // column A from row 1 (xls: the next column after 65536 rows)
};

namespace hostile_formats {

inline QByteArray le16(std::uint32_t v) {
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}
inline QByteArray le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
inline QByteArray f64(double v) {
    QByteArray out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
}
inline std::uint32_t formatId(const FormatBook& book, std::size_t cellFormat) {
    const int code = book.cellFormats[cellFormat];
    return code < 0 ? 0 : 164 + static_cast<std::uint32_t>(code);
}

inline QByteArray xmlEscaped(const QString& text) {
    return text.toHtmlEscaped().replace(u'"', QStringLiteral("&quot;")).toUtf8();
}

// A BIFF8 record; a body longer than a record holds goes on in CONTINUE records, each starting
// with the flag byte of the string it continues (the code's characters are single bytes).
inline QByteArray biffRecord(std::uint32_t type, const QByteArray& body, bool stringTail) {
    constexpr qsizetype kMax = 8224;
    QByteArray out = le16(type) + le16(static_cast<std::uint32_t>(std::min(body.size(), kMax))) +
                     body.left(kMax);
    for (qsizetype at = kMax; at < body.size();) {
        const QByteArray flag = stringTail ? QByteArray(1, '\0') : QByteArray();
        const QByteArray piece = body.mid(at, kMax - flag.size());
        out += le16(0x003C) + le16(static_cast<std::uint32_t>(flag.size() + piece.size())) + flag +
               piece;
        at += piece.size();
    }
    return out;
}

// An xlsb record: a 1- or 2-byte type and a 7-bit-group size.
inline QByteArray xlsbRecord(std::uint32_t type, const QByteArray& body = {}) {
    QByteArray out(1, char((type & 0x7F) | (type >= 0x80 ? 0x80 : 0)));
    if (type >= 0x80) out += char(type >> 7);
    auto size = static_cast<std::uint32_t>(body.size());
    do {
        out += char((size & 0x7F) | (size >= 0x80 ? 0x80 : 0));
        size >>= 7;
    } while (size != 0);
    return out + body;
}
inline QByteArray xlsbWide(const QString& s) {
    return le32(static_cast<std::uint32_t>(s.size())) +
           QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

inline QByteArray relationshipsXml(const QByteArray& inner) {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           inner + "</Relationships>";
}
inline QByteArray relationshipXml(const QByteArray& id, const QByteArray& kind,
                                  const QByteArray& target) {
    return R"(<Relationship Id=")" + id + R"(" Target=")" + target +
           R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" +
           kind + R"("/>)";
}

}  // namespace hostile_formats

// A one-sheet xlsx package of the style sheet's content (inside styleSheet) and the sheet's rows
// (inside sheetData).
inline QByteArray xlsxPackage(const QByteArray& styles, const QByteArray& rows) {
    using namespace hostile_formats;
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rootRels = relationshipsXml(
        R"(<Relationship Id="rId1" Target="xl/workbook.xml" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"/>)");
    const QByteArray workbook =
        "<workbook xmlns=\"" + main + "\" " +
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name="S1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels =
        relationshipsXml(relationshipXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                         relationshipXml("rId2", "styles", "styles.xml"));
    return rawZip(
        {deflatedEntry("_rels/.rels", rootRels), deflatedEntry("xl/workbook.xml", workbook),
         deflatedEntry("xl/_rels/workbook.xml.rels", rels),
         deflatedEntry("xl/styles.xml",
                       "<styleSheet xmlns=\"" + main + "\">" + styles + "</styleSheet>"),
         deflatedEntry("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + main + "\"><sheetData>" +
                                                       rows + "</sheetData></worksheet>")});
}

inline QByteArray xlsxOf(const FormatBook& book) {
    using namespace hostile_formats;
    QByteArray styles = "<numFmts>";
    for (std::size_t i = 0; i < book.codes.size(); ++i) {
        styles += R"(<numFmt numFmtId=")" + QByteArray::number(164 + i) + R"(" formatCode=")" +
                  xmlEscaped(book.codes[i]) + R"("/>)";
    }
    styles += "</numFmts><cellXfs>";
    for (std::size_t i = 0; i < book.cellFormats.size(); ++i) {
        styles += R"(<xf numFmtId=")" + QByteArray::number(formatId(book, i)) + R"("/>)";
    }
    styles += "</cellXfs>";
    QByteArray rows;
    for (std::size_t i = 0; i < book.cells.size(); ++i) {
        const QByteArray row = QByteArray::number(i + 1);
        rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\" s=\"" +
                QByteArray::number(book.cells[i].cellFormat) + "\"><v>" +
                QByteArray::number(book.cells[i].value, 'g', 17) + "</v></c></row>";
    }
    return xlsxPackage(styles, rows);
}

inline QByteArray xlsOf(const FormatBook& book) {
    using namespace hostile_formats;
    auto bof = [](std::uint32_t kind) {
        return biffRecord(0x0809, le16(0x0600) + le16(kind) + QByteArray(12, '\0'), false);
    };
    QByteArray globals = bof(0x0005);
    for (std::size_t i = 0; i < book.codes.size(); ++i) {
        const QByteArray chars = book.codes[i].toLatin1();
        globals += biffRecord(0x041E,
                              le16(164 + static_cast<std::uint32_t>(i)) +
                                  le16(static_cast<std::uint32_t>(chars.size())) + '\0' + chars,
                              true);
    }
    for (std::size_t i = 0; i < book.cellFormats.size(); ++i) {
        globals +=
            biffRecord(0x00E0, le16(0) + le16(formatId(book, i)) + QByteArray(16, '\0'), false);
    }
    const qsizetype sheetEntry = globals.size() + 4;
    globals += biffRecord(0x0085, le32(0) + '\0' + '\0' + char(2) + '\0' + "S1", false);
    globals += biffRecord(0x000A, {}, false);
    globals.replace(sheetEntry, 4, le32(static_cast<std::uint32_t>(globals.size())));
    QByteArray sheet = bof(0x0010);
    for (std::size_t i = 0; i < book.cells.size(); ++i) {
        const auto row = static_cast<std::uint32_t>(i % 65536), col = std::uint32_t(i / 65536);
        sheet += biffRecord(
            0x0203,
            le16(row) + le16(col) + le16(book.cells[i].cellFormat) + f64(book.cells[i].value),
            false);
    }
    sheet += biffRecord(0x000A, {}, false);
    return buildCompound({{QStringLiteral("Workbook"), globals + sheet}}).bytes;
}

inline QByteArray xlsbOf(const FormatBook& book) {
    using namespace hostile_formats;
    QByteArray styles;
    for (std::size_t i = 0; i < book.codes.size(); ++i) {
        styles +=
            xlsbRecord(44, le16(164 + static_cast<std::uint32_t>(i)) + xlsbWide(book.codes[i]));
    }
    styles += xlsbRecord(617);
    for (std::size_t i = 0; i < book.cellFormats.size(); ++i) {
        styles += xlsbRecord(47, le16(0) + le16(formatId(book, i)) + QByteArray(12, '\0'));
    }
    styles += xlsbRecord(618);
    QByteArray rows;
    for (std::size_t i = 0; i < book.cells.size(); ++i) {
        rows += xlsbRecord(0, le32(static_cast<std::uint32_t>(i)) + QByteArray(21, '\0')) +
                xlsbRecord(5, le32(0) + le32(book.cells[i].cellFormat) + f64(book.cells[i].value));
    }
    const QByteArray sheet =
        xlsbRecord(129) + xlsbRecord(145) + rows + xlsbRecord(146) + xlsbRecord(130);
    const QByteArray workbook = xlsbRecord(
        156, le32(0) + le32(0) + xlsbWide(QStringLiteral("rId1")) + xlsbWide(QStringLiteral("S1")));
    const QByteArray rels =
        relationshipsXml(relationshipXml("rId1", "worksheet", "worksheets/sheet1.bin") +
                         relationshipXml("rId2", "styles", "styles.bin"));
    return rawZip({deflatedEntry("xl/workbook.bin", workbook),
                   deflatedEntry("xl/_rels/workbook.bin.rels", rels),
                   deflatedEntry("xl/styles.bin", styles),
                   deflatedEntry("xl/worksheets/sheet1.bin", sheet)});
}

}  // namespace cellgrain::test
