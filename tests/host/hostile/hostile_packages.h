// Workbook packages built from descriptions of attacks, for the hostile-input tests and the
// benchmark that times their refusals: the parts every package needs, and the hostile packages
// whose handling must stay quick.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "host/core/xml_stream.h"
#include "raw_zip.h"

namespace cellgrain::test {

inline std::span<const std::uint8_t> bytesOf(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()),
            static_cast<std::size_t>(b.size())};
}

inline const QByteArray kRootRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Target="xl/workbook.xml" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"/>)"
    R"(</Relationships>)";

inline QByteArray relationship(const QByteArray& id, const QByteArray& kind,
                               const QByteArray& target) {
    return R"(<Relationship Id=")" + id + R"(" Target=")" + target +
           R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" +
           kind + R"("/>)";
}

inline QByteArray relationships(const QByteArray& inner) {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           inner + "</Relationships>";
}

inline QByteArray workbookXml(const QByteArray& sheets) {
    return R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
           "<sheets>" +
           sheets + "</sheets></workbook>";
}

inline QByteArray sheetEntry(int n, const QByteArray& rid) {
    return R"(<sheet name="S)" + QByteArray::number(n) + R"(" sheetId=")" + QByteArray::number(n) +
           R"(" r:id=")" + rid + R"("/>)";
}

inline QByteArray sheetXml(const QByteArray& cells) {
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
           "<sheetData><row r=\"1\">" +
           cells + "</row></sheetData></worksheet>";
}

// A one-sheet workbook whose sheet (and, if given, shared strings) are the entries given.
inline std::vector<RawEntry> oneSheetPackage(const RawEntry& sheet,
                                             const RawEntry* strings = nullptr) {
    QByteArray rels = relationship("rId1", "worksheet", "worksheets/sheet1.xml");
    if (strings != nullptr) rels += relationship("rId2", "sharedStrings", "sharedStrings.xml");
    std::vector<RawEntry> entries = {
        deflatedEntry("_rels/.rels", kRootRels),
        deflatedEntry("xl/workbook.xml", workbookXml(sheetEntry(1, "rId1"))),
        deflatedEntry("xl/_rels/workbook.xml.rels", relationships(rels)),
        sheet,
    };
    if (strings != nullptr) entries.push_back(*strings);
    return entries;
}

// A package one of whose parts honestly declares more than a part may hold, and that part.
struct DeclaredTooLarge {
    const char* name;
    QByteArray bytes;
    QString part;
};

inline std::vector<DeclaredTooLarge> packagesDeclaringTooMuch() {
    std::vector<DeclaredTooLarge> packages;
    RawEntry sheet = deflatedEntry("xl/worksheets/sheet1.xml", sheetXml({}));
    RawEntry bomb = sheet;
    bomb.declared = 0xFFFFFFF0u;  // a 4 GB sheet
    packages.push_back({"4 GB sheet", rawZip(oneSheetPackage(bomb)), "xl/worksheets/sheet1.xml"});
    RawEntry strings = deflatedEntry("xl/sharedStrings.xml", "<sst/>");
    strings.declared = 3072ull << 20;
    packages.push_back(
        {"3 GB shared strings", rawZip(oneSheetPackage(sheet, &strings)), "xl/sharedStrings.xml"});
    RawEntry rels = deflatedEntry("xl/_rels/workbook.xml.rels", relationships({}));
    rels.declared = 65u << 20;
    auto entries = oneSheetPackage(sheet);
    entries[2] = rels;
    packages.push_back({"65 MB relationships", rawZip(entries), "xl/_rels/workbook.xml.rels"});
    return packages;
}

// A sheet of 4 MB of cells whose headers declare 637 bytes.
inline QByteArray sheetInflatingPastItsDeclaredSize() {
    RawEntry sheet = deflatedEntry("xl/worksheets/sheet1.xml",
                                   sheetXml(QByteArray("<c><v>1</v></c>").repeated(1 << 18)));
    sheet.declared = 637;
    return rawZip(oneSheetPackage(sheet));
}

// Ten thousand sheets pointing at one part of a thousand cells, through one relationship or
// through one each.
inline QByteArray packageOfSheetsSharingOnePart(bool oneRelationship) {
    QByteArray sheets, rels;
    for (int i = 1; i <= 10000; ++i) {
        const QByteArray id = oneRelationship ? "rId1" : "rId" + QByteArray::number(i);
        sheets += sheetEntry(i, id);
        if (!oneRelationship || i == 1) {
            rels += relationship(id, "worksheet", "worksheets/sheet1.xml");
        }
    }
    QByteArray cells;
    for (int c = 0; c < 1000; ++c) cells += "<c><v>" + QByteArray::number(c) + "</v></c>";
    return rawZip({
        deflatedEntry("_rels/.rels", kRootRels),
        deflatedEntry("xl/workbook.xml", workbookXml(sheets)),
        deflatedEntry("xl/_rels/workbook.xml.rels", relationships(rels)),
        deflatedEntry("xl/worksheets/sheet1.xml", sheetXml(cells)),
    });
}

