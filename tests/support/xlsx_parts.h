// Office Open XML workbooks written part by part, for tests that need a sheet part no writer
// would make (cut short, malformed): each sheet's worksheet XML given as it is, packed by the zip
// helpers. Suites that use it link libzip.
#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

#include "host/formats/zip_entries.h"

namespace cellgrain::testing {

inline constexpr const char* kSpreadsheetMain =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A worksheet part whose one row holds the number `value` in A1.
inline QByteArray worksheetWithNumber(double value) {
    return QByteArray("<worksheet xmlns=\"") + kSpreadsheetMain +
           "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>" + QByteArray::number(value) +
           "</v></c></row></sheetData></worksheet>";
}

// The same part cut short inside its rows: not well-formed, so reading it refuses the workbook.
inline QByteArray worksheetCutShort() {
    const QByteArray whole = worksheetWithNumber(2);
    return whole.left(whole.indexOf("</row>"));
}

// A package of the sheets `sheets` (name, worksheet part), in that order.
inline QByteArray xlsxOfSheetParts(const std::vector<std::pair<QByteArray, QByteArray>>& sheets) {
    const QByteArray relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray officeRels =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray list, rels;
    std::vector<test::ZipEntry> parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        list +=
            "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + officeRels +
                "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.push_back({"xl/worksheets/sheet" + n.toStdString() + ".xml", sheets[i].second});
    }
    parts.push_back({"_rels/.rels", "<Relationships xmlns=\"" + relsNs +
                                        "\"><Relationship Id=\"rId1\" Type=\"" + officeRels +
                                        "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                        "</Relationships>"});
    parts.push_back({"xl/workbook.xml", QByteArray("<workbook xmlns=\"") + kSpreadsheetMain +
                                            "\" xmlns:r=\"" + officeRels + "\"><sheets>" + list +
                                            "</sheets></workbook>"});
    parts.push_back({"xl/_rels/workbook.xml.rels",
                     "<Relationships xmlns=\"" + relsNs + "\">" + rels + "</Relationships>"});
    return test::zipEntries(parts);
}

}  // namespace cellgrain::testing
