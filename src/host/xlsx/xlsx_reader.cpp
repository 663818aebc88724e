#include "host/xlsx/xlsx_reader.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/core/plain_xml.h"
#include "host/core/xml_stream.h"
#include "host/numfmt/number_format.h"
#include "host/opc/package.h"
#include "host/xlsx/xlsx_parts.h"
#include "host/zip/xml_part.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

namespace {

bool isTrue(const char* v) {
    return v != nullptr && (std::string_view(v) == "1" || std::string_view(v) == "true");
}

class WorkbookHandler : public XmlStream::Handler {
public:
    explicit WorkbookHandler(WorkbookPart& out) : out_(out) {}

    void startElement(std::string_view name, const char** attrs) override {
        if (!rootSeen_) {
            rootSeen_ = true;
            out_.root = name;
        }
        if (name == "sheet") {
            checkCap(WorkbookCap::Sheets, out_.sheets.size() + 1);
            WorkbookPart::Sheet sheet;
            const char* sheetName = XmlStream::attribute(attrs, "name");
            sheet.name = decodeXstring(sheetName != nullptr ? sheetName : "");
            if (const char* id = XmlStream::attribute(attrs, "id")) sheet.relationshipId = id;
            const char* state = XmlStream::attribute(attrs, "state");
            sheet.hidden = state != nullptr && std::string_view(state) != "visible";
            out_.sheets.push_back(std::move(sheet));
        } else if (name == "workbookPr") {
            out_.date1904 = isTrue(XmlStream::attribute(attrs, "date1904"));
        }
    }
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}

private:
    WorkbookPart& out_;
    bool rootSeen_ = false;
};

class StylesHandler : public XmlStream::Handler {
public:
    void startElement(std::string_view name, const char** attrs) override {
        if (name == "numFmt") {
            const char* id = XmlStream::attribute(attrs, "numFmtId");
            const char* code = XmlStream::attribute(attrs, "formatCode");
            if (id != nullptr && code != nullptr) {
                // A custom code may redefine a built-in id; the last definition wins.
                custom_.insert_or_assign(std::atoi(id),
                                         numfmt::storedFormatCode(QString::fromUtf8(code)));
            }
        } else if (name == "cellXfs") {
            inCellXfs_ = true;
        } else if (name == "xf" && inCellXfs_) {
            const char* id = XmlStream::attribute(attrs, "numFmtId");
            checkCap(xfFormatIds_.size() + 1, kMaxCellFormats, cellFormatsCapDetail);
            xfFormatIds_.push_back(id != nullptr ? std::atoi(id) : 0);
        }
    }
    void endElement(std::string_view name) override {
        if (name == "cellXfs") inCellXfs_ = false;
    }
    void characters(std::string_view) override {}

    std::vector<QString> codes() const {
        std::vector<QString> out;
        out.reserve(xfFormatIds_.size());
        for (int id : xfFormatIds_) out.push_back(codeOf(id));
        if (out.empty()) out.push_back("General");
        return out;
    }

private:
    QString codeOf(int id) const {
        if (const auto it = custom_.find(id); it != custom_.end()) return it->second;
        const QString builtin = numfmt::builtinFormatCode(id);
        return builtin.isEmpty() ? QStringLiteral("General") : builtin;
    }

    bool inCellXfs_ = false;
    std::unordered_map<int, QString> custom_;
    std::vector<int> xfFormatIds_;
};

class SharedStringsHandler : public XmlStream::Handler {
public:
    // `partSize` bounds the room made ahead for the strings the table announces.
    SharedStringsHandler(WorkbookData& book, std::size_t partSize)
        : book_(book), partSize_(partSize) {}

    // Most strings are `<si><t>text</t></si>`, which the plain reader takes in one go.
    static constexpr std::string_view kLeafElement = "si";

    void startElement(std::string_view name, const char** attrs) override {
        if (name == "sst") reserve(ExpatAttributes{attrs}["uniqueCount"]);
        start(name);
    }
    void startElement(std::string_view name, const PlainXmlAttributes& attrs) {
        if (name == "sst") reserve(attrs["uniqueCount"]);
        start(name);
    }
    void endElement(std::string_view name) override {
        if (name == "t") {
            inText_ = false;
        } else if (name == "rPh") {
            --phonetic_;
        } else if (name == "si") {
            addXstring(book_, text_);
            inItem_ = false;
        }
    }
    void characters(std::string_view text) override {
        if (inText_) {
            book_.checkTextRoom(text_.size() + text.size());
            text_.append(text);
        }
    }
    // A string read in one go by the plain reader (always an `si`), `<si><t>text</t></si>`: the
    // same as its elements one by one, without copying its text first.
    void leafElement(std::string_view name, const PlainXmlAttributes& attrs, std::string_view child,
                     std::string_view text) {
        if (child == "t" && phonetic_ == 0) {
            book_.checkTextRoom(text.size());
            addXstring(book_, text);
            inItem_ = inText_ = false;
            return;
        }
        leafOneByOne(*this, name, attrs, child, text);
    }

private:
    // Makes room for the strings the table says it holds, so that the pool is not copied as it
    // grows (nor left with up to twice the room it needs). Only a hint: held to the pool's cap and
    // to what a part of its size holds of the usual strings ("<si><t>x</t></si>" takes 17 bytes);
    // room a lying count makes is never touched.
    void reserve(std::string_view count) {
        std::size_t n = 0;
        const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
        if (count.data() == nullptr || ec != std::errc() || end != count.data() + count.size()) {
            return;
        }
        n = std::min({n, partSize_ / 16, kMaxStrings});
        book_.strings.reserve(book_.strings.size() + n);
    }

