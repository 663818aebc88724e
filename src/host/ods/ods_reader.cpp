// Reader of OpenDocument spreadsheets: styles.xml and then content.xml (ods_content), each read
// once; the number styles of both (ods_number_styles) give each cell's format code.
#include "host/ods/ods_reader.h"

#include <QString>
#include <memory>
#include <string>

#include "host/core/caps.h"
#include "host/core/xml_stream.h"
#include "host/ods/ods_content.h"
#include "host/ods/ods_encryption.h"
#include "host/ods/ods_values.h"
#include "host/zip/xml_part.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

namespace {

// Walks styles.xml for the number styles and cell styles it holds.
class StylesHandler : public XmlStream::Handler {
public:
    explicit StylesHandler(OdsNumberStyles& styles) : styles_(styles) {}
    void startElement(std::string_view name, const char** attrs) override {
        styles_.startElement(OdsNumberStyles::Part::Styles, name, attrs);
    }
    void endElement(std::string_view name) override { styles_.endElement(name); }
    void characters(std::string_view text) override { styles_.characters(text); }

private:
    OdsNumberStyles& styles_;
};

}  // namespace

WorkbookData readOds(const ZipArchive& zip, std::span<const QString> passwords,
                     OdsTextFigures* figures, const SheetWanted& wanted) {
    // A package saved with a password has its parts encrypted, each described by the manifest.
    OdsEncryption encryption = OdsEncryption::ofPackage(zip);
    const bool encrypted = encryption.encrypts("content.xml");
    PartBytes content;
    if (encrypted) content = encryption.unlock(zip, "content.xml", passwords);
    WorkbookData data;
    data.budget = zip.budget();
    // content.xml adds its automatic styles to those of styles.xml: a reading of it undone reads
    // the styles anew, from the part read once.
    std::string stylesPart;
    MemoryBudget::Hold stylesHeld;
    if (encryption.encrypts("styles.xml")) {
        const PartBytes part = encryption.read(zip, "styles.xml");
        stylesPart.assign(part.view());
    } else if (zip.contains("styles.xml")) {
        stylesPart = zip.read("styles.xml", kMaxMetaPart);
    }
    stylesHeld = MemoryBudget::Hold(*zip.budget(), stylesPart.size());
    std::unique_ptr<OdsNumberStyles> styles;
    const auto freshStyles = [&]() -> OdsNumberStyles& {
        data.formatCodes.clear();
        for (const char* code : kOdsKindFormatCodes) {
            data.formatCodes.push_back(QString::fromLatin1(code));
        }
        styles = std::make_unique<OdsNumberStyles>();
        if (!stylesPart.empty()) {
            StylesHandler stylesHandler(*styles);
            parseXmlDocument(stylesPart, "styles.xml", stylesHandler);
        }
        return *styles;
    };
    readOdsContent(zip, encrypted ? &content : nullptr, data, figures, freshStyles, wanted);
    return data;
}

}  // namespace cellgrain::host