// The length of the very long tokens below: 32 MB.
inline constexpr std::size_t kLongToken = 32u << 20;

// An element with a very long attribute value, and one with a very long text run.
inline QByteArray longAttributeDocument() {
    return "<a v=\"" + QByteArray(kLongToken, 'x') + "\"/>";
}
inline QByteArray longTextDocument() { return "<a>" + QByteArray(kLongToken, 'y') + "</a>"; }

// Feeds `doc` to `stream` in the small pieces a part inflates in, then ends it.
inline void feedInPieces(host::XmlStream& stream, const QByteArray& doc) {
    constexpr qsizetype kPiece = 64 * 1024;
    for (qsizetype at = 0; at < doc.size(); at += kPiece) {
        stream.feed(doc.constData() + at,
                    static_cast<std::size_t>(std::min(kPiece, doc.size() - at)), false);
    }
    stream.feed("", 0, true);
}

// A workbook whose one cell, the inline text "long", has a very long attribute.
inline QByteArray workbookWithLongAttribute() {
    const QByteArray cell = "<c r=\"A1\" t=\"inlineStr\" x=\"" + QByteArray(kLongToken, 'z') +
                            "\"><is><t>long</t></is></c>";
    return rawZip(oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", sheetXml(cell))));
}

// An entry holding `data` as it is, with honest headers.
inline RawEntry storedEntry(const std::string& name, const QByteArray& data) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
    return {name, data, false, crc, static_cast<std::uint64_t>(data.size())};
}

// A one-sheet workbook whose sheet holds `cells` (the cells of one row) as the sheet's XML gives
// them, and whose sheet element is `sheet` (a sheetEntry of "rId1" when empty).
inline QByteArray workbookWithSheetXml(const QByteArray& worksheet, const QByteArray& sheet = {}) {
    auto entries = oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", worksheet));
    if (!sheet.isEmpty()) entries[1] = deflatedEntry("xl/workbook.xml", workbookXml(sheet));
    return rawZip(entries);
}

inline const QByteArray kOdsNamespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")";

inline const QByteArray kOdsManifest =
    R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
    R"(<manifest:file-entry manifest:full-path="/" )"
    R"(manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
    R"(</manifest:manifest>)";

// An OpenDocument spreadsheet of one table whose rows are `rows`, with the manifest given.
inline QByteArray odsPackage(const QByteArray& rows, const QByteArray& manifest = kOdsManifest) {
    const QByteArray content = "<office:document-content " + kOdsNamespaces +
                               "><office:body><office:spreadsheet><table:table table:name=\"S\">" +
                               rows +
                               "</table:table></office:spreadsheet></office:body>"
                               "</office:document-content>";
    return rawZip({storedEntry("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                   deflatedEntry("META-INF/manifest.xml", manifest),
                   deflatedEntry("content.xml", content)});
}

// One table row of one cell: its attributes and its paragraph's text.
inline QByteArray odsRow(const QByteArray& cellAttributes, const QByteArray& text) {
    return "<table:table-row><table:table-cell " + cellAttributes + "><text:p>" + text +
           "</text:p></table:table-cell></table:table-row>";
}

// `sheets` sheets whose relationships come after `others` relationships that none of them uses;
// sheet 1 holds one cell, the others point at parts that are missing.
inline QByteArray packageOfManyRelationships(int sheets, int others) {
    QByteArray list, rels;
    for (int i = 1; i <= sheets; ++i) list += sheetEntry(i, "rId" + QByteArray::number(i));
    for (int i = 0; i < others; ++i) {
        rels += relationship("rX" + QByteArray::number(i), "worksheet", "worksheets/none.xml");
    }
    for (int i = 1; i <= sheets; ++i) {
        rels += relationship("rId" + QByteArray::number(i), "worksheet",
                             i == 1 ? "worksheets/sheet1.xml"
                                    : "worksheets/missing" + QByteArray::number(i) + ".xml");
    }
    return rawZip({
        deflatedEntry("_rels/.rels", kRootRels),
        deflatedEntry("xl/workbook.xml", workbookXml(list)),
        deflatedEntry("xl/_rels/workbook.xml.rels", relationships(rels)),
        deflatedEntry("xl/worksheets/sheet1.xml", sheetXml("<c><v>1</v></c>")),
    });
}

// A sheet of one cell, then `depth` elements nested in one another, each declaring a namespace of
// its own and named with the prefix the root declares.
inline QByteArray sheetOfNestedNamespaces(int depth) {
    QByteArray xml = R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/)"
                     R"(2006/main"><x:sheetData><x:row r="1"><x:c><x:v>1</x:v></x:c></x:row>)";
    for (int i = 0; i < depth; ++i) xml += "<x:e xmlns:p" + QByteArray::number(i) + "=\"u\">";
    for (int i = 0; i < depth; ++i) xml += "</x:e>";
    return xml + "</x:sheetData></x:worksheet>";
}

}  // namespace cellgrain::test
