// OpenDocument spreadsheets written by hand, as no ods writer is at hand: the parts a spreadsheet
// program writes (content.xml with its automatic styles and tables, styles.xml with the common
// styles), packed by the zip helpers. Suites that use it link libzip.
#pragma once

#include <QByteArray>

#include "host/formats/zip_entries.h"

namespace cellgrain::testing {

inline constexpr const char* kOdsNamespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" )"
    R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
    R"(xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0" )"
    R"(xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0")";

class OdsFixture {
public:
    // Number styles and cell styles of content.xml (office:automatic-styles).
    OdsFixture& automaticStyles(const QByteArray& xml) {
        automatic_ += xml;
        return *this;
    }
    // Styles of styles.xml (office:styles); without any, the package has no styles.xml.
    OdsFixture& commonStyles(const QByteArray& xml) {
        common_ += xml;
        return *this;
    }
    // Dates count from 1904-01-01 (table:null-date).
    OdsFixture& nullDate1904() {
        settings_ =
            R"(<table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>)";
        return *this;
    }
    // A table of `body`: table:table-column and table:table-row elements.
    OdsFixture& table(const QByteArray& name, const QByteArray& body) {
        tables_ += "<table:table table:name=\"" + name + "\">" + body + "</table:table>";
        return *this;
    }

    QByteArray content() const {
        return QByteArray("<office:document-content ") + kOdsNamespaces +
               "><office:automatic-styles>" + automatic_ +
               "</office:automatic-styles><office:body><office:spreadsheet>" + settings_ + tables_ +
               "</office:spreadsheet></office:body></office:document-content>";
    }
    QByteArray styles() const {
        return QByteArray("<office:document-styles ") + kOdsNamespaces + "><office:styles>" +
               common_ + "</office:styles></office:document-styles>";
    }
    QByteArray bytes() const {
        std::vector<test::ZipEntry> parts = {
            {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml", content()}};
        if (!common_.isEmpty()) parts.push_back({"styles.xml", styles()});
        return test::zipEntries(parts);
    }

private:
    QByteArray automatic_, common_, settings_, tables_;
};

// A cell of value type `type` ("float", "date", "time", "percentage", "string", ...) holding
// `value` in the attribute that type reads, with cell style `style` when given and `shown` as
// the text the writing program stored.
inline QByteArray odsCell(const QByteArray& type, const QByteArray& value,
                          const QByteArray& style = {}, const QByteArray& shown = {}) {
    const QByteArray attr = type == "date"      ? "date-value"
                            : type == "time"    ? "time-value"
                            : type == "boolean" ? "boolean-value"
                            : type == "string"  ? "string-value"
                                                : "value";
    QByteArray cell = "<table:table-cell office:value-type=\"" + type + "\" office:" + attr +
                      "=\"" + value + "\"";
    if (!style.isEmpty()) cell += " table:style-name=\"" + style + "\"";
    return cell + "><text:p>" + shown + "</text:p></table:table-cell>";
}

inline QByteArray odsRow(const QByteArray& cells) {
    return "<table:table-row>" + cells + "</table:table-row>";
}

}  // namespace cellgrain::testing
