/*
 * Reads the relationship parts of an Open Packaging Conventions package and resolves their targets
 * to package paths. readRelationships finds the ".rels" part beside a part through relsPathOf and
 * parses it with RelationshipsHandler, which resolves each internal target against the source part
 * through resolveTarget. officeDocumentPath reads the root relationships, asked for with an empty
 * part name, to find the workbook, and falls back on conventional part names. relationshipIs
 * matches a type by its last segment, and sheetKindOf builds on it.
 */
#include "host/opc/package.h"

#include <QString>

#include "host/core/host_error.h"
#include "host/core/xml_stream.h"
#include "host/zip/xml_part.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

namespace {

// Appends one Relationship per "Relationship" element and ignores every other element; it holds
// references to the source name and output vector, so it must not outlive them.
class RelationshipsHandler : public XmlStream::Handler {
public:
    RelationshipsHandler(const std::string& source, std::vector<Relationship>& out)
        : source_(source), out_(out) {}

    void startElement(std::string_view name, const char** attrs) override {
        if (name != "Relationship") return;
        Relationship rel;
        if (const char* v = XmlStream::attribute(attrs, "Id")) rel.id = v;
        if (const char* v = XmlStream::attribute(attrs, "Type")) rel.type = v;
        const char* mode = XmlStream::attribute(attrs, "TargetMode");
        rel.external = mode != nullptr && std::string_view(mode) == "External";
        if (const char* v = XmlStream::attribute(attrs, "Target")) {
            // An external target is not a package path, so only internal targets are resolved.
            rel.target = rel.external ? std::string(v) : resolveTarget(source_, v);
        }
        out_.push_back(std::move(rel));
    }
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}

private:
    const std::string& source_;
    std::vector<Relationship>& out_;
};

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty name of the package root gives
// "_rels/.rels".
std::string relsPathOf(const std::string& partName) {
    const auto slash = partName.rfind('/');
    if (slash == std::string::npos) return "_rels/" + partName + ".rels";
    return partName.substr(0, slash + 1) + "_rels/" + partName.substr(slash + 1) + ".rels";
}

}  // namespace

std::string resolveTarget(const std::string& sourcePart, const std::string& target) {
    std::string path;
    // A leading "/" is taken from the package root; any other target is relative to the source
    // part's folder.
    if (!target.empty() && target.front() == '/') {
        path = target.substr(1);
    } else {
        const auto slash = sourcePart.rfind('/');
        path =
            (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + target;
    }
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    // Running while start equals the size takes the segment after the last slash. "xl/" with
    // "../media/a.png" pops "xl" and gives "media/a.png"; a ".." at the root is dropped.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

std::vector<Relationship> readRelationships(const ZipArchive& zip, const std::string& partName) {
    std::vector<Relationship> out;
    const std::string rels = relsPathOf(partName);
    // A part without relationships gives an empty list, not an error.
    if (!zip.contains(rels)) return out;
    RelationshipsHandler handler(partName, out);
    parseXmlPart(zip, rels, kMaxMetaPart, handler);
    return out;
}

bool relationshipIs(const Relationship& rel, const char* kind) {
    const std::string suffix = std::string("/") + kind;
    // "…/relationships/worksheet" ends with "/worksheet", so it matches kind "worksheet".
    return rel.type.size() >= suffix.size() &&
           rel.type.compare(rel.type.size() - suffix.size(), suffix.size(), suffix) == 0;
}

SheetKind sheetKindOf(const Relationship& rel) {
    if (relationshipIs(rel, "chartsheet")) return SheetKind::Chart;
    if (relationshipIs(rel, "dialogsheet")) return SheetKind::Dialog;
    if (relationshipIs(rel, "xlMacrosheet") || relationshipIs(rel, "xlIntlMacrosheet")) {
        return SheetKind::Macro;
    }
    return SheetKind::Worksheet;
}

std::string officeDocumentPath(const ZipArchive& zip) {
    for (const Relationship& rel : readRelationships(zip, "")) {
        // An external officeDocument target is skipped, since it names nothing inside the package.
        if (relationshipIs(rel, "officeDocument") && !rel.external) return rel.target;
    }
    // Some writers omit the root relationships; the conventional name still finds the workbook.
    if (zip.contains("xl/workbook.xml")) return "xl/workbook.xml";
    if (zip.contains("xl/workbook.bin")) return "xl/workbook.bin";
    throw HostError(HostError::Kind::NotAWorkbook, "the package has no workbook part");
}

}  // namespace cellgrain::host