    void start(std::string_view name) {
        // Test versions of Excel 2007 wrote shared strings as sstItem, in a namespace of their
        // own; the rest of such a file differs too, and is not read.
        if (name == "sstItem") {
            throw HostError(HostError::Kind::Unsupported,
                            "it is a pre-release Office Open XML workbook, written by a test "
                            "version of Excel 2007");
        }
        if (name == "si") {
            inItem_ = true;
            text_.clear();
        } else if (name == "rPh") {
            ++phonetic_;  // phonetic guides are not part of the cell's text
        } else if (name == "t" && inItem_ && phonetic_ == 0) {
            inText_ = true;
        }
    }

    WorkbookData& book_;
    std::size_t partSize_;
    std::string text_;
    bool inItem_ = false;
    bool inText_ = false;
    int phonetic_ = 0;
};

}  // namespace

WorkbookPart readWorkbookPart(const ZipArchive& zip, const std::string& path) {
    WorkbookPart out;
    WorkbookHandler handler(out);
    parseXmlPart(zip, path, kMaxMetaPart, handler);
    return out;
}

std::vector<QString> readCellFormats(const ZipArchive& zip, const std::string& path) {
    StylesHandler handler;
    parseXmlPart(zip, path, kMaxMetaPart, handler);
    return handler.codes();
}

std::uint32_t readSharedStrings(const ZipArchive& zip, const std::string& path,
                                WorkbookData& book) {
    const std::size_t before = book.strings.size();
    readXmlPart(
        zip, path, kMaxDataPart,
        [&] {
            return SharedStringsHandler(book, static_cast<std::size_t>(zip.declaredSize(path)));
        },
        [&] { book.undoAdded(before, 0); });
    return static_cast<std::uint32_t>(book.strings.size());
}

WorkbookData readXlsx(const ZipArchive& zip, const SheetWanted& wanted,
                      std::shared_ptr<const ZipArchive> later) {
    const std::string workbookPath = officeDocumentPath(zip);
    if (!zip.contains(workbookPath)) {
        throw HostError::damaged(
            QString("the workbook part %1 is missing").arg(QString::fromStdString(workbookPath)));
    }
    const std::vector<Relationship> rels = readRelationships(zip, workbookPath);
    const WorkbookPart part = readWorkbookPart(zip, workbookPath);
    // Word and PowerPoint files are packages of the same kind; their main part says which.
    if (part.root == "document") {
        throw HostError(HostError::Kind::NotAWorkbook, "it is a Word document");
    }
    if (part.root == "presentation") {
        throw HostError(HostError::Kind::NotAWorkbook, "it is a PowerPoint presentation");
    }
    // A main part in a namespace of no workbook format holds nothing this reader takes for a
    // sheet: refused, not read as a workbook without sheets.
    if (part.root.empty()) {
        throw HostError(HostError::Kind::Unsupported,
                        "its workbook part is in a namespace of no Office Open XML version");
    }

    WorkbookData book;
    book.budget = zip.budget();
    book.date1904 = part.date1904;
    std::uint32_t sharedCount = 0;
    for (const Relationship& rel : rels) {
        if (rel.external || !zip.contains(rel.target)) continue;
        if (relationshipIs(rel, "sharedStrings") && book.strings.empty()) {
            sharedCount = readSharedStrings(zip, rel.target, book);
        } else if (relationshipIs(rel, "styles") && book.formatCodes.empty()) {
            book.formatCodes = readCellFormats(zip, rel.target);
        }
    }
    if (book.formatCodes.empty()) book.formatCodes.push_back("General");

    // Each sheet finds its relationship by id in one lookup; of two with one id, the last counts.
    std::unordered_map<std::string_view, const Relationship*> relById;
    relById.reserve(rels.size());
    for (const Relationship& r : rels) relById.insert_or_assign(r.id, &r);

    // The cells of every sheet read count together against the cap, those read later too.
    const auto cellCount = std::make_shared<std::size_t>(0);
    for (const WorkbookPart::Sheet& entry : part.sheets) {
        const auto found = relById.find(entry.relationshipId);
        const Relationship* rel = found != relById.end() ? found->second : nullptr;
        SheetData sheet;
        sheet.name = entry.name;
        sheet.hidden = entry.hidden;
        // A sheet whose relationship or part is missing keeps its place, with no cells: the
        // relationship's type, when there is one, still says what kind of sheet it is.
        const bool hasPart = rel != nullptr && !rel->external && zip.contains(rel->target);
        sheet.kind = rel != nullptr ? sheetKindOf(*rel) : SheetKind::Worksheet;
        sheet.cellsRead = host::wanted(wanted, sheet.name);
        sheet.cellsKept = wanted.cells;
        if (sheet.cellsRead && hasPart &&
            (sheet.kind == SheetKind::Worksheet || sheet.kind == SheetKind::Macro)) {
            if (later) {
                sheet.cellsRead = false;
                sheet.readLater = [later, target = rel->target, sharedCount, cellCount](
                                      WorkbookData& into, SheetData& cells) {
                    // The budget of the package's reading, which a reader may have let go.
                    if (!into.budget) into.budget = later->budget();
                    readWorksheetPart(*later, target, sharedCount, into, cells, *cellCount);
                };
            } else {
                readWorksheetPart(zip, rel->target, sharedCount, book, sheet, *cellCount);
            }
        }
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

}  // namespace cellgrain::host
